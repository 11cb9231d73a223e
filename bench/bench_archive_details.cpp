// The detail window (TSelectArchivesDetailForm) driven offscreen on an archive of many items: how soon its
// first rows show, how long the count takes to arrive, and how long 批量删除 of all of them takes with their
// documents and pictures (index rows and stored copies). The database is made in a temporary folder.
#include "gui/archive/SelectArchivesDetailForm.h"
#include "gui/data/QnNDBGrid.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Reads the peak resident size so far, not the current one; ru_maxrss is taken to be in kilobytes,
// as on Linux, so dividing by 1024 gives megabytes.
double peakMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// One archive with `items` items; every tenth item has a document and a picture with their stored copies.
bool fill(const QString& installDir, int items, int* files)
{
    // Every insert below runs inside this transaction, which is committed only at the end; the
    // early returns leave without committing.
    Transaction tx;
    QSqlQuery q(Database::db());
    if (!q.exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME) VALUES ('A1', '001', '2009000001', '大卷宗')")))
        return false;
    // A neighbour whose items must stay.
    q.exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                          "ARCHIVE_NAME) VALUES ('A2', '001', '2009000002', '邻卷')"));
    // The DataFile folder must exist before the stored copies are opened for writing in it.
    QDir().mkpath(installDir + QStringLiteral("/DataFile"));
    *files = 0;
    for (int i = 0; i < items; ++i) {
        // The item key is "C" followed by i padded to 12 digits, so i = 7 gives C000000000007;
        // with a fixed width the keys sort as text in item order.
        const QString key = QStringLiteral("C%1").arg(i, 12, 10, QLatin1Char('0'));
        // DETAIL_ARCHIVE_ID is i + 1 padded to five digits, so i = 0 gives 00001; both values are
        // passed through Sql::quote.
        if (!q.exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                   "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, DETAIL_TEXT_NOTE) VALUES ('A1', %1, %2, "
                                   "'卷内文件', '备注')")
                        .arg(Sql::quote(key), Sql::quote(QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'))))))
            return false;
        // Only items whose index is a multiple of ten get attachments: 10,000 items give 1,000
        // such items, and so 2,000 attachment rows and 2,000 stored copies.
        if (i % 10 != 0)
            continue;
        // "F" goes to the document table and "P" to the picture table; the attachment key is the
        // item key plus that letter, for example C000000000010F.
        for (const char* kind : {"F", "P"}) {
            const QString attachment = key + QString::fromLatin1(kind);
            const bool file = *kind == 'F';
            q.exec(QStringLiteral("INSERT INTO %1 (%2, DETAIL_RECORD_ID, %3) VALUES (%4, %5, 'x.doc')")
                       .arg(file ? QStringLiteral("QN_DARCHIVE_MASTER_FILE_TABLE")
                                 : QStringLiteral("QN_DARCHIVE_MASTER_PICTURE_TABLE"),
                            file ? QStringLiteral("FILE_RECORD_ID") : QStringLiteral("PICTURE_RECORD_ID"),
                            file ? QStringLiteral("FILE_TITLE_NAME") : QStringLiteral("PICTURE_TITLE_NAME"),
                            Sql::quote(attachment), Sql::quote(key)));
            // Each stored copy is named after its attachment key inside DataFile; files counts
            // every copy written, and main prints it beside the result of the delete.
            QFile f(installDir + QStringLiteral("/DataFile/") + attachment);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write("stored copy");
            ++*files;
        }
    }
    // The neighbour archive A2 gets a single item, CX.
    q.exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                          "DETAIL_ARCHIVE_ID) VALUES ('A2', 'CX', '0001')"));
    // A failed commit is returned as a failed fill.
    return tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Startup::setUpApplication(app);
    // The item count comes from the first argument and defaults to 10000; a non-numeric argument
    // gives 0 through toInt.
    const int items = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    // Pointing XDG_CONFIG_HOME into the temporary folder keeps the settings Qt writes on Linux out
    // of the user's own configuration; the folder is removed when dir goes out of scope.
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toUtf8());
    const QString install = QDir(dir.path()).filePath(QStringLiteral("install"));
    QString error;
    // The installation is created first and then opened; either failure prints the error text and
    // ends the run with 1.
    if (!Installation::init(install, &error) ||
        Database::open(Installation::databaseDir(install), &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    AppContext& ctx = AppContext::instance();
    ctx.UserId = QStringLiteral("001");
    ctx.UserName = QStringLiteral("管理员");
    ctx.IsAdmin = true;
    ctx.InstallDir = install;
    ctx.DatabaseDir = Installation::databaseDir(install);
    RefreshLoginDate();
    int files = 0;
    // The archive is filled before the owner query and the form exist, so both see every item from
    // the start.
    if (!fill(install, items, &files)) {
        std::fprintf(stderr, "filling the archive failed\n");
        return 1;
    }
    RecordingSink sink; // every question answered yes
    for (int i = 0; i < 10; ++i)
        sink.queueAnswer(true);

    // Ordered by ARCHIVE_ID, the first row is A1 (2009000001), ahead of A2 (2009000002).
    TQnQuery owner;
    owner.setSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE "
                                "ORDER BY ARCHIVE_ID"));
    owner.OpenQuery();
    TSelectArchivesDetailForm form(&owner);
    form.setRights(true, true, true);
    QElapsedTimer t;
    t.start();
    // The time to first rows starts before show and ends after a synchronous repaint of the grid,
    // so it includes painting the first rows, not just opening the query.
    form.show();
    while (!form.Query()->isOpen())
        QApplication::processEvents();
    form.DBGrid()->viewport()->repaint();
    const double shown = t.nsecsElapsed() / 1e6;
    // The count is timed separately, from the first rows until the query stops counting, with the
    // event loop run in slices of at most 5 ms.
    t.restart();
    while (form.Query()->isCounting())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double counted = t.nsecsElapsed() / 1e6;
    std::printf("TSelectArchivesDetailForm  %-36s %8.1f ms\n",
                qPrintable(QStringLiteral("%1 items, first rows").arg(items)), shown);
    std::printf("TSelectArchivesDetailForm  %-36s %8.1f ms  (%d rows)\n",
                qPrintable(QStringLiteral("%1 items, count").arg(items)), counted, form.Query()->recordCount());

    t.restart();
    // The time is taken when the click returns; the confirmation questions are answered by the yes
    // answers queued in the sink.
    form.Button_AllDelete()->click();
    const double deleted = t.nsecsElapsed() / 1e6;
    // Only A1's items are counted as left; filesLeft counts every file in DataFile.
    const int left = int(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE WHERE "
                                                     "ARCHIVE_RECORD_ID = 'A1'")));
    const int filesLeft = int(QDir(install + QStringLiteral("/DataFile")).entryList(QDir::Files).size());
    std::printf("TSelectArchivesDetailForm  %-36s %8.1f ms  (%d attachments with stored copies; %d items and %d "
                "copies left; %s)\n",
                qPrintable(QStringLiteral("批量删除 of %1 items").arg(items)), deleted, files, left, filesLeft,
                qPrintable(sink.last()));
    std::printf("peak memory %.1f MB\n", peakMb());
    form.close();
    Database::close();
    // The exit status is 0 only when no A1 item and no stored copy is left.
    return left == 0 && filesLeft == 0 ? 0 : 1;
}
