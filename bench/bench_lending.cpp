// The lending and detail queries driven offscreen on the demo archive room: the overdue reminder's count at
// start-up, the overdue lendings in the lending query, and the detail query's first rows for an indexed
// condition and for a LIKE condition, then its count and footers arriving in the background with the
// longest wait of the window meanwhile. bench/lending.sh prints the sqlite3 shell's time for the same
// statements beside these figures.
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/lending/QueryArchiveDetailForm.h"
#include "gui/lending/QueryArchiveLendForm.h"
#include "gui/shell/Startup.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Answers the next modal window that opens (the sort chooser).
void onModal(std::function<void(QWidget*)> action)
{
    auto* t = new QTimer;
    t->setInterval(2);
    QObject::connect(t, &QTimer::timeout, [t, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        t->stop();
        t->deleteLater();
        action(w);
    });
    t->start();
}

void chooseOption(int n)
{
    onModal([n](QWidget* w) {
        if (auto* f = qobject_cast<TSelectItemForm*>(w)) {
            f->RadioGroup()->setItemIndex(n - 1);
            f->okButton()->click();
        }
    });
}

// Shows the window and waits until its list shows its first rows (the grid painted them).
double untilShown(BranchQueryForm& form)
{
    QElapsedTimer t;
    t.start();
    form.show();
    while (!form.shownQuery()->isOpen())
        QApplication::processEvents();
    form.DBGrid1()->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until the count has arrived; the longest pause of the loop meanwhile.
double untilCounted(BranchQueryForm& form, double* longestPause)
{
    QElapsedTimer t, gap;
    t.start();
    gap.start();
    double longest = 0;
    while (form.shownQuery()->isCounting()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = qMax(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    }
    *longestPause = longest;
    return t.nsecsElapsed() / 1e6;
}

void detailQuery(const char* label, const QString& condition)
{
    TQueryArchiveDetailForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.setPreset(condition, QStringLiteral("查找条件："));
    const double first = untilShown(form);
    std::printf("TQueryArchiveDetailForm %-34s %8.1f ms  (%d rows at first)\n",
                qPrintable(QString::fromUtf8(label) + QStringLiteral(", first rows")), first,
                form.shownQuery()->recordCount());
    double pause = 0;
    const double counted = untilCounted(form, &pause);
    std::printf("TQueryArchiveDetailForm %-34s %8.1f ms  (%d rows, longest wait of the window %.1f ms)\n",
                qPrintable(QString::fromUtf8(label) + QStringLiteral(", count")), counted,
                form.shownQuery()->recordCount(), pause);
    form.close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Startup::setUpApplication(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_lending INSTALL_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QString error;
    if (Database::open(Installation::databaseDir(dir), &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    AppContext& ctx = AppContext::instance();
    ctx.UserId = QStringLiteral("001");
    ctx.UserName = QStringLiteral("管理员");
    ctx.IsAdmin = true;
    ctx.InstallDir = dir;
    RefreshLoginDate();
    RecordingSink sink;

    // The overdue reminder's count, as the main window runs it at start-up (best of five).
    const QString overdue = QStringLiteral("(A.RETURN_DATE IS NULL) AND (A.RETURN_LIMIT_DATE < ") +
                            Sql::quoteDate(ctx.LoginDate) + QLatin1Char(')');
    double best = 1e9;
    double n = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        n = LookupNumber(QStringLiteral("SELECT COUNT(A.ARCHIVE_RECORD_ID) FROM QN_ARCHIVE_LEND_TABLE A,"
                                        "QN_ARCHIVE_MASTER_TABLE B WHERE (A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID) "
                                        "AND ") +
                         overdue);
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    std::printf("overdue reminder        %-34s %8.1f ms  (%.0f lendings)\n", "count", best, n);

    {
        TQueryArchiveLendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.setPreset(overdue, QString());
        chooseOption(1);
        const double first = untilShown(form);
        double pause = 0;
        const double counted = untilCounted(form, &pause);
        std::printf("TQueryArchiveLendForm   %-34s %8.1f ms\n", "overdue, first rows", first);
        std::printf("TQueryArchiveLendForm   %-34s %8.1f ms  (%d rows)\n", "overdue, count", counted,
                    form.shownQuery()->recordCount());
        form.close();
    }

    const QString someArchive = LookupText(QStringLiteral(
        "SELECT ARCHIVE_ID FROM QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID LIMIT 1 OFFSET 500000"));
    std::printf("(archive number used: %s)\n", qPrintable(someArchive));
    detailQuery("archive number =", QStringLiteral("(B.ARCHIVE_ID = ") + Sql::quote(someArchive) + QLatin1Char(')'));
    detailQuery("item number = '0003'", QStringLiteral("(A.DETAIL_ARCHIVE_ID = '0003')"));
    detailQuery("item name LIKE '%纪要%'", QStringLiteral("(A.DETAIL_ARCHIVE_NAME LIKE '%纪要%')"));
    detailQuery("item name LIKE '%没有%'", QStringLiteral("(A.DETAIL_ARCHIVE_NAME LIKE '%没有这样的名称%')"));
    return 0;
}
