// The archive browser (TArchiveForm) driven offscreen on the demo archive room: how soon the first rows of
// the whole catalogue, of a branch, of each sort order and of a LIKE search show; how long the count takes
// to arrive and the longest the window waited for it meanwhile; a batch move and a batch delete of 100,000
// archives with their detail items and lendings. bench/archive_browser.sh prints the sqlite3 shell's time for
// the same statements beside these figures.
#include "gui/archive/ArchiveForm.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/shell/Startup.h"
#include "gui/widgets/QnTreeView.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/db/Lookups.h"
#include "core/query/QnQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

double peakMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// Answers the next modal window that opens (the sort chooser, the batch choice, the type picker).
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

// Waits until the list shows its first rows (the grid painted them).
double untilShown(TArchiveForm& form, const std::function<void()>& action)
{
    QElapsedTimer t;
    t.start();
    action();
    while (!form.Query()->isOpen())
        QApplication::processEvents();
    form.DBGrid1()->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until the count has arrived; the longest pause of the loop meanwhile.
double untilCounted(TArchiveForm& form, double* longestPause)
{
    QElapsedTimer t, gap;
    t.start();
    gap.start();
    double longest = 0;
    while (form.Query()->isCounting()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = qMax(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    }
    *longestPause = longest;
    return t.nsecsElapsed() / 1e6;
}

void select(TArchiveForm& form, const QString& key)
{
    form.QnTreeView()->expandAll();
    const auto nodes = form.QnTreeView()->nodesWithKey(key);
    if (!nodes.isEmpty())
        form.QnTreeView()->setCurrentItem(nodes.first());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Startup::setUpApplication(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_archive_browser INSTALL_DIR [--batch]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const bool batch = argc > 2 && qstrcmp(argv[2], "--batch") == 0;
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
    LoadNumberingScheme();
    RecordingSink sink; // every question answered yes
    for (int i = 0; i < 100; ++i)
        sink.queueAnswer(true);

    TArchiveForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.setPreset(QStringLiteral("1 = 1"), QStringLiteral("查找条件："));
    chooseOption(1); // by archive number
    std::printf("TArchiveForm  %-40s %8.1f ms\n", "whole catalogue, first rows",
                untilShown(form, [&] { form.show(); }));
    double pause = 0;
    const double counted = untilCounted(form, &pause);
    std::printf("TArchiveForm  %-40s %8.1f ms  (%d rows, longest wait of the window %.1f ms)\n",
                "whole catalogue, count and sums", counted, form.Query()->recordCount(), pause);
    std::printf("TArchiveForm  %-40s %8.1f ms\n", "branch 001, first rows",
                untilShown(form, [&] { select(form, QStringLiteral("001")); }));
    untilCounted(form, &pause);
    std::printf("TArchiveForm  %-40s %8.1f ms\n", "branch 001001001001, first rows",
                untilShown(form, [&] { select(form, QStringLiteral("001001001001")); }));
    untilCounted(form, &pause);

    // Each order the sort chooser offers, on a branch.
    select(form, QStringLiteral("001"));
    untilCounted(form, &pause);
    const auto sorts = form.sortList();
    for (int i = 0; i < sorts.size() && i < 12; ++i) {
        // A new search (all data) asks for the order again.
        onModal([i](QWidget* w) {
            if (auto* f = qobject_cast<TQnFindForm*>(w)) {
                chooseOption(i + 1);
                f->AllDataButton()->click();
            }
        });
        const double ms = untilShown(form, [&] { form.button_findClick(); });
        std::printf("TArchiveForm  %-40s %8.1f ms\n", qPrintable(QStringLiteral("branch 001 by ") + sorts.at(i).column),
                    ms);
        untilCounted(form, &pause);
    }

    // A LIKE search on the whole catalogue: first rows, then the count.
    select(form, QStringLiteral("G001"));
    untilCounted(form, &pause);
    {
        TArchiveForm like;
        like.setAttribute(Qt::WA_DeleteOnClose, false);
        like.setPreset(QStringLiteral("(ARCHIVE_NAME LIKE '%财务%')"), QStringLiteral("查找条件：档案名称 相似 财务"));
        chooseOption(1);
        std::printf("TArchiveForm  %-40s %8.1f ms\n", "LIKE '%财务%', first rows",
                    untilShown(like, [&] { like.show(); }));
        const double c = untilCounted(like, &pause);
        std::printf("TArchiveForm  %-40s %8.1f ms  (%d rows, longest wait of the window %.1f ms)\n",
                    "LIKE '%财务%', count and sums", c, like.Query()->recordCount(), pause);
        like.close();
    }

    if (batch) {
        // 100,000 archives by their record keys (the oldest), moved to another type, then deleted.
        const QString last = LookupText(QStringLiteral(
            "SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID LIMIT 1 OFFSET 99999"));
        const QString condition = QStringLiteral("ARCHIVE_RECORD_ID <= '") + last + QLatin1Char('\'');
        const int details = int(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE WHERE "
                                                            "ARCHIVE_RECORD_ID <= '") +
                                             last + QLatin1Char('\'')));
        const int lendings = int(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE WHERE "
                                                             "ARCHIVE_RECORD_ID <= '") +
                                              last + QLatin1Char('\'')));
        TArchiveForm b;
        b.setAttribute(Qt::WA_DeleteOnClose, false);
        b.setPreset(condition, QStringLiteral("查找条件："));
        chooseOption(1);
        untilShown(b, [&] { b.show(); });
        QElapsedTimer t;
        t.start();
        chooseOption(1); // 批量移动
        onModal([](QWidget* w) {
            QTimer::singleShot(0, w, [w] {
                if (auto* picker = qobject_cast<TSelectArchivesTypeForm*>(w)) {
                    picker->QnTreeView()->expandAll();
                    const auto nodes = picker->QnTreeView()->nodesWithKey(QStringLiteral("005"));
                    if (!nodes.isEmpty())
                        picker->QnTreeView()->setCurrentItem(nodes.first());
                    picker->Button_ok()->click();
                }
            });
        });
        b.button_saveClick();
        const double moved = t.nsecsElapsed() / 1e6;
        std::printf("TArchiveForm  %-40s %8.1f ms  (%d moved)\n", "batch move of 100,000 archives", moved,
                    int(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE ") + condition +
                                     QStringLiteral(" AND ARCHIVE_TYPE_ID = '005'"))));
        t.restart();
        chooseOption(2); // 批量删除
        b.button_saveClick();
        const double deleted = t.nsecsElapsed() / 1e6;
        std::printf(
            "TArchiveForm  %-40s %8.1f ms  (%d archives, %d detail items, %d lendings; %d archives left)\n",
            "batch delete of 100,000 archives", deleted, 100000, details, lendings,
            int(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE ") + condition)));
        b.close();
    }
    form.close();
    std::printf("peak memory of the process: %.1f MB\n", peakMb());
    Database::close();
    return 0;
}
