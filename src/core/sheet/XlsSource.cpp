/*
 * Reads the first worksheet of a BIFF5 or BIFF8 workbook stream held in a compound file. open()
 * refuses old bare-record files and encrypted or non-workbook compound files, loads the whole
 * stream and calls readGlobals(). readGlobals() walks the globals for the code page, date system,
 * number formats, XF table, shared strings and the first worksheet's offset, then looks for the
 * sheet's declared size. nextRow() walks the sheet's records from m_pos and gathers the current
 * row's cells until a cell of a later row arrives. That cell is held as the next row while the
 * current one is emitted. Pieces joins a record with its CONTINUE records, so strings split across
 * records read as one.
 */
#include "core/sheet/XlsSource.h"

#include "core/sheet/CompoundFile.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Record ids of the workbook stream.
enum Record : quint16
{
    Bof = 0x0809,
    Eof = 0x000A,
    Continue = 0x003C,
    FilePass = 0x002F,
    CodePage = 0x0042,
    DateMode = 0x0022,
    Format = 0x041E,
    Xf = 0x00E0,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    Dimensions = 0x0200,
    Number = 0x0203,
    Rk = 0x027E,
    MulRk = 0x00BD,
    LabelSst = 0x00FD,
    Label = 0x0204,
    RString = 0x00D6,
    BoolErr = 0x0205,
    Formula = 0x0006,
    StringResult = 0x0207,
    Blank = 0x0201,
    MulBlank = 0x00BE,
};

// An out-of-range read gives 0, so a short record reads as zeros instead of running past its data.
quint16 u16(QByteArrayView d, qsizetype at)
{
    return at + 2 <= d.size() ? qFromLittleEndian<quint16>(d.data() + at) : 0;
}
quint32 u32(QByteArrayView d, qsizetype at)
{
    return at + 4 <= d.size() ? qFromLittleEndian<quint32>(d.data() + at) : 0;
}

// With bit 1 set, the upper 30 bits are a signed integer; with it clear, they are the top 30 bits
// of a double whose low 34 bits are zero. Bit 0 then divides by 100. Example: rk 403 has both bits
// set, 403 >> 2 is 100, and dividing by 100 gives 1.0.
double rkValue(quint32 rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

// Codes not listed also read as #N/A.
QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#N/A");
    }
}

// A record's data and the CONTINUE records after it, read as one: a BIFF8 string cut by a record's end goes
// on in the next with a fresh option byte.
class Pieces
{
public:
    void add(QByteArrayView piece) { m_pieces.push_back(piece); }
    // Steps over exhausted pieces and leaves m_pos at 0 at the start of a new one. string() relies
    // on this to see where a CONTINUE record begins.
    bool atEnd()
    {
        while (m_part < m_pieces.size() && m_pos >= m_pieces[m_part].size()) {
            ++m_part;
            m_pos = 0;
        }
        return m_part >= m_pieces.size();
    }
    bool u8(quint8* v)
    {
        if (atEnd())
            return false;
        *v = quint8(m_pieces[m_part][m_pos++]);
        return true;
    }
    bool u16(quint16* v)
    {
        quint8 a = 0, b = 0;
        if (!u8(&a) || !u8(&b))
            return false;
        *v = quint16(a | (b << 8));
        return true;
    }
    bool u32(quint32* v)
    {
        quint16 a = 0, b = 0;
        if (!u16(&a) || !u16(&b))
            return false;
        *v = quint32(a) | (quint32(b) << 16);
        return true;
    }
    // Skips across piece boundaries; returns false when the data ends first.
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (atEnd())
                return false;
            const qint64 take = qMin<qint64>(n, m_pieces[m_part].size() - m_pos);
            m_pos += take;
            n -= take;
        }
        return true;
    }
    // A BIFF8 string: 16-bit length (8-bit in short strings), options, its characters, its formatting runs
    // and extra data skipped. Characters beyond keep are counted but not kept.
    bool string(bool shortLength, qsizetype keep, QString* out, bool* cut)
    {
        quint16 cch = 0;
        quint8 options = 0;
        if (shortLength) {
            quint8 n = 0;
            if (!u8(&n))
                return false;
            cch = n;
        } else if (!u16(&cch)) {
            return false;
        }
        if (!u8(&options))
            return false;
        quint16 runs = 0;
        quint32 extra = 0;
        // Options bit 3 means formatting runs follow (their count is read here), and bit 2 means
        // extra data follows (its byte size). Both are skipped after the characters.
        if ((options & 0x08) && !u16(&runs))
            return false;
        if ((options & 0x04) && !u32(&extra))
            return false;
        // Bit 0 means two bytes per character; otherwise each byte is one character's low byte.
        bool wide = options & 0x01;
        out->clear();
        *cut = false;
        // Reading goes on past keep, so all of the string's bytes are consumed and whatever
        // follows starts in the right place.
        for (qsizetype i = 0; i < cch; ++i) {
            if (atEnd())
                return false;
            if (m_pos == 0 && i > 0) {
                // A fresh CONTINUE record: its first byte says how the rest of the characters are stored.
                quint8 again = 0;
                if (!u8(&again) || atEnd())
                    return false;
                wide = again & 0x01;
            }
            char16_t c = 0;
            if (wide) {
                quint8 lo = 0, hi = 0;
                if (!u8(&lo) || !u8(&hi))
                    return false;
                c = char16_t(lo | (hi << 8));
            } else {
                quint8 b = 0;
                if (!u8(&b))
                    return false;
                c = b;
            }
            if (out->size() < keep)
                out->append(QChar(c));
            else
                *cut = true;
        }
        // Each formatting run takes four bytes.
        return skip(qint64(runs) * 4) && skip(extra);
    }

private:
    std::vector<QByteArrayView> m_pieces;
    size_t m_part = 0;
    qsizetype m_pos = 0;
};

// Maps a CODEPAGE value to a decoder name. An unlisted page gives windows-1252, the decoder open()
// starts with.
QString codePageName(int codePage)
{
    switch (codePage) {
    case 936:
        return QStringLiteral("GBK");
    case 950:
        return QStringLiteral("Big5");
    case 932:
        return QStringLiteral("Shift_JIS");
    case 949:
        return QStringLiteral("windows-949");
    case 1200:
        return QStringLiteral("UTF-16LE");
    case 65001:
        return QStringLiteral("UTF-8");
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return QStringLiteral("windows-%1").arg(codePage);
        return QStringLiteral("windows-1252");
    }
}

} // namespace

QString XlsSource::oldFormat(const QByteArray& head)
{
    // Excel 2.x to 4.0 files are a bare record stream that opens with its version's BOF record.
    if (head.size() < 4 || head[0] != '\x09' || u16(head, 2) < 4 || u16(head, 2) > 32)
        return {};
    // The second byte selects the version; any other byte means the file is not one of these.
    switch (head[1]) {
    case '\x00':
        return QStringLiteral("Excel 2.x");
    case '\x02':
        return QStringLiteral("Excel 3.0");
    case '\x04':
        return QStringLiteral("Excel 4.0");
    default:
        return {};
    }
}

// Also false when the file cannot be opened as a compound file, since the open error is dropped.
bool XlsSource::isEncryptedPackage(const QString& path)
{
    CompoundFile cf;
    QString ignored;
    return cf.open(path, &ignored) && cf.hasStream(QStringLiteral("EncryptedPackage"));
}

// Decodes BIFF5's 8-bit strings with the workbook's code page, or as Latin-1 when no valid decoder
// is set.
QString XlsSource::byteString(QByteArrayView bytes) const
{
    if (!m_codePage.isValid())
        return QString::fromLatin1(bytes);
    return m_codePage.decode(bytes);
}

bool XlsSource::open(const QString& path, QString* error)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        *error = SheetMessage::cannotOpen(path);
        return false;
    }
    // Checked before the compound file is opened, so such files get a message that names their
    // version.
    const QString old = oldFormat(probe.read(8));
    probe.close();
    if (!old.isEmpty()) {
        *error = QStringLiteral("这是 %1 的文件,不能读取。请在电子表格程序中另存为 .xlsx 后再读取").arg(old);
        return false;
    }
    CompoundFile cf;
    if (!cf.open(path, error))
        return false;
    // A compound file with an EncryptedPackage stream is reported as password-protected, not as
    // foreign.
    if (cf.hasStream(QStringLiteral("EncryptedPackage"))) {
        *error = SheetMessage::encrypted();
        return false;
    }
    QString stream;
    // The stream is called Workbook in BIFF8 and Book in BIFF5; the first one found is read.
    if (cf.hasStream(QStringLiteral("Workbook")))
        stream = QStringLiteral("Workbook");
    else if (cf.hasStream(QStringLiteral("Book")))
        stream = QStringLiteral("Book");
    if (stream.isEmpty()) {
        *error = SheetMessage::foreign(); // a Word or PowerPoint document, or some other compound file
        return false;
    }
    // The whole stream is held in m_stream, up to MaxStreamSize, and every reader below takes
    // views of it.
    if (!cf.readStream(stream, MaxStreamSize, &m_stream, error))
        return false;
    // This is the default until a CODEPAGE record replaces it.
    m_codePage = QStringDecoder("windows-1252");
    return readGlobals(error);
}

bool XlsSource::readGlobals(QString* error)
{
    const QByteArrayView s(m_stream);
    // The stream must open with a BOF whose data is long enough to hold the version.
    if (u16(s, 0) != Bof || u16(s, 2) < 4) {
        *error = SheetMessage::damaged(QStringLiteral("工作簿没有开始记录"));
        return false;
    }
    const quint16 version = u16(s, 4);
    // 0x0600 is BIFF8, with 16-bit strings that carry an option byte; 0x0500 is BIFF5, with 8-bit
    // strings in the code page.
    if (version == 0x0600) {
        m_biff8 = true;
    } else if (version == 0x0500) {
        m_biff8 = false;
    } else {
        *error = SheetMessage::damaged(QStringLiteral("不认识的 Excel 版本 %1").arg(version, 4, 16, QLatin1Char('0')));
        return false;
    }
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    qsizetype pos = 0;
    qsizetype sstAt = -1;
    // Each record is a 16-bit id, a 16-bit length and that many bytes. The walk ends at the first
    // EOF, and a record that runs past the stream means the file is damaged.
    for (;;) {
        if (pos + 4 > s.size()) {
            *error = SheetMessage::damaged(QStringLiteral("工作簿不完整"));
            return false;
        }
        const quint16 id = u16(s, pos);
        const quint16 len = u16(s, pos + 2);
        if (pos + 4 + len > s.size()) {
            *error = SheetMessage::damaged(QStringLiteral("工作簿不完整"));
            return false;
        }
        const QByteArrayView d = s.sliced(pos + 4, len);
        const qsizetype at = pos;
        pos += 4 + len;
        if (id == Eof)
            break;
        switch (id) {
        // FILEPASS marks an encrypted workbook, so reading stops.
        case FilePass:
            *error = SheetMessage::encrypted();
            return false;
        case CodePage: {
            // A code page whose name gives no valid decoder leaves the current decoder in place.
            QStringDecoder decoder(codePageName(u16(d, 0)).toLatin1().constData());
            if (decoder.isValid())
                m_codePage = std::move(decoder);
            break;
        }
        case DateMode:
            m_date1904 = u16(d, 0) == 1;
            break;
        // The first 16 bits are the format's number, followed by a long string in BIFF8, or a byte
        // length and bytes in BIFF5. A short string keeps what was read, and a repeated number
        // replaces the earlier code. The count caps the table.
        case Format:
            if (formats.size() < 65536) {
                QString code;
                if (m_biff8) {
                    Pieces p;
                    p.add(d.sliced(qMin<qsizetype>(2, d.size())));
                    bool cut = false;
                    p.string(false, 1024, &code, &cut);
                } else if (d.size() >= 3) {
                    code = byteString(d.sliced(3, qMin<qsizetype>(quint8(d[2]), d.size() - 3)));
                }
                formats.insert(u16(d, 0), code);
            }
            break;
        case Xf:
            // An XF's position in this list is the index that cell records give, and offset 2
            // holds its format number.
            if (xfFormats.size() < 65536)
                xfFormats.push_back(u16(d, 2));
            break;
        case Sst:
            // Only the position is kept; the table is read with its CONTINUE records after the
            // globals.
            sstAt = at;
            break;
        case BoundSheet:
            // The first worksheet in the workbook's order (not a chart, macro or module sheet).
            if (m_sheetStart < 0 && d.size() >= 7 && quint8(d[5]) == 0) {
                // The first four bytes give the offset of the sheet's BOF in the stream. The name
                // follows at offset 6, as a short BIFF8 string or a BIFF5 byte length and bytes.
                m_sheetStart = qsizetype(u32(d, 0));
                if (m_biff8) {
                    Pieces p;
                    p.add(d.sliced(6));
                    bool cut = false;
                    p.string(true, 255, &m_sheetName, &cut);
                } else {
                    m_sheetName = byteString(d.sliced(7, qMin<qsizetype>(quint8(d[6]), d.size() - 7)));
                }
            }
            break;
        default:
            break;
        }
    }
    // Resolved after the loop, so an XF still finds a FORMAT record that comes after it. A number
    // with no FORMAT record is classed as a built-in format.
    for (int id : xfFormats) {
        const auto custom = formats.constFind(id);
        m_xfKinds.push_back(custom != formats.cend() ? CellText::formatKind(*custom) : CellText::builtinFormatKind(id));
    }
    if (m_sheetStart < 0) {
        *error = QStringLiteral("文件中没有工作表");
        return false;
    }
    // The offset must point at a BOF with room for its header and version.
    if (m_sheetStart + 8 > s.size() || u16(s, m_sheetStart) != Bof) {
        *error = SheetMessage::damaged(QStringLiteral("工作表的位置有误"));
        return false;
    }
    if (sstAt >= 0 && !readSharedStrings(sstAt, error))
        return false;
    // The cells start right after the sheet's BOF record.
    m_pos = m_sheetStart + 4 + u16(s, m_sheetStart + 2);
    // The sheet's size, when it says, comes before its cells.
    for (qsizetype p = m_pos; p + 4 <= s.size();) {
        const quint16 id = u16(s, p);
        const quint16 len = u16(s, p + 2);
        if (id == Eof || id == Bof || p + 4 + len > s.size())
            break;
        if (id == Dimensions) {
            const QByteArrayView d = s.sliced(p + 4, len);
            // BIFF8 gives the rows as 32 bits at offset 4 and the columns at 10; BIFF5 gives them
            // as 16 bits at 2 and 6. Both are capped at 65536 rows and 256 columns.
            const qint64 rows = m_biff8 ? u32(d, 4) : u16(d, 2);
            const int cols = u16(d, m_biff8 ? 10 : 6);
            m_rows = qMin<qint64>(rows, 65536);
            m_columns = qMin(cols, 256);
            break;
        }
        // A cell record means no DIMENSIONS came first, so the sheet declares no size.
        if (id == Number || id == Rk || id == MulRk || id == LabelSst || id == Label || id == Formula)
            break;
        p += 4 + len;
    }
    return true;
}

// The SST record and every CONTINUE record right after it are joined in one Pieces. Strings are
// stored end to end in m_stringText, with each end offset in m_stringEnds. Example: "ab", an empty
// string and "cde" give the text abcde and the ends 2, 2, 5, so index 2 is mid(2, 3), "cde".
bool XlsSource::readSharedStrings(qsizetype at, QString* error)
{
    const QByteArrayView s(m_stream);
    Pieces p;
    qsizetype pos = at;
    do {
        const quint16 len = u16(s, pos + 2);
        if (pos + 4 + len > s.size())
            break;
        p.add(s.sliced(pos + 4, len));
        pos += 4 + len;
    } while (pos + 4 <= s.size() && u16(s, pos) == Continue);
    // The two counts are read only to pass them; strings are then taken until the data ends.
    quint32 total = 0, unique = 0;
    if (!p.u32(&total) || !p.u32(&unique))
        return true; // an empty table
    // Every string takes at least three bytes, so the table's own size bounds the count.
    QString text;
    while (!p.atEnd()) {
        bool cut = false;
        // A string longer than a cell keeps its first CellLength characters.
        if (!p.string(false, SheetLimit::CellLength, &text, &cut))
            break; // a table cut short: the strings read so far
        // Passing either ceiling makes the whole file damaged, not just the table cut.
        if (qint64(m_stringEnds.size()) >= MaxSharedStrings || m_stringText.size() + text.size() > MaxSharedText) {
            *error = SheetMessage::damaged(
                QStringLiteral("共享字符串超过 %1 个或 %2 个字符").arg(MaxSharedStrings).arg(MaxSharedText));
            return false;
        }
        m_stringText += text;
        m_stringEnds.push_back(quint32(m_stringText.size()));
    }
    return true;
}

// Advances m_pos past one record. At the end of the stream, or at a record cut short, it returns
// false without moving.
bool XlsSource::nextRecord(quint16* id, QByteArrayView* data)
{
    const QByteArrayView s(m_stream);
    if (m_pos + 4 > s.size())
        return false;
    *id = u16(s, m_pos);
    const quint16 len = u16(s, m_pos + 2);
    if (m_pos + 4 + len > s.size())
        return false;
    *data = s.sliced(m_pos + 4, len);
    m_pos += 4 + len;
    return true;
}

// Puts a cell into the current row (m_rowIndex) or the one row after it (m_nextIndex). The first
// cell of a later row sets the next row, and nextRow() then stops reading. Cells of a row before
// the current one, or of the current row once a next row exists, are warned of and dropped.
// Example: with row 5 current, a cell of row 3 is skipped.
void XlsSource::addCell(qint64 row, int col, QString text, SheetReader::CellKind kind)
{
    if (col < 0 || col >= SheetLimit::Columns || row < 0)
        return;
    // No current row yet, so this cell starts one.
    if (m_rowIndex < 0)
        m_rowIndex = row;
    if (row < m_rowIndex || (m_nextIndex >= 0 && row != m_nextIndex)) {
        warn(QStringLiteral("第 %1 行的单元格排在后面的行之后,没有读取").arg(row + 1));
        return;
    }
    const bool current = row == m_rowIndex;
    std::vector<Cell>& cells = current ? m_rowCells : m_nextCells;
    if (!current)
        m_nextIndex = row;
    if (cells.size() >= size_t(SheetLimit::Columns))
        return; // the same columns over and over: the first of them are kept
    if (text.size() > SheetLimit::CellLength) {
        text.truncate(SheetLimit::CellLength);
        warn(SheetMessage::cellCut(row + 1));
    }
    // Only the current row's text counts toward RowLength; the next row's is summed when it
    // becomes current. A cell that would pass the limit is dropped, and nextRow() warns once for
    // the row.
    if (current) {
        if (m_rowLength + text.size() > SheetLimit::RowLength) {
            m_rowCut = true;
            return;
        }
        m_rowLength += text.size();
    }
    cells.push_back(Cell{col, std::move(text), kind});
}

// An xf outside the table reads as General. A General or Text format gives the number as text. A
// Date or DateTime format gives the serial as date text in the workbook's date system, and any
// other kind gives it as a time.
void XlsSource::addNumber(qint64 row, int col, int xf, double value)
{
    using Kind = SheetReader::CellKind;
    const CellText::FormatKind format =
        xf >= 0 && size_t(xf) < m_xfKinds.size() ? m_xfKinds[size_t(xf)] : CellText::FormatKind::General;
    // NaN and infinity give no cell.
    if (!std::isfinite(value))
        return;
    if (format == CellText::FormatKind::General || format == CellText::FormatKind::Text) {
        addCell(row, col, CellText::number(value), Kind::Number);
        return;
    }
    const Kind kind = format == CellText::FormatKind::Date       ? Kind::Date
                      : format == CellText::FormatKind::DateTime ? Kind::DateTime
                                                                 : Kind::Time;
    addCell(row, col, CellText::serialText(value, format, m_date1904), kind);
}

bool XlsSource::nextRow(RawRow* row, bool wantInfo, QString* error)
{
    using Kind = SheetReader::CellKind;
    for (;;) {
        // Reading stops when the sheet ends or a cell of a later row has arrived, so at most two
        // rows of cells are held at once.
        while (!m_sheetDone && m_nextIndex < 0) {
            quint16 id = 0;
            QByteArrayView d;
            if (!nextRecord(&id, &d)) {
                // The rows read so far, then the message.
                m_sheetDone = true;
                m_failure = SheetMessage::damaged(QStringLiteral("工作表不完整"));
                break;
            }
            if (id == Bof) {
                ++m_depth; // a chart or other substream inside the sheet
                continue;
            }
            if (id == Eof) {
                if (m_depth == 0)
                    m_sheetDone = true;
                else
                    --m_depth;
                continue;
            }
            // Records inside an embedded substream are skipped.
            if (m_depth > 0)
                continue;
            // Cell records begin with the row, column and XF index. Other records read these too
            // and ignore them, and a short record gives zeros.
            const qint64 r = u16(d, 0);
            const int c = u16(d, 2);
            const int xf = u16(d, 4);
            // A formula's text comes in the STRING record after it; any other cell in between means none does.
            if (id == Number || id == Rk || id == MulRk || id == LabelSst || id == Label || id == RString ||
                id == BoolErr || id == Formula || id == Blank || id == MulBlank)
                m_formulaRow = -1;
            switch (id) {
            case Number:
                // The value is an eight-byte double at offset 6.
                if (d.size() >= 14) {
                    double v = 0;
                    const quint64 bits = qFromLittleEndian<quint64>(d.data() + 6);
                    std::memcpy(&v, &bits, sizeof v);
                    addNumber(r, c, xf, v);
                }
                break;
            case Rk:
                if (d.size() >= 10)
                    addNumber(r, c, xf, rkValue(u32(d, 6)));
                break;
            case MulRk:
                // Six-byte entries (an XF, then an RK) run from offset 4 up to the last two bytes,
                // which hold the last column. Example: an 18-byte record has entries at 4 and 10,
                // for columns c and c+1.
                for (qsizetype at = 4, col = c; at + 6 <= d.size() - 2; at += 6, ++col)
                    addNumber(r, int(col), u16(d, at), rkValue(u32(d, at + 2)));
                break;
            case LabelSst: {
                const quint32 index = u32(d, 6);
                // A missing string index is warned of and the cell left out.
                if (d.size() >= 10 && index < m_stringEnds.size()) {
                    const qsizetype begin = index > 0 ? qsizetype(m_stringEnds[index - 1]) : 0;
                    addCell(r, c, m_stringText.mid(begin, qsizetype(m_stringEnds[index]) - begin), Kind::Text);
                } else if (d.size() >= 10) {
                    warn(SheetMessage::damaged(
                        QStringLiteral("第 %1 行的共享字符串编号 %2 不存在").arg(r + 1).arg(index)));
                }
                break;
            }
            case Label:
            case RString:
                if (m_biff8) {
                    Pieces p;
                    p.add(d.sliced(qMin<qsizetype>(6, d.size())));
                    QString text;
                    bool cut = false;
                    // Keeping one character past the limit lets addCell() see the text as too long
                    // and warn of the cut.
                    p.string(false, SheetLimit::CellLength + 1, &text, &cut);
                    addCell(r, c, text, Kind::Text);
                } else if (d.size() >= 8) {
                    // In BIFF5 the length is 16 bits at offset 6 and the bytes start at 8.
                    addCell(r, c, byteString(d.sliced(8, qMin<qsizetype>(u16(d, 6), d.size() - 8))), Kind::Text);
                }
                break;
            case BoolErr:
                if (d.size() >= 8) {
                    // When byte 7 is set, byte 6 is an error code; otherwise byte 6 is the
                    // boolean.
                    if (d[7])
                        addCell(r, c, errorText(quint8(d[6])), Kind::Error);
                    else
                        addCell(r, c, d[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), Kind::Boolean);
                }
                break;
            case Formula:
                // The result the formula was saved with.
                if (d.size() >= 14) {
                    // Bytes 12 and 13 at 0xFFFF mark a result that is not a number; byte 6 then
                    // gives its type (0 text, 1 boolean, 2 error), and any other type gives no
                    // cell.
                    if (u16(d, 12) != 0xFFFF) {
                        double v = 0;
                        const quint64 bits = qFromLittleEndian<quint64>(d.data() + 6);
                        std::memcpy(&v, &bits, sizeof v);
                        addNumber(r, c, xf, v);
                    } else if (d[6] == 0) { // text, in the STRING record that follows
                        m_formulaRow = r;
                        m_formulaCol = c;
                    } else if (d[6] == 1) {
                        addCell(r, c, d[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), Kind::Boolean);
                    } else if (d[6] == 2) {
                        addCell(r, c, errorText(quint8(d[8])), Kind::Error);
                    }
                }
                break;
            case StringResult:
                if (m_formulaRow >= 0) {
                    QString text;
                    if (m_biff8) {
                        Pieces p;
                        p.add(d);
                        // A long text goes on in CONTINUE records.
                        qsizetype at = m_pos;
                        const QByteArrayView s(m_stream);
                        // Looks at the following CONTINUE records without moving m_pos.
                        // nextRecord() later reads them as records of no known id and ignores
                        // them.
                        while (at + 4 <= s.size() && u16(s, at) == Continue && at + 4 + u16(s, at + 2) <= s.size()) {
                            p.add(s.sliced(at + 4, u16(s, at + 2)));
                            at += 4 + u16(s, at + 2);
                        }
                        bool cut = false;
                        p.string(false, SheetLimit::CellLength + 1, &text, &cut);
                    } else if (d.size() >= 2) {
                        // In BIFF5 the result is a 16-bit length, then the bytes.
                        text = byteString(d.sliced(2, qMin<qsizetype>(u16(d, 0), d.size() - 2)));
                    }
                    // The text goes to the formula's cell, which may be a row ahead of the current
                    // one.
                    addCell(m_formulaRow, m_formulaCol, text, Kind::Text);
                    m_formulaRow = -1;
                }
                break;
            default:
                break;
            }
        }
        // A current row with no cells and no next row is the end. The failure message, if any, is
        // given once and cleared, so a later call reports a plain end.
        if (m_rowCells.empty()) {
            if (m_nextIndex < 0) {
                if (!m_failure.isEmpty())
                    *error = m_failure;
                m_failure.clear();
                return false;
            }
            // Only empty texts in the row gathered: go on with the next.
            m_rowCells.swap(m_nextCells);
            m_rowIndex = m_nextIndex;
            m_nextIndex = -1;
            m_rowLength = 0;
            continue;
        }
        break;
    }
    row->index = m_rowIndex;
    row->cells.clear();
    row->info.clear();
    // Each cell goes to its column, with the gaps left empty, and a later cell in the same column
    // replaces an earlier one. textFormat is always false here.
    for (Cell& cell : m_rowCells) {
        if (cell.col >= row->cells.size()) {
            row->cells.resize(cell.col + 1);
            if (wantInfo)
                row->info.resize(cell.col + 1);
        }
        row->cells[cell.col] = std::move(cell.text);
        if (wantInfo)
            row->info[cell.col] = {cell.kind, false};
    }
    if (m_rowCut)
        warn(SheetMessage::rowCut(m_rowIndex + 1));
    // Clearing before the swap leaves m_nextCells empty.
    m_rowCells.clear();
    // The held next row becomes current, and its text length is summed now, since addCell()
    // counted only the current row.
    m_rowCells.swap(m_nextCells);
    m_rowIndex = m_nextIndex;
    m_nextIndex = -1;
    m_rowLength = 0;
    m_rowCut = false;
    for (const Cell& cell : m_rowCells)
        m_rowLength += cell.text.size();
    return true;
}
