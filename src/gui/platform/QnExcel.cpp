/*
 * Exports rows to a workbook. ExportToExcel takes its rows from setRows when set, else from the
 * query given to setDataSet wrapped in QnQueryRows. It writes a uniquely named .xlsx into
 * exportFolder through SheetExport, then asks DesktopServices to open it. QnQueryRows adapts a
 * TQnQuery to ExportRows by walking its records.
 */
#include "gui/platform/QnExcel.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/query/QnQuery.h"
#include "gui/platform/DesktopServices.h"

#include <QDir>
#include <QFileInfo>

TQnExcel::TQnExcel(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QnExcel"));
}

void TQnExcel::setDataSet(TQnQuery* query)
{
    m_query = query;
    // Setting a query drops any rows set earlier; rows set afterwards take priority over the
    // query.
    m_rows = nullptr;
}

QString TQnExcel::exportFolder()
{
    const QString temp = AppContext::instance().TempDir;
    // Falls back to the system's folder when TempDir is empty or is not an existing directory.
    return !temp.isEmpty() && QFileInfo(temp).isDir() ? temp : QDir::tempPath();
}

QString TQnExcel::fileNameFor(const QString& reportName)
{
    QString name = reportName.trimmed();
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    // " a/b:c " becomes "a_b_c" after trimming, and control characters below 32 become "_" too.
    for (QChar& c : name)
        if (bad.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("export") : name;
}

void TQnExcel::ExportToExcel(const TExcelFieldArray& columns, const TExcelFieldArray& headings,
                             const TExcelFieldArray& closings)
{
    m_lastFile.clear();
    QnQueryRows queryRows(m_query);
    // The rows may be null when neither source is set; queryRows lives on the stack until the
    // export returns.
    ExportRows* rows = m_rows ? m_rows : (m_query ? static_cast<ExportRows*>(&queryRows) : nullptr);
    // Each export gets a workbook of its own, as a new spreadsheet window would be.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QDir folder(exportFolder());
    QString path = folder.filePath(fileNameFor(m_reportName) + QLatin1Char('-') + stamp + QStringLiteral(".xlsx"));
    // The stamp is precise only to the second, so a name that already exists gets "-2", "-3" and
    // so on until one is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(fileNameFor(m_reportName) + QLatin1Char('-') + stamp + QLatin1Char('-') +
                               QString::number(n) + QStringLiteral(".xlsx"));
    QString error;
    // On failure, lastFile stays empty and the exporter's error text is shown.
    if (!SheetExport::exportToXlsx(path, m_reportName, m_id, rows, columns, headings, closings, &error)) {
        ShowWarning(error);
        return;
    }
    // The path is recorded before opening, so lastFile holds it even when no program opens the
    // workbook.
    m_lastFile = path;
    if (!DesktopServices::openDocument(path))
        ShowWarning(QStringLiteral("没有找到能打开电子表格的程序，数据已导出到文件：") +
                    QDir::toNativeSeparators(path));
}

bool QnQueryRows::isOpen() const
{
    return m_query && m_query->isOpen();
}

int QnQueryRows::fieldIndex(const QString& name) const
{
    return m_query ? m_query->columnIndex(name) : -1;
}

bool QnQueryRows::first()
{
    // An empty query reports no first row without moving.
    return m_query && m_query->recordCount() > 0 && m_query->First();
}

bool QnQueryRows::next()
{
    // The isLast check stops on the last record instead of stepping past it.
    return m_query && !m_query->isLast() && m_query->next();
}

QString QnQueryRows::text(int field) const
{
    // The field indexes columnNames, and an index out of range gives empty text.
    if (!m_query || field < 0 || field >= m_query->columnNames().size())
        return {};
    return SheetExport::valueText(m_query->value(m_query->columnNames().at(field)));
}
