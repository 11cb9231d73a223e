// Attaching a big file: the chunked copy into DataFile alone, and the same copy as the attachment editor
// runs it under the progress window (offscreen), with the peak memory of the process after each. The memory
// must not grow with the file. Prints one line per run: "name seconds MB/s peak-RSS-MB".
#include "gui/archive/AttachmentActions.h"

#include "core/archive/Attachments.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void line(const char* name, qint64 ms, qint64 bytes)
{
    const double s = ms / 1000.0;
    std::printf("%-28s %8.2f s %9.1f MB/s %8.1f MB\n", name, s, s > 0 ? bytes / 1e6 / s : 0.0, peakMb());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir work(QDir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath()).filePath("attach-XXXXXX"));
    if (!work.isValid())
        return 1;
    const QString source = work.filePath(QStringLiteral("source.bin"));
    {
        // Real bytes, not a sparse file: the copy reads and writes them all.
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        for (qint64 i = 0; i < mb; ++i) {
            block[0] = static_cast<char>(i);
            if (f.write(block) != block.size())
                return 1;
        }
    }
    const qint64 bytes = mb << 20;
    std::printf("file: %lld MB; peak RSS before copying: %.1f MB\n", static_cast<long long>(mb), peakMb());
    std::printf("%-28s %10s %14s %11s\n", "", "time", "throughput", "peak RSS");
    QElapsedTimer timer;

    const QString stored = work.filePath(QStringLiteral("A240325120000"));
    qint64 calls = 0;
    timer.start();
    if (Attachments::copyFile(
            source, stored, [&calls](qint64, qint64) { return ++calls > 0; }, nullptr) !=
        Attachments::CopyResult::Copied)
        return 1;
    line("chunked copy", timer.elapsed(), bytes);

    // The editor's path: the progress window with 停止, its events run between chunks; replaces the copy.
    timer.start();
    if (AttachmentActions::copy(source, stored, QStringLiteral("正在保存....."), nullptr) !=
        Attachments::CopyResult::Copied)
        return 1;
    line("under the progress window", timer.elapsed(), bytes);

    timer.start();
    QFile::remove(work.filePath(QStringLiteral("plain")));
    if (!QFile::copy(source, work.filePath(QStringLiteral("plain"))))
        return 1;
    line("QFile::copy (reference)", timer.elapsed(), bytes);
    std::printf("progress calls: %lld (one per MB)\n", static_cast<long long>(calls));
    return 0;
}
