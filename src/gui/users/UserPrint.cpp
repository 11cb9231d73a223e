/*
 * Builds the user list report and shows it in a preview window. A fresh query owned by the preview
 * runs the list statement. A ListReport is then set up with title, organisation, font, page footer
 * and five columns, and reads its rows from that query through two callbacks. The same query also
 * feeds the preview's spreadsheet export, under its own column captions. If the read fails, the
 * preview is deleted, a warning is shown and null is returned.
 */
#include "gui/users/UserPrint.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/print/ListReport.h"
#include "core/query/QnQuery.h"
#include "gui/dialogs/PrevForm.h"

#include <memory>

namespace {
const QString Title = QStringLiteral("用户列表");
}

// With a null owner, or an owner that has no parent, the preview gets no parent widget.
TPrevForm* PrintUserList(QWidget* owner, const QString& listSql)
{
    // The preview belongs to the main window: it stays open with its rows when the user window closes (a
    // closing window closes the queries of its children).
    QWidget* main = owner && owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    auto* prev = new TPrevForm(main);
    // The preview reads its own copy of the list: it may stay open after the user window has closed.
    auto* rows = new TQnQuery(prev);
    rows->setObjectName(QStringLiteral("QyPrint"));
    rows->setSql(listSql);
    rows->setSilent(true);
    if (!rows->OpenQuery()) {
        // Deleting the preview also deletes the query, since the query is its Qt child.
        delete prev;
        ShowWarning(QStringLiteral("打印数据读取错误"));
        return nullptr;
    }

    auto report = std::make_shared<ListReport>();
    report->setTitle(Title);
    QString company = AppContext::instance().CompanyName;
    // The company name of the login context wins; the table is read only when that name is empty.
    if (company.isEmpty())
        company = LookupText(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"));
    report->setOrganisation(company);
    report->setFont(QFont(QStringLiteral("宋体")));
    const QString date = AppContext::instance().LoginDate;
    // The login date is copied into the callback, so the footer does not read the context at print
    // time; page 2 of 5 fills pages 5 and page 2.
    report->setFooter([date](int page, int pages) {
        return QStringLiteral("共:%1页    第:%2页    打印日期:%3").arg(pages).arg(page).arg(date);
    });
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    report->setColumns({{QStringLiteral("用户编号"), 25, left},
                        {QStringLiteral("用户姓名"), 40, left},
                        {QStringLiteral("用户状态"), 22, Qt::AlignCenter},
                        {QStringLiteral("备注"), 60, left},
                        {QStringLiteral("注册日期"), 30, Qt::AlignCenter}});
    TQnQuery* source = rows;
    // The callbacks hold only the query pointer, and the query lives as long as the preview that
    // holds the report. Cells come out in the column order of the header above, one string per
    // column.
    report->setRowSource([source] { return source->recordCount(); },
                         [source](int i) {
                             QStringList texts;
                             for (const char* column : {"USE_ID", "USE_NAME", "STOP_RIGHT", "NOTE", "CREATE_DATE"})
                                 texts << source->valueAt(i, QString::fromLatin1(column)).toString();
                             return texts;
                         });
    report->setRowsPerPage(35);

    prev->QnExcel()->setDataSet(rows);
    prev->QnExcel()->setReportName(Title);
    prev->excelColumns() << TExcelFieldName{QStringLiteral("USE_ID"), QString(), QStringLiteral("用户编号")}
                         << TExcelFieldName{QStringLiteral("USE_NAME"), QString(), QStringLiteral("用户姓名")}
                         << TExcelFieldName{QStringLiteral("STOP_RIGHT"), QString(), QStringLiteral("用户状态")}
                         << TExcelFieldName{QStringLiteral("NOTE"), QString(), QStringLiteral("备注")}
                         << TExcelFieldName{QStringLiteral("CREATE_DATE"), QString(), QStringLiteral("建档日期")};
    prev->showExcelButton(true);
    prev->setReport(report);
    prev->show();
    return prev;
}
