/*
 * Reopens a query on a given statement while the progress window plays the find animation, then
 * tells the user how many records it returned. The window and the wait cursor wrap only the
 * blocking OpenQuery call, so both are gone before the message box appears.
 */
#include "gui/dialogs/RunFind.h"

#include "core/common/MessageSink.h"
#include "core/query/QnQuery.h"
#include "gui/dialogs/QnThread.h"

#include <QApplication>

bool RunFind(TQnQuery* query, const QString& sql)
{
    if (!query)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TQnThread thread;
    thread.setCaption(QStringLiteral("正在读取数据，请稍候....."));
    thread.setKind(crFind);
    // ShowWindow runs pending events, so the window is painted before OpenQuery blocks the GUI
    // thread.
    thread.ShowWindow();
    query->CloseQuery();
    query->setSql(sql);
    const bool opened = query->OpenQuery();
    thread.HideWindow();
    QApplication::restoreOverrideCursor();
    // On failure no count message is shown.
    if (!opened)
        return false;
    const int n = query->recordCount();
    if (n > 0)
        ShowWarning(QStringLiteral("共找到 ") + QString::number(n) + QStringLiteral(" 个符合条件的纪录"));
    else
        ShowWarning(QStringLiteral("没有找到符合条件的纪录"));
    return true;
}
