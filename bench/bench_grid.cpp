// The archive list grid on a demo database: how long TQnNDBGrid over TQnQuery takes to open, to jump to the
// last row, and to page through the list, and how much it reads (bench/grid.sh runs it).
#include "core/db/Database.h"
#include "core/db/Installation.h"
#include "core/query/QnQuery.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Returns the milliseconds since the timer was last started or restarted, then restarts it, so
// each call measures only the step since the previous call; for example, 2,500,000 ns elapsed
// gives 2.5.
double ms(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

// CPU time of the process so far: on a busy machine it tells the work apart from the waiting.
double cpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // Adds user and system time, turning seconds into milliseconds and microseconds into
    // milliseconds; for example, 1 s user, 0 s system and 250,000 µs user gives 1000 + 250 = 1250
    // ms.
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Builds one grid column description. The kind code goes through fieldKindFromCode, and the footer
// text (such as "@Count" or "@Sum") is stored as given. With no kind given, the column is "C" and
// has no footer.
TFieldsData field(const char* name, const char* caption, const char* kind = "C", const char* footer = "")
{
    TFieldsData f;
    f.fieldName = QString::fromLatin1(name);
    f.caption = QString::fromUtf8(caption);
    f.valueKind = fieldKindFromCode(QString::fromLatin1(kind));
    f.footerKind = QString::fromLatin1(footer);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, because the platform plugin is chosen when QApplication is
    // constructed; it lets the grid draw without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_grid INSTALL_DIR\n");
        return 2;
    }
    QString error;
    if (Database::open(Installation::databaseDir(QString::fromLocal8Bit(argv[1])), &error) !=
        Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QWidget window;
    window.resize(1000, 700);
    TQnQuery query(&window);
    query.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
    query.setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
    // Five columns with kinds C, D and N. Only ARCHIVE_ID and NUMBER_FIELD1 carry footers, and
    // both are read back after the footer totals are drawn.
    query.SetFieldsData({field("ARCHIVE_ID", "档案编号", "C", "@Count"), field("ARCHIVE_NAME", "档案名称"),
                         field("DATE_FIELD1", "形成日期", "D"), field("TEXT_FIELD1", "保管期限"),
                         field("NUMBER_FIELD1", "页数", "N", "@Sum")});
    TQnDataSource ds(&window);
    ds.setDataSet(&query);
    // Owned by window through its Qt parent, so it is destroyed with window at the end of main.
    auto* grid = new TQnNDBGrid(&window);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setGeometry(0, 0, 1000, 700);
    grid->setDataSource(&ds);
    window.show();
    // Lets the show and its first layout finish before the timer starts, so the first measurement
    // holds only the open and the drawing.
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    double cpu = cpuMs();
    // Works like ms() for CPU time: it returns the CPU milliseconds since its last call and moves
    // the baseline forward.
    auto cpuSpent = [&cpu] {
        const double now = cpuMs();
        const double v = now - cpu;
        cpu = now;
        return v;
    };
    query.OpenQuery();
    // repaint() draws at once, unlike update(), so the measured time includes drawing the first
    // page.
    grid->repaint();
    std::printf("grid      %-34s %9.1f ms  (cpu %.1f ms; %d rows)\n", "open and first page drawn", ms(t), cpuSpent(),
                query.rowCount());
    // The footer works its sum out after the rows are shown, in the next turn of the event loop.
    while (!grid->footer()->sumsShown())
        QApplication::processEvents();
    grid->repaint();
    std::printf("grid      %-34s %9.1f ms  (cpu %.1f ms; footers %s / %s)\n", "then the footer totals drawn", ms(t),
                cpuSpent(), qPrintable(grid->footer()->text(query.columnIndex("ARCHIVE_ID"))),
                qPrintable(grid->footer()->text(query.columnIndex("NUMBER_FIELD1"))));
    QScrollBar* bar = grid->verticalScrollBar();
    // Scrolling to the maximum brings the last rows into view and forces the query to reach the
    // end of the list.
    bar->setValue(bar->maximum());
    grid->repaint();
    std::printf("grid      %-34s %9.1f ms\n", "jump to the last row, drawn", ms(t));
    // Half of the maximum, for example 49,500 when the maximum is 99,000.
    bar->setValue(bar->maximum() / 2);
    grid->repaint();
    std::printf("grid      %-34s %9.1f ms\n", "jump to the middle, drawn", ms(t));
    const int pages = 200;
    for (int i = 0; i < pages; ++i) {
        // QScrollBar clamps the value at its maximum, so if the bottom is reached before 200
        // steps, the remaining steps redraw the same page.
        bar->setValue(bar->value() + bar->pageStep());
        grid->repaint();
    }
    // The time for all the pages divided by 200 gives the average per page.
    std::printf("grid      %-34s %9.2f ms  (%d pages of %d rows)\n", "page down, each page drawn", ms(t) / pages, pages,
                bar->pageStep());
    const int steps = 2000;
    for (int i = 0; i < steps; ++i) {
        // The value is clamped at the minimum of 0, so the upward steps stop moving once the top
        // is reached.
        bar->setValue(bar->value() - 1);
        grid->repaint();
    }
    std::printf("grid      %-34s %9.2f ms  (%d single rows upwards)\n", "scroll by one row, drawn", ms(t) / steps,
                steps);
    std::printf("reads of the row cache: %d, segments held: %d of %d rows each\n", query.rowCache().fetchCount(),
                query.rowCache().cachedSegments(), query.rowCache().segmentSize());
    query.CloseQuery();
    Database::close();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // ru_maxrss is taken as kilobytes, as Linux reports it, and divided by 1024 to give megabytes.
    std::printf("peak memory of the process: %.1f MB\n", ru.ru_maxrss / 1024.0);
    return 0;
}
