/*
 * Reads the first sheet of a file through a format-specific source chosen by its content, and
 * turns the source's stored rows into one row per sheet row. openSource() detects the format and
 * opens the source; unless in grid mode, it consumes the first row with any non-blank cell as the
 * headings. readRow() then hands out rows, padded to columnCount(), which only grows. A fetched
 * row waits in m_pending while empty rows stand in for rows the file leaves out. close() resets
 * all state, and readRow() gives nothing until an open succeeds.
 */
#include "core/sheet/SheetReader.h"

#include "core/sheet/CsvSource.h"
#include "core/sheet/SheetSource.h"
#include "core/sheet/XlsSource.h"
#include "core/sheet/XlsxSource.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

// Enough for a sheet of a million rows of ordinary width; a part inflating beyond it is refused.
std::atomic<qint64> g_inflateLimit{qint64(2) * 1024 * 1024 * 1024};

// Also true for an empty text, so a row of empty or whitespace-only cells is not taken as the
// heading row.
bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Index of the last cell that holds anything, -1 for an empty row.
int lastFilled(const QStringList& cells)
{
    // Scans from the end. Whitespace counts as filled here, unlike in isBlank().
    for (qsizetype i = cells.size() - 1; i >= 0; --i) {
        if (!cells.at(i).isEmpty())
            return int(i);
    }
    return -1;
}

// Takes a column index from 0 and gives a heading number from 1: column 0 gives F1, column 2 gives
// F3.
QString generatedHeading(int column)
{
    return QStringLiteral("F%1").arg(column + 1);
}

} // namespace

// Holds the row fetched from the source but not yet handed out; readRow() sets wantInfo from
// whether its caller asked for cell info.
struct SheetReader::Pending
{
    RawRow row;
    bool wantInfo = false;
};

SheetReader::SheetReader() : m_pending(std::make_unique<Pending>()) {}

SheetReader::~SheetReader() = default;

qint64 SheetReader::inflateLimit()
{
    return g_inflateLimit.load();
}

void SheetReader::setInflateLimit(qint64 bytes)
{
    g_inflateLimit.store(bytes);
}

qint64 SheetReader::inflateFirstSheet(const QString& path, QString* error)
{
    return XlsxSource::inflateFirstSheet(path, error);
}

SheetReader::Format SheetReader::detect(const QString& path, QString* error)
{
    // error may be null; messages then go to a local that is dropped.
    QString dummy;
    QString& why = error ? *error : dummy;
    QFile f(path);
    const QFileInfo fi(path);
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) {
        why = SheetMessage::cannotOpen(path);
        return Format::Unknown;
    }
    // An empty file gets its own message rather than the foreign one.
    if (f.size() == 0) {
        why = SheetMessage::empty();
        return Format::Unknown;
    }
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return Format::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Format::Xls;
    const QString suffix = fi.suffix().toLower();
    const bool text = suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
    if (!text && !XlsSource::oldFormat(head).isEmpty())
        return Format::Xls; // refused by name when opened
    if (text)
        return Format::Csv;
    // Starts with PK but not the full local header, so it is taken as a zip that is cut or
    // damaged.
    if (head.startsWith("PK"))
        why = SheetMessage::damaged(QStringLiteral("不是完整的 zip 文件包"));
    else if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls"))
        why = SheetMessage::damaged(QStringLiteral("文件开头不是电子表格格式"));
    else
        why = SheetMessage::foreign();
    return Format::Unknown;
}

bool SheetReader::open(const QString& path)
{
    return openSource(path, false);
}

bool SheetReader::openGrid(const QString& path)
{
    return openSource(path, true);
}

void SheetReader::close()
{
    m_source.reset();
    m_format = Format::Unknown;
    m_headings.clear();
    m_columns = 0;
    m_atEnd = true;
    m_hasPending = false;
    m_lastRow = -1;
    m_firstDataRow = 0;
}

QString SheetReader::sheetName() const
{
    return m_source ? m_source->sheetName() : QString();
}

// Example: 130 warnings met and 100 kept; the list gets a last line counting the other 30.
QStringList SheetReader::warnings() const
{
    if (!m_source)
        return {};
    QStringList out = m_source->warnings();
    if (m_source->warningCount() > out.size())
        out << QStringLiteral("另有 %1 处同类问题没有列出").arg(m_source->warningCount() - out.size());
    return out;
}

// Subtracts the rows up to and including the heading row: a file declaring 100 rows with its
// headings at row index 0 gives 99. In grid mode m_firstDataRow stays 0.
qint64 SheetReader::rowCountHint() const
{
    if (!m_source)
        return -1;
    const qint64 declared = m_source->declaredRows();
    if (declared < 0)
        return -1;
    return qMax<qint64>(0, declared - m_firstDataRow);
}

// Clears the pending row first, so a source that fills fewer cells leaves nothing of the previous
// row. On end or error, m_atEnd is set and m_error takes the source's message, which is empty at a
// plain end.
bool SheetReader::fetch()
{
    m_pending->row.cells.clear();
    m_pending->row.info.clear();
    QString error;
    if (m_source->nextRow(&m_pending->row, m_pending->wantInfo, &error)) {
        m_hasPending = true;
        return true;
    }
    m_hasPending = false;
    m_atEnd = true;
    m_error = error;
    return false;
}

// Only grows. In grid mode there are no headings, so only the count moves.
void SheetReader::extendColumns(int count)
{
    if (count <= m_columns)
        return;
    if (!m_grid) {
        for (int c = m_columns; c < count; ++c)
            m_headings.append(generatedHeading(c));
    }
    m_columns = count;
}

bool SheetReader::openSource(const QString& path, bool grid)
{
    // Reopening first drops the previous source and all its state.
    close();
    m_error.clear();
    m_grid = grid;
    m_format = detect(path, &m_error);
    switch (m_format) {
    case Format::Xlsx:
        m_source = std::make_unique<XlsxSource>();
        break;
    case Format::Xls:
        m_source = std::make_unique<XlsSource>();
        break;
    case Format::Csv:
        m_source = std::make_unique<CsvSource>();
        break;
    case Format::Unknown:
        return false;
    }
    if (!m_source->open(path, &m_error)) {
        m_source.reset();
        m_format = Format::Unknown;
        return false;
    }
    m_atEnd = false;
    m_pending->wantInfo = true;
    if (grid) {
        // Grid mode starts as wide as the file declares; readRow() widens it as filled cells come.
        m_columns = m_source->declaredColumns();
        return true;
    }
    // The first row that holds anything gives the headings.
    for (;;) {
        if (!fetch()) {
            // fetch() fails both at the end and on an error; only a message tells an unreadable
            // file from an empty sheet.
            if (!m_error.isEmpty()) {
                m_source.reset();
                m_format = Format::Unknown;
                return false;
            }
            return true; // an empty sheet: no headings, no rows
        }
        const QStringList& cells = m_pending->row.cells;
        bool any = false;
        for (const QString& c : cells) {
            if (!isBlank(c)) {
                any = true;
                break;
            }
        }
        if (any)
            break;
    }
    const RawRow& heading = m_pending->row;
    // Takes the wider of the row's filled cells and the declared width, so every declared column
    // gets a heading even when the heading row is shorter.
    const int width = qMax(lastFilled(heading.cells) + 1, m_source->declaredColumns());
    for (int c = 0; c < width; ++c) {
        const QString text = c < heading.cells.size() ? heading.cells.at(c).trimmed() : QString();
        m_headings.append(text.isEmpty() ? generatedHeading(c) : text);
    }
    m_columns = width;
    // The heading's row counts as given, so readRow() fills any gap between it and the first data
    // row with empty rows.
    m_lastRow = heading.index;
    m_firstDataRow = heading.index + 1;
    // The heading row is consumed here and is not given again by readRow().
    m_hasPending = false;
    return true;
}

bool SheetReader::readRow(QStringList* cells, QList<CellInfo>* info)
{
    // After the end, only a row that is still pending is given.
    if (!m_source || (m_atEnd && !m_hasPending))
        return false;
    m_pending->wantInfo = info != nullptr;
    if (!m_hasPending && !fetch())
        return false;
    const qint64 expected = m_lastRow + 1;
    cells->clear();
    if (info)
        info->clear();
    // Example: after row index 2 the source gives index 5. This call and the next give empty rows
    // 3 and 4 while row 5 stays pending, and the third call gives row 5.
    if (m_pending->row.index > expected) {
        // A row the file leaves out is an empty row.
        m_lastRow = expected;
        cells->resize(m_columns);
        if (info)
            info->resize(m_columns);
        return true;
    }
    RawRow& row = m_pending->row;
    m_hasPending = false;
    // A row the source gives out of order (index 3 after 5) is numbered as the next row, so
    // sheetRow() never goes back.
    m_lastRow = qMax(expected, row.index);
    // Only filled cells widen the sheet, so trailing empty cells of a wider row do not add
    // columns.
    extendColumns(lastFilled(row.cells) + 1);
    // Swapping hands the caller's previous list back to the source to fill again.
    cells->swap(row.cells);
    // Pads to columnCount(), or trims trailing cells that extendColumns() has just shown to be
    // empty.
    cells->resize(m_columns);
    if (info) {
        info->swap(row.info);
        info->resize(m_columns);
    }
    return true;
}
