/*
 * Builds the archive type list for printing and shows it in the preview window.
 * printArchiveTypeList asks which numbering to use and passes the choice to
 * previewArchiveTypeList. That function turns the rows from buildTypePrintList into a two-column
 * list report. It also fills a local-mode query with the same rows for the spreadsheet export. The
 * report and the query are both attached to one preview window, which is shown before it is
 * returned.
 */
#include "gui/archive/ArchiveTypePrint.h"

#include "core/archive/TypePrintList.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/query/QnQuery.h"
#include "gui/dialogs/PrevForm.h"
#include "gui/dialogs/SelectItemForm.h"

#include <memory>

namespace {
const QString Title = QStringLiteral("档案类别列表");
}

TPrevForm* printArchiveTypeList(QWidget* owner, const QString& typeKey)
{
    const int choice =
        ChooseQuery2(QStringLiteral("不打印序号"), QStringLiteral("打印序号"), QStringLiteral("打印选择窗口"), owner);
    // Choice 0 gives no preview. Choice 1 is the first option, 不打印序号, and maps to outline numbers.
    if (choice == 0)
        return nullptr;
    return previewArchiveTypeList(owner, typeKey, choice == 1);
}

TPrevForm* previewArchiveTypeList(QWidget* owner, const QString& typeKey, bool outlineNumbers)
{
    const QList<TypeListRow> rows = buildTypePrintList(typeKey, outlineNumbers);
    if (rows.isEmpty()) {
        ShowWarning(QStringLiteral("没有数据"));
        return nullptr;
    }

    auto report = std::make_shared<ListReport>();
    report->setTitle(Title);
    QString company = AppContext::instance().CompanyName;
    // The company name from the login context is used when set; only an empty one is read from
    // SYS_COMPANY_TABLE.
    if (company.isEmpty())
        company = LookupText(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"));
    report->setOrganisation(company);
    report->setPrintDate(AppContext::instance().LoginDate);
    // Row numbers and outline numbers exclude each other: with outlineNumbers true the report gets
    // no row number column.
    report->setRowNumbers(!outlineNumbers);
    report->setColumns({{QStringLiteral("档案类别"), 110, Qt::AlignLeft | Qt::AlignVCenter},
                        {QStringLiteral("备注"), 70, Qt::AlignLeft | Qt::AlignVCenter}});
    QList<QStringList> lines;
    for (const TypeListRow& r : rows)
        lines << QStringList{r.nodeName, r.note};
    report->setRows(lines);
    report->setRowsPerPage(35);
    report->setFigureSpaces(true);

    auto* prev = new TPrevForm(owner);
    // The rows for the export, shaped like QN_ARCHIVE_NODE_NAME_TABLE; they stay in the query and are
    // never written to the table.
    auto* print = new TQnQuery(prev);
    print->setObjectName(QStringLiteral("QyPrint"));
    // Opening with this filter gives the query the table's columns; the list rows are then
    // appended locally, each with ORDER_ID 1.
    print->setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_NODE_NAME_TABLE WHERE ORDER_ID = 0"));
    print->setLocalMode(true);
    print->setSilent(true);
    if (print->OpenQuery()) {
        for (const TypeListRow& r : rows) {
            // A failed append or save stops the filling, so the export can hold fewer rows than
            // the report; a failed open leaves the query empty but still attached.
            if (!print->AppendRecord())
                break;
            print->setValue(QStringLiteral("ORDER_ID"), 1);
            print->setValue(QStringLiteral("NODE_NAME"), r.nodeName);
            print->setValue(QStringLiteral("NOTE"), r.note);
            if (!print->SaveRecord())
                break;
        }
    }
    // The export side follows the same numbering choice as the report.
    prev->setRowNumbers(!outlineNumbers);
    prev->QnExcel()->setDataSet(print);
    prev->QnExcel()->setReportName(Title);
    prev->excelColumns() << TExcelFieldName{QStringLiteral("NODE_NAME"), QString(), QStringLiteral("档案类别")}
                         << TExcelFieldName{QStringLiteral("NOTE"), QString(), QStringLiteral("备注")};
    prev->showExcelButton(true);
    prev->setReport(report);
    prev->show();
    return prev;
}
