/*
 * Tests SheetReader on fixture files, on csv bytes and on workbooks built in memory, and tests
 * SheetWriter by round trips through the reader. The helpers in the anonymous namespace build the
 * bytes. storedZip packs parts into an uncompressed zip, workbook supplies the least set of xlsx
 * parts, and record, Le, biff8, formula and compoundFile lay out BIFF records inside a compound
 * document. Most tests open a file, call readRow until it returns false, and only then check
 * hasError, errorString and warnings, because some damage shows only while reading. The test that
 * lowers the static inflate limit restores it before asserting.
 */
#include "TestSupport.h"

#include "core/sheet/SheetReader.h"
#include "core/sheet/SheetWriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using Rows = QList<QStringList>;
// Lets Rows serve as a Qt Test data column type.
Q_DECLARE_METATYPE(Rows)

namespace {

// The main fixture as LibreOffice wrote it (.xlsx and .xls read the same).
const QStringList BasicHeadings = {"档案编号", "名称",   "F3",   "日期", "金额", "数量",
                                   "是否",     "时间戳", "备注", "F10",  "F11"};

// Rows of the basic fixture: an empty row stays a row of blanks, booleans read TRUE or FALSE,
// dates read yyyy-mm-dd, a large number keeps all its digits, and an in-cell line break reads \n.
Rows basicRows()
{
    const QString yes = QStringLiteral("TRUE");
    const QString no = QStringLiteral("FALSE");
    return {
        {"A001", "第一份档案", "", "2009-03-25", "1234.5", "42", yes, "2009-03-25 10:11:12", "粗体和普通", "", ""},
        {"0012", "含,逗号", "", "1999-12-31", "0.1", "-7", no, "10:30:00", "第一行\n第二行", "", ""},
        {"", "", "", "", "", "", "", "", "", "", ""},
        {"A003", "合并单元格", "", "2024-02-29", "100000000000000000000", "0.000001", "", "", "引号\"内\"", "", ""},
        {"", "", "", "", "", "", "", "", "", "", "超出"},
        {"", "", "", "", "", "", "", "", "最后", "", ""},
    };
}

// The openpyxl fixtures: the same values in the 1900 and the 1904 date system.
const QStringList OpenpyxlHeadings = {"档案编号", "日期", "日期时间", "金额", "是否",
                                      "中文日期", "F7",   "备注",     "F9",   "F10"};
const Rows OpenpyxlRows = {
    {"B001", "2009-03-25", "2009-03-25 10:11:12", "0.3", "TRUE", "1999-12-31", "", "#DIV/0!", "", ""},
    {"B002", "1904-01-02", "2020-02-29 23:59:59", "123456789012", "FALSE", "2024-02-29", "", "文本", "", ""},
    {"", "", "", "", "", "", "", "", "", ""},
    {"B003", "1970-01-01", "", "-1234.5", "", "", "", "合并", "", ""},
    {"", "00123", "", "", "", "", "", "", "", "远处"},
};

// The csv files hold what LibreOffice showed: dates and numbers as formatted.
const QStringList CsvHeadings = {"档案编号", "名称", "F3", "日期", "金额", "数量", "是否", "时间戳", "备注"};
// The last two rows are wider than the nine headings, and the fixture test pads or cuts each
// expected row to the width that was read.
const Rows CsvRows = {
    {"A001", "第一份档案", "", "2009-03-25", "1234.5", "42", "TRUE", "2009-03-25 10:11:12", "粗体和普通"},
    {"0012", "含,逗号", "", "1999年12月31日", "0.1", "-7", "FALSE", "10:30", "第一行\n第二行"},
    {"", "", "", "", "", "", "", "", ""},
    {"A003", "合并单元格", "", "2/29/2024", "1E+020", "0.000001", "", "", "引号\"内\""},
    {"", "", "", "", "", "", "", "", "", "", "超出"},
    {"", "", "", "", "", "", "", "", "最后", "", ""},
};

// Returns an empty path when the file cannot be opened or fully written, so the open that follows
// fails the test.
QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A workbook package of the parts given (stored, not deflated): enough for the reader to find its way.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320 used by zip. 0u - (crc & 1) is all
    // ones only when the low bit is set, so the polynomial is XORed in only then.
    auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xFFFFFFFFu;
        for (char ch : data) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    QByteArray out, central;
    QDataStream zip(&out, QIODevice::WriteOnly), dir(&central, QIODevice::WriteOnly);
    zip.setByteOrder(QDataStream::LittleEndian);
    dir.setByteOrder(QDataStream::LittleEndian);
    // Each part gets a zip local header (0x04034b50, method 0, so the two sizes are equal), then
    // its name and bytes. A matching central-directory record (0x02014b50) holding the local
    // header's offset is built on the side.
    for (const auto& [name, data] : entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(data);
        const auto size = quint32(data.size());
        zip << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0x21) << crc
            << size << size << quint16(name.size()) << quint16(0);
        zip.writeRawData(name.constData(), int(name.size()));
        zip.writeRawData(data.constData(), int(data.size()));
        dir << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << quint16(0)
            << quint16(0x21) << crc << size << size << quint16(name.size()) << quint16(0) << quint16(0) << quint16(0)
            << quint16(0) << quint32(0) << offset;
        dir.writeRawData(name.constData(), int(name.size()));
    }
    // The central directory follows the last part. The end record (0x06054b50) gives the entry
    // count twice, the directory's size and its offset.
    const auto centralAt = quint32(out.size());
    zip.writeRawData(central.constData(), int(central.size()));
    zip << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(entries.size()) << quint16(entries.size())
        << quint32(central.size()) << centralAt << quint16(0);
    return out;
}

QByteArray workbook(const QByteArray& rows, const QByteArray& sharedStrings, const QByteArray& styles)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray rels = "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedStrings.isEmpty())
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.isEmpty())
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    // Holds the workbook with one sheet S linked as rId1, its relationships, and the sheet.
    // chopped(1) drops the trailing slash so the r: namespace is the relationships URI itself.
    // Shared strings and styles are added, with their relationships, only when given.
    QList<QPair<QByteArray, QByteArray>> parts{
        {"xl/workbook.xml", "<workbook xmlns:r=\"" + rel.chopped(1) +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships>" + rels + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}};
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", sharedStrings});
    if (!styles.isEmpty())
        parts.append({"xl/styles.xml", styles});
    return storedZip(parts);
}

// BIFF records and the compound document around them, written as the format lays them out.
QByteArray record(quint16 id, const QByteArray& data)
{
    // A record is a little-endian 16-bit id and a 16-bit length, followed by the data.
    QByteArray r;
    QDataStream out(&r, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << id << quint16(data.size());
    return r + data;
}

// A little-endian byte builder. Each method appends to b and returns *this, so calls chain.
struct Le
{
    QByteArray b;
    Le& u8(quint8 v) { return b.append(char(v)), *this; }
    Le& u16(quint16 v) { return u8(quint8(v)).u8(quint8(v >> 8)); }
    Le& u32(quint32 v) { return u16(quint16(v)).u16(quint16(v >> 16)); }
    Le& f64(double v)
    {
        // Copies the double's bit pattern and writes its low 32 bits first.
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    Le& bytes(const QByteArray& v) { return b.append(v), *this; }
    // A BIFF8 string: 16-bit length, then UTF-16 characters.
    Le& wide(const QString& s)
    {
        // The byte 1 after the length marks two-byte characters. Each QChar is written as one
        // UTF-16 unit, so s.size() counts units.
        u16(quint16(s.size())).u8(1);
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // Row, column and cell-format index, the prefix each cell record starts with in these tests.
    Le& cell(int row, int col, int xf) { return u16(quint16(row)).u16(quint16(col)).u16(quint16(xf)); }
};

// Packs an integer as an RK value: shifted up two bits, with bit 1 set to mark an integer. Bit 0
// set as well, as the hundredths case below does, divides by 100. rkInt(39897) = 39897 × 4 + 2 =
// 159590.
quint32 rkInt(qint32 v)
{
    return (quint32(v) << 2) | 0x02;
}

// Builds a compound document with one stream after a 512-byte header. Sector 0 is the allocation
// table and sector 1 the directory. Sector 2 is the mini table when the stream is under 4096
// bytes, and the stream's padded sectors follow from first. A small stream lives in 64-byte mini
// sectors inside the root entry's stream, and a large one chains through regular sectors. Sector n
// starts at byte 512 × (n + 1).
QByteArray compoundFile(const QString& name, const QByteArray& stream)
{
    constexpr quint32 End = 0xFFFFFFFE, Free = 0xFFFFFFFF;
    const bool mini = stream.size() < 4096; // small streams lie in the mini stream
    QByteArray data = stream;
    // Pads to whole sectors: 700 bytes get (512 - 188) % 512 = 324 more and become 1024, two
    // sectors.
    data.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
    const quint32 sectors = quint32(data.size() / 512);
    const quint32 first = mini ? 3 : 2; // after the allocation table, the directory (and the mini table)
    Le fat;
    fat.u32(0xFFFFFFFD).u32(End);
    if (mini)
        fat.u32(End);
    // Each data sector names the next and the last is End: with first = 3 and two sectors, entries
    // 3 and 4 hold 4 and End.
    for (quint32 i = 0; i < sectors; ++i)
        fat.u32(i + 1 < sectors ? first + i + 1 : End);
    while (fat.b.size() < 512)
        fat.u32(Free);
    Le miniFat;
    // 64-byte mini sectors: a 200-byte stream needs (200 + 63) / 64 = 4, chained 0, 1, 2, 3, End.
    const quint32 pieces = quint32((stream.size() + 63) / 64);
    for (quint32 i = 0; i < pieces; ++i)
        miniFat.u32(i + 1 < pieces ? i + 1 : End);
    while (miniFat.b.size() < 512)
        miniFat.u32(Free);
    // A 128-byte directory entry: the UTF-16 name padded to 64 bytes, the name's byte length with
    // its terminator, the type, and three sector links, with the start sector at byte 116 and the
    // size at 120.
    auto entry = [](const QString& entryName, int type, quint32 child, quint32 start, quint32 size) {
        Le e;
        for (QChar c : entryName)
            e.u16(c.unicode());
        e.b.append(QByteArray(64 - e.b.size(), '\0'));
        e.u16(quint16((entryName.size() + 1) * 2)).u8(quint8(type)).u8(1).u32(Free).u32(Free).u32(child);
        e.b.append(QByteArray(116 - e.b.size(), '\0'));
        e.u32(start).u32(size).u32(0);
        return e.b;
    };
    // The root has the stream as its child. For a small stream the root holds the mini stream,
    // starting at the first data sector with the padded size, and the stream entry starts at mini
    // sector 0 with its true length.
    QByteArray dir = entry("Root Entry", 5, 1, mini ? first : End, mini ? sectors * 512 : 0) +
                     entry(name, 2, Free, mini ? 0 : first, quint32(mini ? stream.size() : data.size()));
    dir.append(QByteArray(512 - dir.size(), '\0'));
    Le h;
    h.bytes(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)).bytes(QByteArray(16, '\0'));
    h.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).bytes(QByteArray(10, '\0'));
    // From offset 0x2C: one table sector, the directory at sector 1, the 4096-byte mini cutoff,
    // and the mini table at sector 2 when used. The table's only sector, 0, is listed after that.
    h.u32(1).u32(1).u32(0).u32(4096).u32(mini ? 2 : End).u32(mini ? 1 : 0).u32(End).u32(0).u32(0);
    while (h.b.size() < 512)
        h.u32(Free);
    // The order follows the sector numbers: header, table, directory, mini table if any, then
    // data.
    return h.b + fat.b + dir + (mini ? miniFat.b : QByteArray()) + data;
}

// A BIFF8 workbook of one sheet "档案" with the cells given, after its globals: formats, cell formats
// (0 General, 1 date, 2 a custom Chinese date, 3 date and time) and shared strings, the second one cut by a
// CONTINUE record where its characters change from one byte to two.
QByteArray biff8(const QByteArray& cells, bool encrypted = false)
{
    QByteArray globals = record(0x0809, Le().u16(0x0600).u16(0x0005).u16(0).u16(1997).u32(0).u32(0).b);
    // With encrypted set, a 0x002F record follows the first one, and the password case expects the
    // file to be refused.
    if (encrypted)
        globals += record(0x002F, Le().u16(1).u16(1).bytes(QByteArray(52, '\0')).b);
    globals += record(0x0042, Le().u16(1200).b);
    globals += record(0x041E, Le().u16(164).wide(QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")).b);
    // Cell formats 0 to 3 point at formats 0, 14, the custom 164 above, and 22. builtinFormatKind
    // classes 14 as Date and 22 as DateTime.
    for (int format : {0, 14, 164, 22})
        globals += record(0x00E0, Le().u16(0).u16(quint16(format)).bytes(QByteArray(16, '\0')).b);
    // The sheet's offset is known only once the globals are done, so the record's position is kept
    // for patching.
    const qsizetype boundSheet = globals.size();
    globals += record(0x0085, Le().u32(0).u8(0).u8(0).u8(2).u8(1).u16(0x6863).u16(0x6848).b); // 档案
    Le sst;
    // The table declares 3 strings. The second one is 10 characters long but only ABC, as one-byte
    // characters, fits in this record.
    sst.u32(3).u32(3).wide(QStringLiteral("编号"));
    sst.u16(10).u8(0).bytes("ABC");
    globals += record(0x00FC, sst.b);
    Le rest;
    // The continuation starts again with flag 1, so the remaining seven characters are two-byte
    // units, giving ABCDEF档案文件. 第三 follows as the third string.
    rest.u8(1).u16('D').u16('E').u16('F').u16(0x6863).u16(0x6848).u16(0x6587).u16(0x4EF6);
    rest.wide(QStringLiteral("第三"));
    globals += record(0x003C, rest.b);
    globals += record(0x000A, {});
    QByteArray sheet = record(0x0809, Le().u16(0x0600).u16(0x0010).u16(0).u16(1997).u32(0).u32(0).b);
    sheet += record(0x0200, Le().u32(0).u32(3).u16(0).u16(7).u16(0).b);
    sheet += cells + record(0x000A, {});
    // Writes the 32-bit offset, 4 bytes past the record header, least significant byte first,
    // pointing at where the sheet stream starts.
    const quint32 at = quint32(globals.size());
    for (int i = 0; i < 4; ++i)
        globals[boundSheet + 4 + i] = char(at >> (8 * i));
    return globals + sheet;
}

QByteArray formula(int row, int col, int xf, const QByteArray& result)
{
    // The 8-byte saved result is followed by zero fields and a formula of length 0, so only the
    // saved result can be read.
    return record(0x0006, Le().cell(row, col, xf).bytes(result).u16(0).u32(0).u16(0).b);
}

Rows readAll(SheetReader& reader)
{
    // Does not check hasError; callers check it after the loop.
    Rows rows;
    QStringList cells;
    while (reader.readRow(&cells))
        rows.append(cells);
    return rows;
}

} // namespace

class TestSheetReader : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("LibreOffice xlsx") << "lo-basic.xlsx" << BasicHeadings << basicRows();
        QTest::newRow("LibreOffice xls") << "lo-basic.xls" << BasicHeadings << basicRows();
        QTest::newRow("openpyxl 1900") << "openpyxl-1900.xlsx" << OpenpyxlHeadings << OpenpyxlRows;
        QTest::newRow("openpyxl 1904") << "openpyxl-1904.xlsx" << OpenpyxlHeadings << OpenpyxlRows;
        // Inline strings keep their escaped characters and surrounding spaces.
        QTest::newRow("inline strings") << "xlsxwriter-inline.xlsx" << QStringList{"编号", "名称", "日期", "数量"}
                                        << Rows{{"C001", "内联字符串 & <符号>", "2021-07-01", "3"},
                                                {"", "", "", ""},
                                                {"C002", "  前后空格  ", "", "2.5"}};
        // Rows wider than the headings (a csv has no declared width) come back as they are stored.
        QTest::newRow("csv UTF-8") << "lo-utf8.csv" << CsvHeadings << CsvRows;
        QTest::newRow("csv UTF-8 with BOM") << "lo-utf8-bom.csv" << CsvHeadings << CsvRows;
        QTest::newRow("csv GBK") << "lo-gbk.csv" << CsvHeadings << CsvRows;
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, headings);
        QFETCH(Rows, rows);
        SheetReader reader;
        QVERIFY2(reader.open(testData("sheet/" + file)), qPrintable(reader.errorString()));
        const Rows got = readAll(reader);
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(got.size(), rows.size());
        // A row is as wide as the headings known when it was read; a wider row later adds headings.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QStringList expected = rows.at(i);
            // Each row must be at least as wide as the headings. The expected row is padded or cut
            // to the width read, so blank tails need not be listed.
            QVERIFY(got.at(i).size() >= headings.size());
            expected.resize(got.at(i).size());
            QCOMPARE(got.at(i), expected);
        }
        QStringList expectedHeadings = headings;
        // Columns past the named headings are named F plus their 1-based number, as with F10 and
        // F11.
        for (qsizetype c = expectedHeadings.size(); c < reader.columnCount(); ++c)
            expectedHeadings << QStringLiteral("F%1").arg(c + 1);
        QCOMPARE(reader.headings(), expectedHeadings);
    }

    void firstSheetOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "lo-basic.xlsx";
        QTest::newRow("xls") << "lo-basic.xls";
    }
    void firstSheetOnly()
    {
        QFETCH(QString, file);
        SheetReader reader;
        QVERIFY(reader.open(testData("sheet/" + file)));
        QCOMPARE(reader.sheetName(), QStringLiteral("档案"));
        // 6 is the number of rows basicRows expects. No row may hold the marker text that the
        // first sheet lacks.
        QCOMPARE(reader.rowCountHint(), 6);
        for (const QStringList& row : readAll(reader))
            QVERIFY(!row.contains(QStringLiteral("不应读到")));
    }

    void cellKinds()
    {
        SheetReader reader;
        QVERIFY(reader.open(testData("sheet/openpyxl-1900.xlsx")));
        QStringList cells;
        QList<SheetReader::CellInfo> info;
        QVERIFY(reader.readRow(&cells, &info));
        // Per-cell info runs parallel to the cells, one entry per column.
        QCOMPARE(info.size(), cells.size());
        QCOMPARE(info[0].kind, SheetReader::CellKind::Text);
        QCOMPARE(info[1].kind, SheetReader::CellKind::Date);
        QCOMPARE(info[2].kind, SheetReader::CellKind::DateTime);
        QCOMPARE(info[3].kind, SheetReader::CellKind::Number);
        QCOMPARE(info[4].kind, SheetReader::CellKind::Boolean);
        QCOMPARE(info[6].kind, SheetReader::CellKind::Empty);
        QCOMPARE(info[7].kind, SheetReader::CellKind::Error);
        // Rows 2 to 5 follow. The last one holds 00123 under the text format, kept as text with
        // its zeros.
        for (int i = 0; i < 4; ++i)
            QVERIFY(reader.readRow(&cells, &info));
        QCOMPARE(cells[1], QStringLiteral("00123"));
        QVERIFY(info[1].textFormat);
    }

    // Each message is matched as a substring of errorString. A Word document and a script are
    // refused as not spreadsheets, unlike damaged files.
    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated xlsx") << "damaged-truncated.xlsx"
                                        << "文件已损坏";
        QTest::newRow("corrupted xlsx") << "damaged-crc.xlsx"
                                        << "文件已损坏";
        QTest::newRow("truncated xls") << "damaged-truncated.xls"
                                       << "文件已损坏";
        QTest::newRow("encrypted xlsx") << "encrypted.xlsx"
                                        << "密码保护";
        QTest::newRow("encrypted xls") << "encrypted.xls"
                                       << "密码保护";
        QTest::newRow("word document") << "foreign-docx.xlsx"
                                       << "不是电子表格文件";
        QTest::newRow("picture") << "picture.xlsx"
                                 << "文件已损坏";
        QTest::newRow("empty csv") << "empty.csv"
                                   << "文件是空的";
        QTest::newRow("missing") << "no-such-file.xlsx"
                                 << "文件不能打开";
        QTest::newRow("generator script") << "make-fixtures.sh"
                                          << "不是电子表格文件";
    }
    void refusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        SheetReader reader;
        bool ok = reader.open(testData("sheet/" + file));
        if (ok) { // some damage shows only while reading
            QStringList cells;
            while (reader.readRow(&cells)) {
            }
            ok = !reader.hasError();
        }
        QVERIFY(!ok);
        QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    }

    // An empty sheet opens with no headings and reads no rows, and that end is not an error.
    void emptySheet()
    {
        SheetReader reader;
        QVERIFY(reader.open(testData("sheet/openpyxl-empty.xlsx")));
        QVERIFY(reader.headings().isEmpty());
        QStringList cells;
        QVERIFY(!reader.readRow(&cells));
        QVERIFY(!reader.hasError());
    }

    void quotedCsv()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("q.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Quoted fields may hold commas, doubled quotes and CRLF, which reads back as \n. Quoted
        // spaces in a heading are trimmed, a blank line is a row of blanks, and an unclosed quote
        // runs to the end of the file.
        f.write("\"a\",\" b \",c\r\n\"1,2\",\"say \"\"hi\"\"\",\"line1\r\nline2\"\r\n\r\nx,,\"\"\r\n\"unclosed,3");
        f.close();
        SheetReader reader;
        QVERIFY(reader.open(path));
        QCOMPARE(reader.headings(), QStringList({"a", "b", "c"}));
        const Rows rows = readAll(reader);
        QCOMPARE(rows,
                 Rows({{"1,2", "say \"hi\"", "line1\nline2"}, {"", "", ""}, {"x", "", ""}, {"unclosed,3", "", ""}}));
    }

    void tabSeparatedGbk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xB1\xE0\xBA\xC5\t\xC3\xFB\xB3\xC6\n001\t\xB5\xB5\xB0\xB8\n"); // 编号 名称 / 001 档案 in GBK
        f.close();
        SheetReader reader;
        // The tabs split the cells, and the GBK bytes are read as GBK without any marker.
        QVERIFY(reader.open(path));
        QCOMPARE(reader.headings(), QStringList({"编号", "名称"}));
        QCOMPARE(readAll(reader), Rows({{"001", "档案"}}));
    }

    // What the writer puts down the reader gets back, through inline strings and numbers.
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("round.xlsx");
        // Covers XML-special characters, a tab, a line break, a literal _x000D_ that must come
        // back unchanged, a control character, a character outside the BMP, padding, leading
        // zeros, and 40000 characters, more than the writer keeps.
        const QStringList texts = {"档案 & <标记> \"引号\"",
                                   "tab\there",
                                   "two\nlines",
                                   "_x000D_ literal",
                                   "control \x01 char",
                                   "emoji 📁",
                                   " padded ",
                                   "0012",
                                   QString(40000, QLatin1Char('x'))};
        const QList<double> numbers = {0.1, 1234.5, -0.25, 1e20, 123456789012.0, 3};
        SheetWriter writer;
        QVERIFY(writer.open(path, "回读"));
        writer.writeText(0, 0, "文本");
        writer.writeText(0, 1, "数字");
        for (int i = 0; i < texts.size(); ++i) {
            // Every other text, starting with the first, asks for the text format, and
            // info.textFormat must echo that flag.
            QVERIFY(writer.writeText(i + 1, 0, texts.at(i), i % 2 == 0));
            if (i < numbers.size())
                QVERIFY(writer.writeNumber(i + 1, 1, numbers.at(i)));
        }
        QVERIFY2(writer.commit(), qPrintable(writer.errorString()));

        SheetReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetName(), QStringLiteral("回读"));
        QCOMPARE(reader.headings(), QStringList({"文本", "数字"}));
        const QStringList numberTexts = {"0.1", "1234.5", "-0.25", "100000000000000000000", "123456789012", "3"};
        QStringList cells;
        QList<SheetReader::CellInfo> info;
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY2(reader.readRow(&cells, &info), qPrintable(reader.errorString()));
            const QString expected = texts.at(i).size() > SheetWriter::MaxTextLength
                                         ? texts.at(i).left(SheetWriter::MaxTextLength)
                                         : texts.at(i);
            QCOMPARE(cells.at(0), expected);
            QCOMPARE(info.at(0).textFormat, i % 2 == 0);
            // value(i) is empty for rows past the six numbers, whose second cell was never
            // written.
            QCOMPARE(cells.at(1), numberTexts.value(i));
        }
        QVERIFY(!reader.readRow(&cells));
        QVERIFY(!reader.hasError());
    }

    // Rows must be written in order, so row 1 after row 3 is refused. cancel then leaves no file,
    // hidden or not, in the directory.
    void writerKeepsRowOrder()
    {
        QTemporaryDir dir;
        SheetWriter writer;
        QVERIFY(writer.open(dir.filePath("order.xlsx"), "x"));
        QVERIFY(writer.writeText(3, 0, "later"));
        QVERIFY(!writer.writeText(1, 0, "earlier"));
        writer.cancel();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sheet");
        // Each of / : [ ] * ? becomes _, a blank name becomes Sheet1, surrounding apostrophes go,
        // and the name is cut to 31 characters.
        QTest::newRow("plain") << "档案目录"
                               << "档案目录";
        QTest::newRow("forbidden characters") << "a/b:c[1]*?"
                                              << "a_b_c_1___";
        QTest::newRow("blank") << "  "
                               << "Sheet1";
        QTest::newRow("apostrophes") << "'x'"
                                     << "x";
        QTest::newRow("long") << QString(40, QChar(0x6863)) << QString(31, QChar(0x6863));
    }
    void sheetNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, sheet);
        QCOMPARE(SheetWriter::sheetNameFor(name), sheet);
    }

    // A sheet that inflates past the ceiling is refused, not read to the end of memory.
    void inflateLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        SheetWriter writer;
        QVERIFY(writer.open(path, "big"));
        // Ten repeated texts compress well, so a small file holds a sheet that is far larger once
        // inflated.
        for (int r = 0; r < 20000; ++r)
            QVERIFY(writer.writeText(r, 0, QStringLiteral("重复的内容 %1").arg(r % 10)));
        QVERIFY(writer.commit());
        // The limit is static and shared by every reader, so the old value is saved and put back
        // before any check can fail.
        const qint64 saved = SheetReader::inflateLimit();
        SheetReader::setInflateLimit(256 * 1024);
        SheetReader reader;
        bool ok = reader.open(path);
        QStringList cells;
        qint64 rows = 0;
        // The refusal may come at open or while reading. Either way fewer than all rows arrive and
        // errorString names the limit.
        while (ok && reader.readRow(&cells))
            ++rows;
        SheetReader::setInflateLimit(saved);
        QVERIFY(rows < 20000);
        QVERIFY2(reader.errorString().contains(QStringLiteral("超出读取上限")), qPrintable(reader.errorString()));
    }

    // The encoding is what most of the file says; bytes that are no character of it are replaced and their
    // lines named.
    void csvEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("warning"); // empty: none

        const QByteArray utf8 = QStringLiteral("编号,名称\n001,第一份档案\n002,档案").toUtf8();
        QTest::newRow("utf-8 cut at the end")
            << utf8 + QByteArray("\xE6\xA1", 2) << Rows{{"001", "第一份档案"}, {"002", "档案\uFFFD"}}
            << "第 3 行有不能按 UTF-8 编码读出的字节";
        QTest::newRow("utf-8 with a stray byte")
            << QStringLiteral("编号,名称\n001,第").toUtf8() + "\xB5" + QStringLiteral("一份\n002,档案\n").toUtf8()
            << Rows{{"001", "第\uFFFD一份"}, {"002", "档案"}} << "第 2 行有不能按 UTF-8 编码读出的字节";
        // 编号,名称 / 001,档案 / 002,档 and a byte that is no GBK lead.
        const QByteArray gbk("\xB1\xE0\xBA\xC5,\xC3\xFB\xB3\xC6\r\n001,\xB5\xB5\xB0\xB8\r\n002,\xB5\xB5");
        // The data ends on a whole GBK character, so there is no warning.
        QTest::newRow("gbk") << gbk << Rows{{"001", "档案"}, {"002", "档"}} << QString();
        QTest::newRow("gbk with a stray byte")
            << gbk + "\xFF" << Rows{{"001", "档案"}, {"002", "档\uFFFD"}} << "第 3 行有不能按 GBK 编码读出的字节";
    }
    void csvEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        SheetReader reader;
        QVERIFY(reader.open(writeTemp(dir, "e.csv", bytes)));
        QCOMPARE(reader.headings(), QStringList({"编号", "名称"}));
        QCOMPARE(readAll(reader), rows);
        QVERIFY(!reader.hasError());
        if (warning.isEmpty()) {
            QCOMPARE(reader.warnings(), QStringList());
        } else {
            QCOMPARE(reader.warnings().size(), 1);
            QVERIFY2(reader.warnings().first().contains(warning), qPrintable(reader.warnings().join('\n')));
        }
    }

    // Quotes are read as the spreadsheet programs read them; where that takes in whole lines, the line of
    // the first quote is named.
    void csvQuotes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("warning");

        // After the stray quote, the 500 lines all go into one cell, which holds stray and a line
        // break followed by every later line with its break.
        QByteArray many;
        QString swallowed = "stray\n";
        for (int i = 0; i < 500; ++i) {
            many += QByteArray::number(i) + ",x\n";
            swallowed += QString::number(i) + ",x\n";
        }
        QTest::newRow("never closed") << "a,b\r\n1,2\r\n3,\"stray\n" + many << Rows{{"1", "2"}, {"3", swallowed}}
                                      << "第 3 行的引号没有配对,从这里到文件结尾的内容都读入了一个单元格";
        QTest::newRow("closed lines later")
            << QByteArray("a,b\n1,\"x\n2,y\n3\"z,w\n4,5\n") << Rows{{"1", "x\n2,y\n3z", "w"}, {"4", "5"}}
            << "第 2 行的引号到第 4 行才配对";
        QTest::newRow("line breaks in a cell")
            << QByteArray("a,b\r\n1,\"x\r\ny\"\r\n2,3\r\n") << Rows{{"1", "x\ny"}, {"2", "3"}} << QString();
        // Doubled quotes inside quotes become one quote, and a quote in the middle of an unquoted
        // field is kept as a character.
        QTest::newRow("text after the closing quote")
            << QByteArray("a,b\n\"ab\"cd,\"e\"\"f\"\ng\"h,i\n") << Rows{{"abcd", "e\"f"}, {"g\"h", "i"}} << QString();
    }
    void csvQuotes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        SheetReader reader;
        QVERIFY(reader.open(writeTemp(dir, "q.csv", bytes)));
        QCOMPARE(reader.headings(), QStringList({"a", "b"}));
        Rows read = readAll(reader);
        for (QStringList& r : read) // the width grows with the widest row
            while (r.size() > 2 && r.last().isEmpty())
                r.removeLast();
        QCOMPARE(read, rows);
        QVERIFY(!reader.hasError());
        if (warning.isEmpty()) {
            QCOMPARE(reader.warnings(), QStringList());
        } else {
            QCOMPARE(reader.warnings().size(), 1);
            QVERIFY2(reader.warnings().first().contains(warning), qPrintable(reader.warnings().join('\n')));
        }
    }

    // However long its lines, a file is read within bounds: a cell keeps the spreadsheet programs' 32,767
    // characters, a row 16,384 columns and 1M characters; each cut is named by its line. The GBK line is
    // longer than the reader's chunk, with a character across the chunk's end.
    void csvLimits_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("firstCell"); // its start, and its length below
        QTest::addColumn<int>("firstLength");
        QTest::addColumn<QString>("lastCell");
        QTest::addColumn<QString>("warning");

        // 100000 x's are cut to 32767, and the rest of the line still splits, leaving end in
        // column 2.
        QTest::newRow("long cell") << QByteArray(100000, 'x') + ",end" << 2 << "xxx" << 32767 << "end"
                                   << "第 2 行有超过 32767 个字符的单元格";
        QTest::newRow("long quoted cell") << "\"" + QByteArray(100000, 'y') + "\",end" << 2 << "yyy" << 32767 << "end"
                                          << "第 2 行有超过 32767 个字符的单元格";
        // 20000 cells, cut to the first 16384.
        QByteArray wide = "a";
        for (int i = 1; i < 20000; ++i)
            wide += ",c";
        QTest::newRow("many columns") << wide << 16384 << "a" << 1 << "c"
                                      << "第 2 行超过 16384 列";
        // Forty cells of 30000 z's, then end. The first 34 take 1020000 characters, the 35th gets
        // the remaining 1048576 − 1020000 = 28576, and the rest of the row is dropped.
        QByteArray heavy;
        for (int i = 0; i < 40; ++i)
            heavy += QByteArray(30000, 'z') + ",";
        heavy += "end";
        QTest::newRow("long row") << heavy << 35 << "zzz" << 30000 << QString(1048576 - 34 * 30000, 'z')
                                  << "第 2 行的内容超过 1048576 个字符";
        // The first cell has 600002 characters and is cut to 32767 starting xy档档. The comma and
        // the cell after it must still be read.
        QByteArray gbk = "xy";
        for (int i = 0; i < 600000; ++i)
            gbk += "\xB5\xB5";
        gbk += ",\xCE\xB2"; // 尾
        QTest::newRow("long gbk line") << gbk << 2 << "xy档档" << 32767 << "尾"
                                       << "第 2 行有超过 32767 个字符的单元格";
    }
    void csvLimits()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, columns);
        QFETCH(QString, firstCell);
        QFETCH(int, firstLength);
        QFETCH(QString, lastCell);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        SheetReader reader;
        // openGrid returns the head line as row 0, so the long line is row 1, and after in row 2
        // shows reading goes on at the next line.
        QVERIFY(reader.openGrid(writeTemp(dir, "l.csv", "head\n" + line + "\nafter\n")));
        const Rows rows = readAll(reader);
        QCOMPARE(rows.size(), 3);
        QStringList cells = rows.at(1);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        QCOMPARE(cells.size(), columns);
        QVERIFY(cells.first().startsWith(firstCell));
        QCOMPARE(cells.first().size(), firstLength);
        QCOMPARE(cells.last(), lastCell);
        QCOMPARE(rows.at(2).first(), QStringLiteral("after"));
        QVERIFY(!reader.hasError());
        QVERIFY2(!reader.warnings().isEmpty() && reader.warnings().first().contains(warning),
                 qPrintable(reader.warnings().join('\n')));
    }

    // Small workbooks that ask for much: each is refused naming the limit, or read with its cells cut and
    // the cut named by its row.
    void xlsxLimits_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QString>("message"); // the refusal or the first warning
        QTest::addColumn<int>("firstLength"); // of the first cell when read

        // 70000 shared strings are more than the 65536 accepted, and the file is refused at open.
        QTest::newRow("more shared strings than the sheets can use")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
            << "<sst>" + QByteArray("<si><t>a</t></si>").repeated(70000) + "</sst>" << QByteArray()
            << "共享字符串超过 65536 个" << -1;
        // 50000 CDATA sections of two characters add up to 100000 and are cut to 32767 as one
        // cell.
        QTest::newRow("shared string in CDATA sections")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
            << "<sst><si><t>" + QByteArray("<![CDATA[xy]]>").repeated(50000) + "</t></si></sst>" << QByteArray()
            << "第 1 行有超过 32767 个字符的单元格" << 32767;
        QTest::newRow("inline string in CDATA sections")
            << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray("<![CDATA[xy]]>").repeated(50000) +
                   "</t></is></c></row>"
            << QByteArray() << QByteArray() << "第 1 行有超过 32767 个字符的单元格" << 32767;
        // 17000 cells in one row are cut to 16384 columns, and each cell kept reads ab.
        QTest::newRow("more cells than columns")
            << "<row r=\"1\">" + QByteArray("<c r=\"A1\" t=\"inlineStr\"><is><t>ab</t></is></c>").repeated(17000) +
                   "</row>"
            << QByteArray() << QByteArray() << "第 1 行超过 16384 列" << 2;
        // 100000 nested elements go past the 256 levels allowed in styles.xml, and the file is
        // refused at open.
        QTest::newRow("styles nested deep") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") << QByteArray()
                                            << "<styleSheet>" + QByteArray("<a>").repeated(100000) +
                                                   QByteArray("</a>").repeated(100000) + "</styleSheet>"
                                            << "styles.xml 的元素嵌套超过 256 层" << -1;
    }
    void xlsxLimits()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(QByteArray, styles);
        QFETCH(QString, message);
        QFETCH(int, firstLength);
        QTemporaryDir dir;
        SheetReader reader;
        const bool opened = reader.openGrid(writeTemp(dir, "w.xlsx", workbook(rows, sharedStrings, styles)));
        // A negative firstLength marks a case refused at open.
        if (firstLength < 0) {
            QVERIFY(!opened);
            QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
            return;
        }
        QVERIFY2(opened, qPrintable(reader.errorString()));
        const Rows read = readAll(reader);
        QVERIFY(!reader.hasError());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().first().size(), firstLength);
        QVERIFY(read.first().size() <= 16384);
        QVERIFY2(!reader.warnings().isEmpty() && reader.warnings().first().contains(message),
                 qPrintable(reader.warnings().join('\n')));
    }

    // Excel 97-2003 and 5.0/95 workbooks as the format lays them out: every kind of cell, the results
    // formulas were saved with, dates by their formats, strings cut by CONTINUE records, code pages; small
    // and large streams of the compound document.
    void xlsCells_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<Rows>("rows");

        // Row 0: shared strings 0 and 1, then five two-byte labels 列3 to 列7.
        QByteArray cells = record(0x00FD, Le().cell(0, 0, 0).u32(0).b) + record(0x00FD, Le().cell(0, 1, 0).u32(1).b);
        for (int c = 2; c < 7; ++c)
            cells += record(0x0204, Le().cell(0, c, 0).wide(QStringLiteral("列%1").arg(c + 1)).b);
        // Row 1: a double, an RK integer under the date format, and saved formula results under
        // the custom date and General formats, then string, boolean and error results.
        cells += record(0x0203, Le().cell(1, 0, 0).f64(42.5).b);
        cells += record(0x027E, Le().cell(1, 1, 1).u32(rkInt(39897)).b);
        cells += formula(1, 2, 2, Le().f64(36525).b);
        cells += formula(1, 3, 0, Le().f64(3.25).b);
        // 0xFFFF in the last two bytes marks a result that is not a number, and the first byte
        // picks string (0), boolean (1) or error (2), as the expected row shows. The string's text
        // comes in the next record.
        cells += formula(1, 4, 0, Le().u8(0).bytes(QByteArray(5, '\0')).u16(0xFFFF).b);
        cells += record(0x04BC, QByteArray(10, '\0')); // a shared formula between the formula and its text
        cells += record(0x0207, Le().wide(QStringLiteral("结果")).b);
        cells += formula(1, 5, 0, Le().u8(1).u8(0).u8(1).bytes(QByteArray(3, '\0')).u16(0xFFFF).b);
        cells += formula(1, 6, 3, Le().u8(2).u8(0).u8(0x07).bytes(QByteArray(3, '\0')).u16(0xFFFF).b);
        // 1, -2 and 123.45 as hundredths.
        cells += record(0x00BD,
                        Le().cell(2, 0, 0).u32(rkInt(1)).u16(0).u32(rkInt(-2)).u16(0).u32(rkInt(12345) | 1).u16(2).b);
        // Two cells of one record kind: value 0 with flag 0 reads FALSE, and 0x2A with flag 1
        // reads #N/A, as expected.
        cells += record(0x0205, Le().cell(2, 3, 0).u8(0).u8(0).b);
        cells += record(0x0205, Le().cell(2, 4, 0).u8(0x2A).u8(1).b);
        cells += record(0x00FD, Le().cell(2, 5, 0).u32(2).b);
        // 39897.5 under the date-time format is noon on 2009-03-25.
        cells += formula(2, 6, 3, Le().f64(39897.5).b);
        const QStringList headings{"编号", "ABCDEF档案文件", "列3", "列4", "列5", "列6", "列7"};
        const Rows rows{{"42.5", "2009-03-25", "1999-12-31", "3.25", "结果", "TRUE", "#DIV/0!"},
                        {"1", "-2", "123.45", "FALSE", "#N/A", "第三", "2009-03-25 12:00:00"}};
        QTest::newRow("BIFF8 in the mini stream") << compoundFile("Workbook", biff8(cells)) << headings << rows;
        QByteArray padded = biff8(cells);
        padded.append(QByteArray(9000, '\0')); // past the mini stream's bound: regular sectors
        QTest::newRow("BIFF8 in regular sectors") << compoundFile("Workbook", padded) << headings << rows;

        // Excel 5.0/95: strings as bytes of the workbook's code page (GBK here).
        QByteArray book = record(0x0809, Le().u16(0x0500).u16(0x0005).u16(0).u16(1995).b);
        book += record(0x0042, Le().u16(936).b);
        const qsizetype boundSheet = book.size();
        book += record(0x0085, Le().u32(0).u8(0).u8(0).u8(4).bytes("\xB5\xB5\xB0\xB8").b);
        book += record(0x000A, {});
        const quint32 at = quint32(book.size());
        for (int i = 0; i < 4; ++i)
            book[boundSheet + 4 + i] = char(at >> (8 * i));
        book += record(0x0809, Le().u16(0x0500).u16(0x0010).u16(0).u16(1995).b);
        book += record(0x0204, Le().cell(0, 0, 0).u16(4).bytes("\xB1\xE0\xBA\xC5").b); // 编号
        book += record(0x0204, Le().cell(0, 1, 0).u16(4).bytes("\xC3\xFB\xB3\xC6").b); // 名称
        book += record(0x027E, Le().cell(1, 0, 0).u32(rkInt(7)).b);
        book += record(0x0204, Le().cell(1, 1, 0).u16(4).bytes("\xB5\xB5\xB0\xB8").b); // 档案
        // A string formula whose text record holds 档, read as the last row's first cell.
        book += formula(2, 0, 0, Le().u8(0).bytes(QByteArray(5, '\0')).u16(0xFFFF).b);
        book += record(0x0207, Le().u16(2).bytes("\xB5\xB5").b); // 档
        book += record(0x000A, {});
        QTest::newRow("BIFF5 in GBK") << compoundFile("Book", book) << QStringList{"编号", "名称"}
                                      << Rows{{"7", "档案"}, {"档", ""}};
    }
    void xlsCells()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, headings);
        QFETCH(Rows, rows);
        QTemporaryDir dir;
        SheetReader reader;
        QVERIFY2(reader.open(writeTemp(dir, "b.xls", file)), qPrintable(reader.errorString()));
        QCOMPARE(reader.headings(), headings);
        QCOMPARE(readAll(reader), rows);
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(reader.warnings(), QStringList());
    }

    // Files the reader refuses, each with its cause: older formats by name, encryption, and compound
    // documents whose tables point outside the file or in circles.
    void xlsRefusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QByteArray cell = record(0x0203, Le().cell(0, 0, 0).f64(1).b);
        const QByteArray good = compoundFile("Workbook", biff8(cell));
        // Bare records of older versions with no compound document around them, each refused with
        // its version named.
        QTest::newRow("Excel 4.0") << record(0x0409, Le().u16(0x0000).u16(0x0010).u16(0).b) << "Excel 4.0";
        QTest::newRow("Excel 3.0") << record(0x0209, Le().u16(0x0000).u16(0x0010).b) << "Excel 3.0";
        QTest::newRow("Excel 2.x") << record(0x0009, Le().u16(0x0000).u16(0x0010).b) << "Excel 2.x";
        QTest::newRow("password") << compoundFile("Workbook", biff8(cell, true)) << "密码保护";
        // The only stream has a name other than a workbook's, so the file is not a spreadsheet.
        QTest::newRow("no workbook stream") << compoundFile("WordDocument", biff8(cell)) << "不是电子表格文件";
        QByteArray loop = good;
        loop[512 + 4 * 3] = 3; // the mini stream's first sector names itself as the next: a circle
        // The allocation table starts at file offset 512, so entry 3 is 12 bytes in. 3 is the
        // first data sector when the stream is mini, and the other bytes are cleared so the entry
        // reads exactly 3.
        loop[512 + 4 * 3 + 1] = loop[512 + 4 * 3 + 2] = loop[512 + 4 * 3 + 3] = 0;
        QTest::newRow("sector chain in a circle") << loop << "文件已损坏";
        QByteArray outside = good;
        // 0x30 is the header's directory-start field, and 0x70 names sector 112, past the end of
        // this small file.
        outside[0x30] = char(0x70); // the directory beyond the end of the file
        QTest::newRow("directory outside the file") << outside << "文件已损坏";
        QByteArray huge = good;
        // The directory sits at offset 1024, and the stream's entry is 128 bytes in with its size
        // at byte 120. Byte 3 is the most significant, so 0x7F makes the size over 2 GB.
        huge[1024 + 128 + 120 + 3] = char(0x7F); // the stream says it is 2 GB long
        QTest::newRow("stream longer than the file") << huge << "超出读取上限";
        QByteArray sheetOffset = biff8(cell);
        // Finds the bound-sheet record by its id bytes 85 00. Byte 7 is the high byte of its sheet
        // offset, so the offset points past the stream.
        sheetOffset[sheetOffset.indexOf(QByteArray("\x85\x00", 2)) + 7] = char(0x7F);
        QTest::newRow("sheet beyond the stream") << compoundFile("Workbook", sheetOffset) << "文件已损坏";
    }
    void xlsRefusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QTemporaryDir dir;
        SheetReader reader;
        bool ok = reader.open(writeTemp(dir, "r.xls", file));
        if (ok) {
            QStringList cells;
            while (reader.readRow(&cells)) {
            }
            ok = !reader.hasError();
        }
        QVERIFY(!ok);
        QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    }

    // Damaged copies of real files give a message or some rows, never a crash or a hang.
    void mutations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx shared strings") << "lo-basic.xlsx";
        QTest::newRow("xlsx inline strings") << "openpyxl-1904.xlsx";
        QTest::newRow("xls") << "lo-basic.xls";
        QTest::newRow("csv") << "lo-gbk.csv";
    }
    void mutations()
    {
        QFETCH(QString, file);
        QFile f(testData("sheet/" + file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        QTemporaryDir dir;
        // A fixed seed makes the 150 damaged copies the same on every run, so a failure can be
        // repeated.
        QRandomGenerator random(20240601);
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = original;
            const int changes = 1 + int(random.bounded(8));
            // One to eight random bytes are overwritten, and every fifth round also cuts the file
            // at a random length.
            for (int i = 0; i < changes; ++i)
                bytes[int(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
            if (round % 5 == 0)
                bytes.truncate(int(random.bounded(quint32(bytes.size()))));
            const QString path = dir.filePath(QStringLiteral("m%1.%2").arg(round).arg(QFileInfo(file).suffix()));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            out.close();
            SheetReader reader;
            if (reader.open(path)) {
                QStringList cells;
                int rows = 0;
                // The 2000000-row cap ends the loop even if a damaged file kept giving rows.
                while (reader.readRow(&cells) && rows < 2000000)
                    ++rows;
            } else {
                // Only a refusal must explain itself. Rows read from a damaged copy are not
                // checked.
                QVERIFY(!reader.errorString().isEmpty());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
