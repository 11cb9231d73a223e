// Reading a large .xlsx: rows per second of SheetReader beside the time to inflate the sheet's XML alone.
// Usage: bench_sheet [FILE.xlsx] [--rows N] — without a file it writes one of N rows × 20 columns with
// SheetWriter first (into the temporary folder).
#include "core/sheet/SheetReader.h"
#include "core/sheet/SheetWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

// CPU seconds of the calling thread, or of the whole process (every thread): the reader inflates, scans
// and makes cell texts on three threads, so on a busy machine these tell work from waiting.
double cpuSeconds(int who)
{
    // The user and system times are both summed, seconds and microseconds separately, so 1 s
    // 500000 µs of user time plus 0 s 250000 µs of system time gives 1.75.
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
// RUSAGE_THREAD counts only the calling thread, so work the reader hands to its other threads is
// left out of this figure.
double threadCpuSeconds()
{
    return cpuSeconds(RUSAGE_THREAD);
}

// Row 0 holds 20 captions and rows 1..rows hold 20 cells each, cycling through five kinds of value
// by column modulo 5. The first failing write or commit prints the writer's message and returns
// false.
bool writeSample(const QString& path, int rows)
{
    SheetWriter writer;
    if (!writer.open(path, QStringLiteral("档案"))) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return false;
    }
    const QStringList names = {QStringLiteral("档案编号"), QStringLiteral("题名"), QStringLiteral("日期"),
                               QStringLiteral("金额"), QStringLiteral("数量")};
    // The first five columns take the names in the list; from the sixth on the caption is
    // generated, so column 7 gets "字段8".
    for (int c = 0; c < 20; ++c)
        writer.writeText(0, c, c < names.size() ? names.at(c) : QStringLiteral("字段%1").arg(c + 1));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < 20; ++c) {
            bool ok = true;
            switch (c % 5) {
            case 0: // a record number: text by the export's rule
                // r = 1, c = 0 gives 90000000000 + 20 + 0, which is "A90000000020". The LL literal
                // keeps the sum in 64 bits.
                ok = writer.writeText(r, c, QStringLiteral("A%1").arg(90000000000LL + r * 20 + c), true);
                break;
            case 1:
                ok = writer.writeText(r, c, QStringLiteral("第%1号档案 关于文书整理的通知").arg(r));
                break;
            case 2:
                // r = 13 gives month 1 + 13 % 12 = 2 and day 1 + 13 % 28 = 14, which is
                // "2009-02-14". Days stay within 01..28, so every date exists.
                ok = writer.writeText(r, c,
                                      QStringLiteral("2009-%1-%2")
                                          .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                                          .arg(1 + r % 28, 2, 10, QLatin1Char('0')),
                                      true);
                break;
            case 3:
                // r = 4 and c = 3 give 4 × 1.25 + 3 = 8.
                ok = writer.writeNumber(r, c, r * 1.25 + c);
                break;
            default:
                // Columns 4, 9, 14 and 19 take r % 1000, so the values repeat every thousand rows.
                ok = writer.writeNumber(r, c, r % 1000);
                break;
            }
            if (!ok) {
                std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
                return false;
            }
        }
    }
    if (!writer.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so the first remaining argument is the file.
    QStringList args = app.arguments().mid(1);
    int rows = 100000;
    // The option and its value are both removed, so afterwards args.value(0) is the file or empty.
    // A value that is not a number makes toInt return 0.
    if (const qsizetype i = args.indexOf(QStringLiteral("--rows")); i >= 0 && i + 1 < args.size()) {
        rows = args.at(i + 1).toInt();
        args.remove(i, 2);
    }
    // The folder and the sample in it are removed when tmp goes out of scope at return. This is
    // why the copy for BENCH_SHEET_KEEP happens before main returns.
    QTemporaryDir tmp;
    QString path = args.value(0);
    QElapsedTimer timer;
    if (path.isEmpty()) {
        path = QDir(tmp.path()).filePath(QStringLiteral("bench.xlsx"));
        timer.start();
        if (!writeSample(path, rows))
            return 1;
        const double s = timer.nsecsElapsed() / 1e9;
        std::printf("write  %d rows x 20 columns with SheetWriter: %.2f s (%.0f rows/s), %.1f MB\n", rows, s, rows / s,
                    QFileInfo(path).size() / 1e6);
    }

    // Each figure is the minimum over five passes. Starting at 1e9 means the first pass always
    // replaces it, and taking the minimum keeps the least disturbed run.
    double floor = 1e9;
    double floorCpu = 1e9;
    qint64 xmlBytes = 0;
    for (int i = 0; i < 5; ++i) {
        QString error;
        const double cpu0 = threadCpuSeconds();
        timer.start();
        // A negative result means failure and leaves the reason in error. Otherwise the result is
        // the size of the inflated XML, used below for MB/s.
        xmlBytes = SheetReader::inflateFirstSheet(path, &error);
        if (xmlBytes < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        floor = qMin(floor, timer.nsecsElapsed() / 1e9);
        floorCpu = qMin(floorCpu, threadCpuSeconds() - cpu0);
    }
    std::printf("inflate the sheet XML alone (floor): %.3f s for %.1f MB (%.0f MB/s)\n", floor, xmlBytes / 1e6,
                xmlBytes / 1e6 / floor);

    double best = 1e9;
    double bestCpu = 1e9;
    double bestAllCpu = 1e9;
    qint64 count = 0;
    // Each pass builds a fresh reader, so the cost of open() is inside the timed span.
    for (int i = 0; i < 5; ++i) {
        SheetReader reader;
        const double cpu0 = threadCpuSeconds();
        const double all0 = cpuSeconds(RUSAGE_SELF);
        timer.start();
        if (!reader.open(path)) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.errorString()));
            return 1;
        }
        QStringList cells;
        count = 0;
        qint64 chars = 0;
        // readRow returns false both at the end and on an error, so hasError() below tells the two
        // apart. chars sums the last cell's length of each row and is not printed.
        while (reader.readRow(&cells)) {
            ++count;
            chars += cells.constLast().size();
        }
        if (reader.hasError()) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.errorString()));
            return 1;
        }
        best = qMin(best, timer.nsecsElapsed() / 1e9);
        bestCpu = qMin(bestCpu, threadCpuSeconds() - cpu0);
        // RUSAGE_SELF covers every thread of the process. Comparing it with the caller's own CPU
        // time shows how much work ran on the reader's other threads.
        bestAllCpu = qMin(bestAllCpu, cpuSeconds(RUSAGE_SELF) - all0);
        Q_UNUSED(chars);
    }
    // The ratio compares reading with inflating alone: 0.9 s against a 0.3 s floor prints 3.00 x.
    std::printf("read   %lld rows with SheetReader: %.3f s (%.0f rows/s), %.2f x the floor\n",
                static_cast<long long>(count), best, count / best, best / floor);
    std::printf("cpu    reading: %.3f s on all threads, %.3f s on the caller's; inflating alone %.3f s\n", bestAllCpu,
                bestCpu, floorCpu);
    std::printf("file %s\n", qPrintable(path));
    // The copy happens only for a generated sample, when no file was given. The existing target is
    // removed first because QFile::copy does not overwrite an existing file.
    if (args.isEmpty() && qEnvironmentVariableIsSet("BENCH_SHEET_KEEP")) {
        const QString keep = qEnvironmentVariable("BENCH_SHEET_KEEP");
        QFile::remove(keep);
        QFile::copy(path, keep);
    }
    return 0;
}
