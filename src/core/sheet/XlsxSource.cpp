/*
 * Reads the first worksheet of an .xlsx zip package as the texts and kinds of each row's cells.
 * open follows a fixed order: the root relationships lead to the workbook part, and the workbook
 * and its relationships give the first worksheet and the styles and shared-strings parts. Styles
 * and shared strings are read whole before the sheet entry is opened, because one QuaZipFile
 * serves every entry and openEntry closes the previous one. The sheet is scanned up to sheetData
 * on the caller's thread. A worker thread then queues the rows as RowBatch buffers under
 * m_rowMutex, and nextRow turns them into texts with finishCell.
 */
#include "core/sheet/XlsxSource.h"

#include "core/sheet/ReadAhead.h"
#include "core/sheet/XmlScanner.h"

#include <QDir>
#include <QXmlStreamReader>

#include <cstring>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// The small parts (relationships, workbook, styles) are read whole; none of them is this large in a real
// workbook.
constexpr qint64 SmallPartLimit = 64 * 1024 * 1024;
// Caps the zip entries, the relationships kept from one part, and the sheets listed in the
// workbook.
constexpr int MaxEntries = 100000;
// Column and row bounds for positions: declared dimensions are clipped to them, and a cell or row
// at or past them fails the sheet in scanRows.
constexpr int MaxColumns = 16384;
constexpr qint64 MaxRows = 1048576;

// A relationship target as a package entry name: absolute, or relative to the folder of the part that
// names it (the folder above the relationships' own "_rels/").
QString resolveTarget(const QString& relsPart, const QString& target)
{
    // A leading slash means the package root, and zip entry names have none, so "/xl/styles.xml"
    // becomes "xl/styles.xml".
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    // The part's folder is what comes before "_rels/": "xl/_rels/workbook.xml.rels" with target
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". With no "_rels/", rels is -1 and
    // qMax makes the prefix empty. cleanPath folds any "../" in the target.
    const qsizetype rels = relsPart.lastIndexOf(QLatin1String("_rels/"));
    return QDir::cleanPath(relsPart.left(qMax<qsizetype>(rels, 0)) + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A part at the root has slash -1, so
// left(0) is empty and the result is "_rels/name.rels".
QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Matches the last segment of a relationship type URI. The slash keeps ".../chartsheet" from
// matching "worksheet".
bool typeIs(const QString& type, QLatin1StringView suffix)
{
    return type.endsWith(QLatin1Char('/') + suffix);
}

// Column index (from 0) of a cell reference such as "AB12"; -1 when it has no letters.
int columnOf(QByteArrayView ref)
{
    // Letters count base 26 with no zero digit: "A" is 1, "Z" is 26, "AB" is 1*26+2 = 28, and 27
    // is returned. Past MaxColumns the loop returns MaxColumns at once, so a long run of letters
    // cannot overflow. Callers treat that value as out of range.
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        if (col > MaxColumns)
            return MaxColumns;
    }
    // i is 0 only when the first character is not a letter, as in "12" or an empty reference.
    return i == 0 ? -1 : col - 1;
}

// Skips the column letters and parses the rest: "AB12" gives 12. With no digits the slice is empty
// and the parse fails, giving 0, which callers treat as unknown.
qint64 rowOf(QByteArrayView ref)
{
    qsizetype i = 0;
    while (i < ref.size() && !(ref[i] >= '0' && ref[i] <= '9'))
        ++i;
    bool ok = false;
    const qint64 r = ref.sliced(i).toLongLong(&ok);
    return ok ? r : 0;
}

// Strict unsigned decimal: an empty value, a sign, a space or more than 12 digits sets ok to
// false. Twelve digits stay below 10^12, so v cannot overflow.
qint64 toIndex(QByteArrayView digits, bool* ok)
{
    qint64 v = 0;
    if (digits.isEmpty() || digits.size() > 12) {
        *ok = false;
        return 0;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - '0');
    }
    *ok = true;
    return v;
}

// Spreadsheet text from UTF-8, with the _xHHHH_ escapes undone (looked for on the bytes: most text has none).
QString stringText(QByteArrayView utf8)
{
    // Searches the raw bytes for "_x" with memchr before decoding, so only text that may hold an
    // escape such as "_x000D_" goes through unescapeXmlString.
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    bool escaped = false;
    while (p < end) {
        const char* u = static_cast<const char*>(std::memchr(p, '_', size_t(end - p)));
        if (!u)
            break;
        if (u + 1 < end && u[1] == 'x') {
            escaped = true;
            break;
        }
        p = u + 1;
    }
    const QString text = QString::fromUtf8(utf8);
    return escaped ? CellText::unescapeXmlString(text) : text;
}

// Follows the nesting of a small part's elements: false once it goes deeper than the limit.
bool withinDepth(QXmlStreamReader::TokenType t, int* depth)
{
    // The counter rises on each start tag and falls on each end tag, so it holds the current
    // nesting. The limit is checked as an element is entered.
    if (t == QXmlStreamReader::StartElement)
        return ++*depth <= XlsxSource::MaxDepth;
    if (t == QXmlStreamReader::EndElement)
        --*depth;
    return true;
}

QString tooDeep(const QString& part)
{
    // The message names the part and the limit, wrapped as a damaged-file message.
    return SheetMessage::damaged(QStringLiteral("%1 的元素嵌套超过 %2 层").arg(part).arg(XlsxSource::MaxDepth));
}

// Cuts a text at the cell limit (never between the halves of a surrogate pair); true when it was longer.
bool cutToCell(QString* text)
{
    // When the cut leaves a high surrogate as the last unit, that unit is dropped too, so the
    // result then holds CellLength - 1 units and never half of a pair.
    if (text->size() <= SheetLimit::CellLength)
        return false;
    text->truncate(SheetLimit::CellLength);
    if (text->back().isHighSurrogate())
        text->chop(1);
    return true;
}

// "2009-03-25T10:11:12.5Z" gives date "2009-03-25" and mid(11, 8) "10:11:12", so a DateTime of
// "2009-03-25 10:11:12". Fractions and zone are dropped. A bare date, or a time of exactly
// midnight, gives a Date.
QString isoDateTimeText(QByteArrayView v, SheetReader::CellKind* kind)
{
    // "2009-03-25T10:11:12(.sss)(Z)": a date, with its time when it has one.
    const QString s = QString::fromLatin1(v.trimmed());
    const QString date = s.left(10);
    QString time = s.mid(11, 8);
    if (s.size() <= 10 || time.isEmpty() || time == QLatin1String("00:00:00")) {
        *kind = SheetReader::CellKind::Date;
        return date;
    }
    *kind = SheetReader::CellKind::DateTime;
    return date + QLatin1Char(' ') + time;
}

} // namespace

XlsxSource::XlsxSource() = default;

// The worker thread reads through m_scanner, which reads through m_readAhead and m_file. So the
// thread is stopped first, then the readers are released, and only then are the entry and the zip
// closed.
XlsxSource::~XlsxSource()
{
    stopRowScan();
    m_readAhead.reset();
    m_scanner.reset();
    if (m_file && m_file->isOpen())
        m_file->close();
    m_file.reset();
    if (m_zip)
        m_zip->close();
}

QString XlsxSource::damaged(const QString& detail) const
{
    return SheetMessage::damaged(detail);
}

// m_limit caps how many bytes readEntryChunk may inflate from any one entry. readWholeEntry may
// lower it for a single entry.
bool XlsxSource::openPackage(const QString& path, QString* error)
{
    m_zip = std::make_unique<QuaZip>(path);
    if (!m_zip->open(QuaZip::mdUnzip)) {
        *error = damaged(QStringLiteral("不是完整的 zip 文件包"));
        return false;
    }
    if (m_zip->getEntriesCount() > MaxEntries) {
        *error = damaged(QStringLiteral("文件包条目过多"));
        return false;
    }
    m_file = std::make_unique<QuaZipFile>(m_zip.get());
    m_limit = SheetReader::inflateLimit();
    return true;
}

// Besides the test, this moves the zip's current entry. openEntry sets it again before reading, so
// calls in between do no harm.
bool XlsxSource::hasEntry(const QString& name)
{
    return m_zip->setCurrentFile(name, QuaZip::csInsensitive);
}

// The read-ahead is dropped before the file is closed, because it pulls from m_file through
// readEntryChunk.
bool XlsxSource::openEntry(const QString& name, QString* error)
{
    m_readAhead.reset();
    if (m_file->isOpen())
        m_file->close();
    if (!m_zip->setCurrentFile(name, QuaZip::csInsensitive)) {
        *error = damaged(QStringLiteral("缺少 %1").arg(name));
        return false;
    }
    QuaZipFileInfo64 info;
    // An encrypted entry gets the encrypted-file message rather than a damaged one. If its info
    // cannot be read, the open below decides.
    if (m_zip->getCurrentFileInfo(&info) && info.isEncrypted()) {
        *error = SheetMessage::encrypted();
        return false;
    }
    if (!m_file->open(QIODevice::ReadOnly)) {
        *error = damaged(QStringLiteral("%1 不能解压").arg(name));
        return false;
    }
    // The inflate count and the stream error belong to one entry, so both start over with each
    // open.
    m_inflated = 0;
    m_streamError.clear();
    return true;
}

// Must follow openEntry: every read through the ReadAhead becomes a readEntryChunk call on the
// current entry.
void XlsxSource::startReadAhead()
{
    m_readAhead = std::make_unique<ReadAhead>([this](char* data, qint64 max) { return readEntryChunk(data, max); });
}

// The read-ahead is dropped before the message is returned, so the entry is not read past the
// failure. An empty result means the stream itself was sound and the fault lies in the XML.
QString XlsxSource::streamError()
{
    m_readAhead.reset();
    return m_streamError;
}

// Returns the number of bytes read, 0 at a sound end, or -1 with m_streamError set. After the end
// the file is closed, so later calls return 0.
qint64 XlsxSource::readEntryChunk(char* data, qint64 max)
{
    if (!m_file->isOpen())
        return 0;
    const qint64 n = m_file->read(data, max);
    if (n > 0) {
        m_inflated += n;
        if (m_inflated > m_limit) {
            m_streamError = SheetMessage::tooLarge();
            return -1;
        }
        return n;
    }
    // The end of the entry: a wrong checksum shows only now.
    const int readError = m_file->getZipError();
    m_file->close();
    if (readError != UNZ_OK || m_file->getZipError() != UNZ_OK) {
        m_streamError = damaged(QStringLiteral("数据校验错误"));
        return -1;
    }
    return 0;
}

bool XlsxSource::readWholeEntry(const QString& name, qint64 limit, QByteArray* out, QString* error)
{
    if (!openEntry(name, error))
        return false;
    const qint64 saved = m_limit;
    // The lower of the two limits applies to this entry only. The saved limit comes back on
    // success and on failure alike.
    m_limit = qMin(limit, saved);
    out->clear();
    char buf[65536];
    qint64 n = 0;
    while ((n = readEntryChunk(buf, sizeof buf)) > 0)
        out->append(buf, qsizetype(n));
    m_limit = saved;
    if (n < 0) {
        *error = m_streamError;
        return false;
    }
    return true;
}

bool XlsxSource::readRelationships(const QString& partName, QHash<QString, Relationship>* rels, QString* error)
{
    QByteArray data;
    if (!readWholeEntry(partName, SmallPartLimit, &data, error))
        return false;
    QXmlStreamReader xml(data);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (!withinDepth(t, &depth)) {
            *error = tooDeep(partName);
            return false;
        }
        if (t != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        if (rels->size() >= MaxEntries) {
            *error = damaged(QStringLiteral("%1: 关系条目超过 %2 个").arg(partName).arg(MaxEntries));
            return false;
        }
        const QXmlStreamAttributes a = xml.attributes();
        // External targets are addresses outside the package, not entries, so they are skipped.
        // They do not count toward MaxEntries.
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        // A repeated Id overwrites the earlier one, so the last one in the part wins.
        rels->insert(a.value(QLatin1String("Id")).toString(),
                     {a.value(QLatin1String("Type")).toString(),
                      resolveTarget(partName, a.value(QLatin1String("Target")).toString())});
    }
    if (xml.hasError()) {
        *error = damaged(QStringLiteral("%1: %2").arg(partName, xml.errorString()));
        return false;
    }
    return true;
}

bool XlsxSource::readWorkbook(QString* sheetRelId, QString* error)
{
    QByteArray data;
    if (!readWholeEntry(m_workbookPart, SmallPartLimit, &data, error))
        return false;
    QXmlStreamReader xml(data);
    struct SheetEntry
    {
        QString name;
        QString relId;
    };
    QList<SheetEntry> sheets;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (!withinDepth(t, &depth)) {
            *error = tooDeep(m_workbookPart);
            return false;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = xml.attributes().value(QLatin1String("date1904"));
            // Only "1" or "true" turns on the 1904 date system. Any other value, or none, means
            // the 1900 system.
            m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            SheetEntry e;
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                // The unqualified "name" is the sheet's name, and a namespaced "id" (r:id) is its
                // relationship.
                if (a.name() == QLatin1String("name") && a.namespaceUri().isEmpty())
                    e.name = a.value().toString();
                else if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    e.relId = a.value().toString();
            }
            // Sheets are kept in workbook order and matched only after the relationships are read,
            // because those come from a separate part.
            if (sheets.size() >= MaxEntries) {
                *error = damaged(QStringLiteral("%1: 工作表超过 %2 个").arg(m_workbookPart).arg(MaxEntries));
                return false;
            }
            sheets.append(e);
        }
    }
    if (xml.hasError()) {
        *error = damaged(QStringLiteral("%1: %2").arg(m_workbookPart, xml.errorString()));
        return false;
    }
    QHash<QString, Relationship> rels;
    if (!readRelationships(relsPartOf(m_workbookPart), &rels, error))
        return false;
    for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
        if (typeIs(it->type, QLatin1StringView("styles")))
            m_stylesPart = it->target;
        else if (typeIs(it->type, QLatin1StringView("sharedStrings")))
            m_stringsPart = it->target;
    }
    // The first sheet in the workbook's order that is a worksheet (not a chart sheet).
    for (const SheetEntry& e : sheets) {
        // A sheet whose relationship is missing or is not a worksheet, such as a chart sheet, is
        // passed over.
        const auto rel = rels.constFind(e.relId);
        if (rel != rels.cend() && typeIs(rel->type, QLatin1StringView("worksheet"))) {
            m_sheetName = e.name;
            m_sheetPart = rel->target;
            *sheetRelId = e.relId;
            return true;
        }
    }
    *error = QStringLiteral("文件中没有工作表");
    return false;
}

bool XlsxSource::locateParts(QString* error)
{
    m_workbookPart.clear();
    if (hasEntry(QStringLiteral("_rels/.rels"))) {
        QHash<QString, Relationship> rels;
        if (!readRelationships(QStringLiteral("_rels/.rels"), &rels, error))
            return false;
        // The last officeDocument relationship wins if there are several.
        for (const Relationship& r : std::as_const(rels)) {
            if (typeIs(r.type, QLatin1StringView("officeDocument")))
                m_workbookPart = r.target;
        }
    }
    // Falls back to the usual workbook location when the root relationships are absent or name no
    // workbook.
    if (m_workbookPart.isEmpty() && hasEntry(QStringLiteral("xl/workbook.xml")))
        m_workbookPart = QStringLiteral("xl/workbook.xml");
    if (m_workbookPart.isEmpty()) {
        // A package with content.xml and mimetype but no workbook is reported as an OpenDocument
        // spreadsheet.
        if (hasEntry(QStringLiteral("content.xml")) && hasEntry(QStringLiteral("mimetype")))
            *error = QStringLiteral("这是 OpenDocument 文件(.ods),请在电子表格程序中另存为 .xlsx 后再读取");
        else
            *error = SheetMessage::foreign();
        return false;
    }
    if (m_workbookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) {
        *error = QStringLiteral("不能读取二进制工作簿(.xlsb),请在电子表格程序中另存为 .xlsx 后再读取");
        return false;
    }
    // A workbook part outside "xl/" is accepted when xl/workbook.xml exists or its name contains
    // "workbook". Otherwise the package is another kind of document.
    if (!m_workbookPart.startsWith(QLatin1String("xl/"), Qt::CaseInsensitive) &&
        !hasEntry(QStringLiteral("xl/workbook.xml")) && !m_workbookPart.contains(QLatin1String("workbook"))) {
        *error = SheetMessage::foreign(); // a word-processing or presentation document
        return false;
    }
    QString relId;
    return readWorkbook(&relId, error);
}

bool XlsxSource::readStyles(QString* error)
{
    // Without styles every cell reads as General.
    if (m_stylesPart.isEmpty() || !hasEntry(m_stylesPart))
        return true;
    QByteArray data;
    if (!readWholeEntry(m_stylesPart, SmallPartLimit, &data, error))
        return false;
    QHash<int, QString> customFormats;
    QList<int> xfFormats;
    QXmlStreamReader xml(data);
    // path holds the open ancestors: at size 2, numFmt sits in styleSheet/numFmts and xf in
    // styleSheet/cellXfs, so the xf lists elsewhere are not counted.
    QStringList path;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (!withinDepth(t, &depth)) {
            *error = tooDeep(m_stylesPart);
            return false;
        }
        if (t == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            const QString parent = path.isEmpty() ? QString() : path.last();
            // Formats beyond what a sheet can use are left out: their cells read as General.
            if (name == QLatin1String("numFmt") && parent == QLatin1String("numFmts") && path.size() == 2 &&
                customFormats.size() < MaxCellFormats) {
                customFormats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                     xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("xf") && parent == QLatin1String("cellXfs") && path.size() == 2 &&
                       xfFormats.size() < MaxCellFormats) {
                // The position in xfFormats is the cell's "s" attribute, so the n-th xf gives
                // style n.
                xfFormats.append(xml.attributes().value(QLatin1String("numFmtId")).toInt());
            }
            path.append(name);
        } else if (t == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    if (xml.hasError()) {
        *error = damaged(QStringLiteral("%1: %2").arg(m_stylesPart, xml.errorString()));
        return false;
    }
    m_xfKinds.reserve(xfFormats.size());
    m_xfText.reserve(xfFormats.size());
    for (int id : std::as_const(xfFormats)) {
        const auto custom = customFormats.constFind(id);
        // A custom code with the same id overrides the built-in format. m_xfText marks
        // text-formatted (@) styles, whose empty cells are still reported.
        const CellText::FormatKind kind =
            custom != customFormats.cend() ? CellText::formatKind(*custom) : CellText::builtinFormatKind(id);
        m_xfKinds.append(kind);
        m_xfText.append(kind == CellText::FormatKind::Text);
    }
    return true;
}

bool XlsxSource::readSharedStrings(QString* error)
{
    if (m_stringsPart.isEmpty() || !hasEntry(m_stringsPart))
        return true;
    // No sheet can use more strings than it has cells, and a cell takes at least 16 bytes of some part.
    qint64 otherBytes = 0;
    for (const QuaZipFileInfo64& info : m_zip->getFileInfoList64()) {
        if (info.name.compare(m_stringsPart, Qt::CaseInsensitive) != 0)
            otherBytes += qMax<qint64>(0, qint64(info.uncompressedSize));
    }
    // Each string needs a cell, and each cell takes at least 16 bytes elsewhere. For example,
    // 8,388,608 bytes in the other parts allow 524,288 strings, bounded to
    // 65536..MaxSharedStrings.
    const qint64 maxStrings = qBound<qint64>(65536, otherBytes / 16, MaxSharedStrings);
    if (!openEntry(m_stringsPart, error))
        return false;
    startReadAhead();
    // A local scanner on the same read-ahead. The sheet's scanner is made only after this part is
    // done.
    XmlScanner xml([this](char* data, qint64 max) { return m_readAhead->read(data, max); });
    QByteArray current;
    bool cut = false;
    bool inItem = false;
    bool inText = false;
    int phonetic = 0; // inside <rPh>: a reading aid, not part of the text
    for (;;) {
        const XmlScanner::Token t = xml.next();
        if (t == XmlScanner::EndDocument)
            break;
        if (t == XmlScanner::Invalid) {
            const QString streamFault = streamError();
            *error =
                streamFault.isEmpty() ? damaged(m_stringsPart + QStringLiteral(": ") + xml.errorString()) : streamFault;
            return false;
        }
        const QByteArrayView name = xml.name();
        if (t == XmlScanner::StartElement) {
            // An si may hold several t runs, and they are joined into current until the si closes.
            if (name == "si") {
                inItem = true;
                cut = false;
                current.resize(0);
            } else if (name == "rPh") {
                ++phonetic;
            } else if (name == "t" && inItem && phonetic == 0) {
                inText = true;
            } else if (name == "sst" && m_stringEnds.empty()) {
                bool ok = false;
                const qint64 count = xml.attribute("uniqueCount").toLongLong(&ok);
                // uniqueCount only sizes the reservation, capped at 2^20. The real count is
                // checked against maxStrings as each si ends.
                if (ok && count > 0)
                    m_stringEnds.reserve(size_t(qMin<qint64>(count, qMin<qint64>(maxStrings, 1 << 20))));
            }
        } else if (t == XmlScanner::EndElement) {
            if (name == "si") {
                QString text = stringText(current);
                // The index of a string cut here, at decoding or while gathering, is kept so that
                // each cell using it warns.
                if (cutToCell(&text) || cut)
                    m_cutStrings.insert(qint64(m_stringEnds.size()));
                if (qint64(m_stringEnds.size()) >= maxStrings) {
                    // Called only to drop the read-ahead. The error raised here takes the place of
                    // any stream message.
                    streamError();
                    *error = damaged(QStringLiteral("%1: 共享字符串超过 %2 个,多于工作表能用到的")
                                         .arg(m_stringsPart)
                                         .arg(maxStrings));
                    return false;
                }
                // The total is kept within MaxSharedText, which also keeps each end offset within
                // quint32.
                if (m_stringText.size() + text.size() > MaxSharedText) {
                    streamError();
                    *error =
                        damaged(QStringLiteral("%1: 共享字符串共超过 %2 个字符").arg(m_stringsPart).arg(MaxSharedText));
                    return false;
                }
                m_stringText += text;
                // Strings are stored one after another with their end offsets: "ab", "", "cde"
                // give "abcde" and ends 2, 2, 5.
                m_stringEnds.push_back(quint32(m_stringText.size()));
                inItem = false;
            } else if (name == "rPh") {
                phonetic = qMax(0, phonetic - 1);
            } else if (name == "t") {
                inText = false;
            }
        } else if (inText) {
            // A string split into many runs or CDATA sections is kept to what one cell can hold.
            const QByteArrayView text = xml.text();
            // room may be negative once current is full, and qBound then appends nothing.
            const qsizetype room = CellBytes - current.size();
            if (text.size() > room)
                cut = true;
            current.append(text.first(qBound<qsizetype>(0, room, text.size())));
        }
    }
    return true;
}

bool XlsxSource::open(const QString& path, QString* error)
{
    // Each step needs the one before: parts are located from the package, and styles and strings
    // are read before the sheet entry replaces theirs.
    if (!openPackage(path, error) || !locateParts(error) || !readStyles(error) || !readSharedStrings(error))
        return false;
    if (!openEntry(m_sheetPart, error))
        return false;
    startReadAhead();
    m_scanner = std::make_unique<XmlScanner>([this](char* data, qint64 max) { return m_readAhead->read(data, max); });
    if (!scanToSheetData(error))
        return false;
    // From here only the worker uses m_scanner. A sheet with no sheetData starts no thread, and
    // nextRow then reports no rows.
    if (!m_sheetDone)
        m_rowThread = std::thread([this] { scanRows(); });
    return true;
}

bool XlsxSource::scanToSheetData(QString* error)
{
    XmlScanner& xml = *m_scanner;
    for (;;) {
        const XmlScanner::Token t = xml.next();
        if (t == XmlScanner::StartElement) {
            if (xml.nameIs("sheetData"))
                return true;
            // "A1:D20" gives "D20", so 4 columns and 20 rows. A single reference such as "B7" is
            // read as the last cell. No letters leave the column count at 0, and no row number
            // leaves the row count at -1, meaning unknown.
            if (xml.nameIs("dimension")) {
                const QByteArrayView ref = xml.attribute("ref");
                const qsizetype colon = ref.indexOf(':');
                const QByteArrayView last = colon < 0 ? ref : ref.sliced(colon + 1);
                const int col = columnOf(last);
                m_declaredColumns = col >= 0 ? qMin(col + 1, MaxColumns) : 0;
                const qint64 r = rowOf(last);
                m_declaredRows = r > 0 ? qMin(r, MaxRows) : -1;
            }
        } else if (t == XmlScanner::EndDocument) {
            m_sheetDone = true; // a sheet without data: no rows
            return true;
        } else if (t == XmlScanner::Invalid) {
            m_sheetDone = true;
            const QString streamFault = streamError();
            *error = streamFault.isEmpty() ? damaged(xml.errorString()) : streamFault;
            return false;
        }
    }
}

void XlsxSource::stopRowScan()
{
    // With no thread there is nothing to stop, as for a sheet without data.
    if (!m_rowThread.joinable())
        return;
    {
        // The flag is set under the lock so a worker waiting in pushBatch cannot miss it, then
        // notify wakes it and join waits for it to finish.
        std::lock_guard lock(m_rowMutex);
        m_rowStop = true;
    }
    m_rowChanged.notify_all();
    m_rowThread.join();
}

bool XlsxSource::pushBatch(RowBatch&& batch)
{
    std::unique_lock lock(m_rowMutex);
    // Blocks the worker while MaxBatches batches wait, so it runs at most that far ahead of
    // nextRow. It returns false once stopped, and the worker then quits.
    m_rowChanged.wait(lock, [this] { return m_rowStop || m_batches.size() < MaxBatches; });
    if (m_rowStop)
        return false;
    m_batches.push_back(std::move(batch));
    lock.unlock();
    m_rowChanged.notify_all();
    return true;
}

// The worker's side: scans the rows into batches of raw cell texts, which nextRow turns into cells on the
// caller's thread. Inflating, scanning and making the texts thus run side by side.
void XlsxSource::scanRows()
{
    // A batch holds all cell texts in bytes, cells as offset and length spans of bytes, and rows
    // as firstCell and cellCount spans of cells.
    XmlScanner& xml = *m_scanner;
    RowBatch batch;
    // The failing batch carries the rows gathered so far, so nextRow gives them before the error.
    auto fail = [&](const QString& message) {
        batch.error = message;
        batch.end = true;
        pushBatch(std::move(batch));
    };
    bool inRow = false;
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool inText = false;
    int phonetic = 0;
    qint64 rowIndex = -1;
    int col = -1;
    RawCell cell;
    // A cell's text goes straight into the batch: its value, or its inline string's runs for an inline cell.
    bool inlineCell = false;
    bool dropCell = false;  // a cell beyond the column limit
    qsizetype rowStart = 0; // where the row's texts begin in the batch
    batch.bytes.reserve(BatchBytes);
    batch.cells.reserve(RowsPerBatch * 8);
    // Keeps what a cell and its row can hold; the rest is marked as cut.
    auto keep = [&](QByteArrayView text) {
        if (dropCell)
            return;
        // cellRoom and rowRoom are what remain of CellBytes for this cell and of RowBytes for this
        // row. Only the smaller one binds: the row is marked when its room runs out first,
        // otherwise the cell is marked. Nothing is appended once either room is used up.
        const qsizetype cellRoom = CellBytes - (batch.bytes.size() - cell.offset);
        const qsizetype rowRoom = RowBytes - (batch.bytes.size() - rowStart);
        if (text.size() > rowRoom && rowRoom < cellRoom)
            batch.rows.back().rowCut = true;
        else if (text.size() > cellRoom)
            cell.cut = true;
        batch.bytes.append(text.first(qBound<qsizetype>(0, qMin(cellRoom, rowRoom), text.size())));
    };
    auto endRow = [&]() -> bool {
        batch.rows.back().cellCount = int(batch.cells.size()) - batch.rows.back().firstCell;
        // A batch is handed over after RowsPerBatch rows or MaxBatchBytes bytes. Otherwise the
        // next row goes into the same batch.
        if (batch.rows.size() < RowsPerBatch && batch.bytes.size() < MaxBatchBytes)
            return true;
        const bool ok = pushBatch(std::move(batch));
        batch = RowBatch();
        batch.bytes.reserve(BatchBytes);
        batch.cells.reserve(RowsPerBatch * 8);
        return ok;
    };
    for (;;) {
        const XmlScanner::Token t = xml.next();
        if (t == XmlScanner::Characters) {
            // A plain cell keeps the text of its v, and an inline cell keeps that of its t runs,
            // so any v of an inline cell is ignored.
            if ((inValue && !inlineCell) || (inText && inlineCell))
                keep(xml.text());
            continue;
        }
        if (t == XmlScanner::StartElement) {
            if (inCell) {
                if (xml.nameIs("v")) {
                    // When readSimpleText succeeds the text is taken at once. Otherwise the
                    // Characters tokens that follow are gathered through inValue.
                    if (!xml.readSimpleText())
                        inValue = true;
                    else if (!inlineCell)
                        keep(xml.text());
                } else if (xml.nameIs("is")) {
                    inInline = true;
                } else if (xml.nameIs("rPh")) {
                    ++phonetic;
                } else if (xml.nameIs("t") && inInline && phonetic == 0) {
                    if (!xml.readSimpleText())
                        inText = true;
                    else if (inlineCell)
                        keep(xml.text());
                }
            } else if (inRow && xml.nameIs("c")) {
                inCell = true;
                cell.offset = batch.bytes.size();
                cell.cut = false;
                // The limit counts the cells kept in this row, not column positions. Later cells
                // are still scanned, so their tags stay balanced, but they are not stored.
                dropCell = int(batch.cells.size()) - batch.rows.back().firstCell >= SheetLimit::Columns;
                if (dropCell)
                    batch.rows.back().columnsCut = true;
                const int at = columnOf(xml.attribute("r"));
                // A cell without "r" follows the one before, and col is -1 at each row start, so
                // the first such cell is column 0. A position of MaxColumns, including columnOf's
                // capped value, fails the sheet.
                col = at >= 0 ? at : col + 1;
                if (col >= MaxColumns)
                    return fail(damaged(QStringLiteral("单元格位置超出范围")));
                const QByteArrayView type = xml.attribute("t");
                // A missing type, "n" or any unknown type reads as a number.
                cell.type = type.isEmpty() || type == "n" ? CellType::Number
                            : type == "s"                 ? CellType::Shared
                            : type == "inlineStr"         ? CellType::Inline
                            : type == "str"               ? CellType::Formula
                            : type == "b"                 ? CellType::Boolean
                            : type == "e"                 ? CellType::Error
                            : type == "d"                 ? CellType::Date
                                                          : CellType::Number;
                bool ok = false;
                const QByteArrayView style = xml.attribute("s");
                // A style that is not a plain decimal falls back to 0.
                cell.style = style.isEmpty() ? 0 : int(toIndex(style, &ok));
                if (!ok && !style.isEmpty())
                    cell.style = 0;
                cell.col = col;
                inlineCell = cell.type == CellType::Inline;
            } else if (xml.nameIs("row")) {
                inRow = true;
                bool ok = false;
                const qint64 r = toIndex(xml.attribute("r"), &ok);
                // "r" is 1-based. A missing or bad "r" follows the previous row, and rowIndex
                // starts at -1, so the first such row is 0.
                rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
                if (rowIndex >= MaxRows)
                    return fail(damaged(QStringLiteral("行号超出范围")));
                col = -1;
                rowStart = batch.bytes.size();
                // A new span starts with no cells and no cut flags. cellCount is set when the row
                // ends.
                batch.rows.push_back({rowIndex, int(batch.cells.size()), 0, false, false});
            }
            continue;
        }
        if (t == XmlScanner::EndElement) {
            if (inCell) {
                if (xml.nameIs("c")) {
                    // All cell state is cleared at the cell's end, so a v or t left open inside it
                    // does not carry over to the next cell.
                    inCell = inValue = inInline = inText = false;
                    phonetic = 0;
                    cell.length = batch.bytes.size() - cell.offset;
                    if (!dropCell)
                        batch.cells.push_back(cell);
                    dropCell = false;
                } else if (xml.nameIs("v")) {
                    inValue = false;
                } else if (xml.nameIs("t")) {
                    inText = false;
                } else if (xml.nameIs("rPh")) {
                    phonetic = qMax(0, phonetic - 1);
                } else if (xml.nameIs("is")) {
                    inInline = false;
                }
            } else if (inRow && xml.nameIs("row")) {
                inRow = false;
                if (!endRow())
                    return;
            } else if (xml.nameIs("sheetData")) {
                break;
            }
            continue;
        }
        if (t == XmlScanner::EndDocument) {
            // The open row's cell count is set here because endRow never runs for it.
            if (inRow) // a row the file does not close still counts
                batch.rows.back().cellCount = int(batch.cells.size()) - batch.rows.back().firstCell;
            break;
        }
        // Invalid: the rows so far, then the error
        if (inRow)
            batch.rows.pop_back();
        const QString streamFault = streamError();
        return fail(streamFault.isEmpty() ? damaged(xml.errorString()) : streamFault);
    }
    // The last batch may hold no rows. Its end flag tells nextRow that no more batches will come.
    batch.end = true;
    pushBatch(std::move(batch));
}

bool XlsxSource::finishCell(RawRow* row, bool wantInfo, const RawCell& cell, QByteArrayView bytes, QString* error)
{
    using Kind = SheetReader::CellKind;
    const int style = cell.style;
    // A style number outside cellXfs counts as not text-formatted, and below as General.
    const bool textFormat = style >= 0 && style < m_xfText.size() && m_xfText.at(style);
    Kind kind = Kind::Empty;
    QString text;
    const CellType type = cell.type;
    if (type == CellType::Shared) {
        bool ok = false;
        const qint64 index = toIndex(bytes.trimmed(), &ok);
        // An empty value makes an empty cell. A value that is not a decimal index, or is past the
        // last string, fails the sheet.
        if (!bytes.isEmpty()) {
            if (!ok || index >= qint64(m_stringEnds.size())) {
                *error = damaged(QStringLiteral("共享字符串编号 %1 不存在").arg(QString::fromLatin1(bytes)));
                return false;
            }
            // With ends 2, 2, 5, index 2 starts at 2 and takes 5 - 2 = 3 characters, giving "cde".
            // Index 0 starts at 0.
            const qsizetype begin = index > 0 ? qsizetype(m_stringEnds[size_t(index - 1)]) : 0;
            text = m_stringText.mid(begin, qsizetype(m_stringEnds[size_t(index)]) - begin);
            kind = Kind::Text;
            if (m_cutStrings.contains(index))
                warn(SheetMessage::cellCut(row->index + 1));
        }
    } else if (type == CellType::Inline || type == CellType::Formula) {
        text = stringText(bytes);
        kind = Kind::Text;
    } else if (type == CellType::Boolean) {
        if (!bytes.isEmpty()) {
            // "0" is FALSE, and any other value is TRUE.
            text = bytes.trimmed() == "0" ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
            kind = Kind::Boolean;
        }
    } else if (type == CellType::Error) {
        text = QString::fromUtf8(bytes);
        kind = Kind::Error;
    } else if (type == CellType::Date) {
        if (!bytes.isEmpty())
            text = isoDateTimeText(bytes, &kind);
    } else if (!bytes.isEmpty()) {
        const CellText::FormatKind format =
            style >= 0 && style < m_xfKinds.size() ? m_xfKinds.at(style) : CellText::FormatKind::General;
        double serial = 0;
        // General and text formats show the stored number. Any other format kind turns the value
        // into a serial shown in that format with the workbook's date system, and the kind is
        // Date, DateTime or else Time.
        if (format == CellText::FormatKind::General || format == CellText::FormatKind::Text) {
            text = CellText::numberFromStored(bytes);
            kind = Kind::Number;
        } else if (CellText::parseNumber(bytes, &serial)) {
            text = CellText::serialText(serial, format, m_date1904);
            kind = format == CellText::FormatKind::Date       ? Kind::Date
                   : format == CellText::FormatKind::DateTime ? Kind::DateTime
                                                              : Kind::Time;
        }
        // Covers a value that does not parse as a number and a serial that serialText leaves
        // empty.
        if (text.isEmpty()) { // not a number after all: keep what is written
            text = QString::fromUtf8(bytes);
            kind = Kind::Text;
        }
    }
    if (cutToCell(&text) || cell.cut)
        warn(SheetMessage::cellCut(row->index + 1));
    // An empty cell is skipped unless its style is text, so such a cell still reports its format
    // in info.
    if (text.isEmpty() && !textFormat)
        return true;
    const int col = cell.col;
    // cells grows to the highest column seen, so skipped columns become empty strings. info grows
    // with it only when it was asked for.
    if (col >= row->cells.size()) {
        row->cells.resize(col + 1);
        if (wantInfo)
            row->info.resize(col + 1);
    }
    if (wantInfo)
        row->info[col] = {text.isEmpty() ? Kind::Empty : kind, textFormat};
    row->cells[col] = std::move(text);
    return true;
}

bool XlsxSource::nextRow(RawRow* row, bool wantInfo, QString* error)
{
    for (;;) {
        // Rows come from the current batch until it is used up. Each row's cells are rebuilt from
        // its span of batch bytes.
        if (m_batchRow < qsizetype(m_batch.rows.size())) {
            const RawRowSpan& span = m_batch.rows[size_t(m_batchRow++)];
            row->index = span.index;
            row->cells.clear();
            row->info.clear();
            row->cells.reserve(m_declaredColumns);
            if (span.columnsCut)
                warn(SheetMessage::columnsCut(span.index + 1));
            if (span.rowCut)
                warn(SheetMessage::rowCut(span.index + 1));
            for (int i = span.firstCell; i < span.firstCell + span.cellCount; ++i) {
                const RawCell& cell = m_batch.cells[size_t(i)];
                if (!finishCell(row, wantInfo, cell, QByteArrayView(m_batch.bytes).sliced(cell.offset, cell.length),
                                error)) {
                    // After a cell error the batch is dropped and the sheet marked done, so later
                    // calls return false without an error.
                    m_sheetDone = true;
                    m_batch = RowBatch();
                    m_batchRow = 0;
                    return false;
                }
            }
            return true;
        }
        // Once the end batch is used up, any error it carries is given once and cleared, and the
        // following calls just return false.
        if (m_batch.end || m_sheetDone || !m_rowThread.joinable()) {
            if (!m_batch.error.isEmpty())
                *error = m_batch.error;
            m_batch.error.clear();
            m_sheetDone = true;
            return false;
        }
        {
            std::unique_lock lock(m_rowMutex);
            // The worker ends every run by pushing a batch with the end flag, so this wait always
            // ends.
            m_rowChanged.wait(lock, [this] { return !m_batches.empty(); });
            m_batch = std::move(m_batches.front());
            m_batches.pop_front();
        }
        // Wakes the worker if it was waiting for room in the queue.
        m_rowChanged.notify_all();
        m_batchRow = 0;
    }
}

qint64 XlsxSource::inflateFirstSheet(const QString& path, QString* error)
{
    // A separate source that never calls open, so no row thread starts. It inflates the first
    // worksheet's entry in full without parsing it, under the same inflate limit.
    XlsxSource source;
    if (!source.openPackage(path, error) || !source.locateParts(error) || !source.openEntry(source.m_sheetPart, error))
        return -1;
    QByteArray buf(256 * 1024, Qt::Uninitialized);
    qint64 n = 0;
    while ((n = source.readEntryChunk(buf.data(), buf.size())) > 0) {
    }
    if (n < 0) {
        *error = source.m_streamError;
        return -1;
    }
    // The number of inflated bytes, or -1 with the error set when the limit is passed or the entry
    // is damaged.
    return source.m_inflated;
}
