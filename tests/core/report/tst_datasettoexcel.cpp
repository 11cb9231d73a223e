/*
 * Checks the byte stream TDatasetToExcel produces and the messages writeFile reports. parse walks
 * the stream as a run of little-endian records, each a 16-bit type and a 16-bit length followed by
 * that many body bytes, and checks each known type's fixed layout. show turns each record into a
 * short "kind row,col value" string, so a whole export can be compared as one string list. records
 * and withoutIdOrHeadings use those lists to check the sheet layout. messages runs writeFile over
 * a pre-filled file to check the returned message and that only a successful export replaces the
 * file.
 */
#include "TestSupport.h"

#include "core/common/Gbk.h"
#include "core/common/MessageSink.h"
#include "core/report/DatasetToExcel.h"
#include "core/report/ReportRowSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

using Kind = ReportRowSource::FieldKind;

// One worksheet record as read back: "type row col value".
struct Rec
{
    quint16 type;
    // -1 marks a record without a cell position (start and end), and show prints coordinates only
    // when row is set.
    int row = -1, col = -1;
    int format = -1;
    QVariant value;
};

// Sets *ok false on a body running past the end, a wrong length for a known type, an unknown type,
// or leftover bytes too few for a header. Records read before a fault are still returned, and
// unknown types are appended and skipped by their stated length.
QList<Rec> parse(const QByteArray& b, bool* ok)
{
    QList<Rec> out;
    *ok = true;
    qsizetype p = 0;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    // A header needs four bytes; fewer trailing bytes end the loop and fail the final size check.
    while (p + 4 <= b.size()) {
        Rec r;
        r.type = u16(p);
        const int len = u16(p + 2);
        const qsizetype body = p + 4;
        // A truncated body cannot be skipped safely, so parsing stops here.
        if (body + len > b.size()) {
            *ok = false;
            return out;
        }
        switch (r.type) {
        // Start record: body of exactly 8 bytes holding four fixed 16-bit words.
        case 0x0809:
            *ok =
                *ok && len == 8 && u16(body) == 0 && u16(body + 2) == 0x10 && u16(body + 4) == 0 && u16(body + 6) == 0;
            break;
        case 0x000A:
            *ok = *ok && len == 0;
            break;
        // Text record: row, column, format, a byte count, then the bytes, so the length must be
        // the count plus 8; "L001" has count 4 and length 12.
        case 0x0204:
            r.row = u16(body), r.col = u16(body + 2), r.format = u16(body + 4);
            *ok = *ok && len == u16(body + 6) + 8;
            r.value = Gbk::decode(b.mid(body + 8, u16(body + 6)));
            break;
        // Number record: 6 bytes of position and format, then an 8-byte little-endian double, 14
        // in all.
        case 0x0203:
            *ok = *ok && len == 14;
            r.row = u16(body), r.col = u16(body + 2), r.format = u16(body + 4);
            r.value = qFromLittleEndian<double>(b.constData() + body + 6);
            break;
        // Integer record: a 32-bit word whose low two bits must be 2, with the value in the upper
        // 30 bits. The signed shift keeps negatives, and 12 arrives as 50 (12 × 4 + 2). A value
        // needing more than 30 bits cannot be held, which is why 1 << 40 is expected as a number
        // record.
        case 0x027E: {
            *ok = *ok && len == 10;
            r.row = u16(body), r.col = u16(body + 2), r.format = u16(body + 4);
            const quint32 rk = qFromLittleEndian<quint32>(b.constData() + body + 6);
            *ok = *ok && (rk & 3) == 2;
            r.value = qint32(rk) >> 2;
            break;
        }
        // Empty record: position and format only, so value stays invalid and show prints no value.
        case 0x0201:
            *ok = *ok && len == 6;
            r.row = u16(body), r.col = u16(body + 2), r.format = u16(body + 4);
            break;
        default:
            *ok = false;
        }
        out.append(r);
        p = body + len;
    }
    *ok = *ok && p == b.size();
    return out;
}

QString show(const Rec& r)
{
    // Any type not listed, including 0x000A, prints as "end".
    const char* kind = r.type == 0x0204   ? "text"
                       : r.type == 0x0203 ? "number"
                       : r.type == 0x027E ? "int"
                       : r.type == 0x0201 ? "empty"
                       : r.type == 0x0809 ? "start"
                                          : "end";
    QString s = QString::fromLatin1(kind);
    if (r.row >= 0)
        s += QStringLiteral(" %1,%2").arg(r.row).arg(r.col);
    // Doubles print with 17 significant digits, so 1e10 shows as 10000000000 and 2.5 as 2.5. A
    // valid empty string still adds the separating space, hence "text 3,4 " for the blob cell.
    if (r.value.typeId() == QMetaType::Double)
        s += QLatin1Char(' ') + QString::number(r.value.toDouble(), 'g', 17);
    else if (r.value.isValid())
        s += QLatin1Char(' ') + r.value.toString();
    return s;
}

} // namespace

class TestDatasetToExcel : public QObject
{
    Q_OBJECT

private slots:
    // The source is left on record 1 before export. Numbering still starts at 1 from the first
    // record, and afterwards the cursor must be back at 1 with no controls left disabled. Each
    // heading takes one column, caption on row 0 and value on row 1. Column captions follow on row
    // 2 after "序号" in column 0 because ID is set, and records start on row 3.
    void records()
    {
        MemoryRowSource src({{"LEND_ID", Kind::Text},
                             {"PAGES", Kind::Integer},
                             {"AMOUNT", Kind::Float},
                             {"PHOTO", Kind::Blob},
                             {"NOTE", Kind::Text}},
                            {{QStringLiteral("L001"), 12, 2.5, QByteArray("x"), QStringLiteral("已还")},
                             {QStringLiteral("L002"), QVariant(), 1e10, QVariant(), QString()},
                             {QStringLiteral("L003"), qint64(1) << 40, QVariant(), QVariant(), QStringLiteral("备")}});
        src.seek(1);
        TDatasetToExcel x;
        x.Dataset = &src;
        x.ID = true;
        x.headings = {{QStringLiteral("2009000001"), QStringLiteral("档案编号")},
                      {QStringLiteral("合同"), QStringLiteral("档案名称")}};
        x.columns = {{"LEND_ID", QStringLiteral("借阅编号")},
                     {"PAGES", QStringLiteral("页数")},
                     {"AMOUNT", QStringLiteral("金额")},
                     {"PHOTO", QStringLiteral("照片")},
                     {"NOTE", QStringLiteral("借阅备注")}};
        x.closings = {{QStringLiteral("合计"), QString()}};
        QString error;
        const QByteArray b = x.records(&error);
        bool ok = false;
        const QList<Rec> recs = parse(b, &ok);
        QVERIFY(ok);
        QStringList got;
        for (const Rec& r : recs)
            got << show(r);
        // Null values become empty records. The blob holding bytes in row 3 becomes empty text,
        // while the null blob in row 4 is empty.
        const QStringList expected = {
            "start", "text 0,0 档案编号", "text 1,0 2009000001", "text 0,1 档案名称", "text 1,1 合同", "text 2,0 序号",
            "text 2,1 借阅编号", "text 2,2 页数", "text 2,3 金额", "text 2,4 照片", "text 2,5 借阅备注", "int 3,0 1",
            "text 3,1 L001", "int 3,2 12", "number 3,3 2.5", "text 3,4 ", "text 3,5 已还", "int 4,0 2", "text 4,1 L002",
            "empty 4,2", "number 4,3 10000000000", "empty 4,4", "empty 4,5",
            // An integer beyond 30 bits goes as a number record.
            "int 5,0 3", "text 5,1 L003", "number 5,2 1099511627776", "empty 5,3", "empty 5,4", "text 5,5 备",
            // Closing entries after the last record, one column right of the row numbers.
            "text 6,1 合计", "end"};
        QCOMPARE(got, expected);
        // Empty records must carry format 23, all other cell records format 0.
        for (const Rec& r : recs)
            if (r.type == 0x0201)
                QCOMPARE(r.format, 23);
            else if (r.row >= 0)
                QCOMPARE(r.format, 0);
        QCOMPARE(src.position(), 1);
        QCOMPARE(src.controlsDisabled(), 0);
    }

    // Without ID or headings, captions start at row 0 column 0 and the single record lands on row
    // 1.
    void withoutIdOrHeadings()
    {
        MemoryRowSource src({{"A", Kind::Text}}, {{QStringLiteral("x")}});
        TDatasetToExcel x;
        x.Dataset = &src;
        x.columns = {{"A", QStringLiteral("甲")}};
        QString error;
        bool ok = false;
        const QList<Rec> recs = parse(x.records(&error), &ok);
        QVERIFY(ok);
        QStringList got;
        for (const Rec& r : recs)
            got << show(r);
        QCOMPARE(got, (QStringList{"start", "text 0,0 甲", "text 1,0 x", "end"}));
    }

    void messages_data()
    {
        QTest::addColumn<int>("state"); // 0 no data set, 1 closed, 2 empty, 3 fine
        QTest::addColumn<QString>("message");
        QTest::newRow("no data set") << 0 << QStringLiteral("没有数据源");
        QTest::newRow("closed") << 1 << QStringLiteral("没有数据源");
        QTest::newRow("no records") << 2 << QStringLiteral("没有数据");
        QTest::newRow("done") << 3 << QStringLiteral("数据成功导出到：");
    }

    // The target is pre-filled so a refusal can be told apart from an overwrite. A missing data
    // set and a closed one give the same message. On success the message is the prefix plus the
    // path, and the file starts with the start record type.
    void messages()
    {
        QFETCH(int, state);
        QFETCH(QString, message);
        RecordingSink sink;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("借阅.XLS"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        // State 2 gives a source with no rows at all.
        MemoryRowSource src({{"A", Kind::Text}}, state == 2 ? QList<QVariantList>{} : QList<QVariantList>{{"x"}});
        src.setOpen(state != 1);
        TDatasetToExcel x;
        x.Dataset = state == 0 ? nullptr : &src;
        x.columns = {{"A", "A"}};
        QString shown;
        // writeFile returns true only for the open source with a row.
        QCOMPARE(x.writeFile(path, &shown), state == 3);
        QVERIFY(shown.startsWith(message));
        QVERIFY(sink.texts().isEmpty()); // the screen shows it
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        if (state == 3) {
            QCOMPARE(shown, message + path);
            QCOMPARE(qFromLittleEndian<quint16>(content.constData()), quint16(0x0809));
        } else {
            QCOMPARE(content, QByteArray("old contents")); // a refusal leaves the file alone
        }
    }
};

QTEST_MAIN(TestDatasetToExcel)
#include "tst_datasettoexcel.moc"
