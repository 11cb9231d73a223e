// Backs up a folder and restores it with the zlib work on one core and on all of them, and checks that
// both writers give the same archive. Prints one line per run: "name seconds bytes".
#include "core/backup/QnBackupFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// SHA-1 of the file's bytes as hex; a file that cannot be opened hashes as empty input.
QByteArray digest(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result().toHex();
}

void line(const char* name, qint64 ms, qint64 bytes)
{
    std::printf("%s %.3f %lld\n", name, ms / 1000.0, static_cast<long long>(bytes));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_backup FOLDER WORKDIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(work);
    qint64 input = 0;
    // Only the files directly in the folder, hidden ones included, are summed; this input size is
    // the byte figure on every printed line.
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        input += f.size();

    const QString oneCore = QDir(work).filePath(QStringLiteral("one-core.bak"));
    const QString allCores = QDir(work).filePath(QStringLiteral("all-cores.bak"));
    QElapsedTimer timer;
    // The first pass sets the thread count to 0 for the one-core run, and the second keeps the
    // object's default for all cores; each pass writes its own archive.
    for (const bool parallel : {false, true}) {
        TQnBackupFile file;
        if (!parallel)
            file.setThreadCount(0);
        timer.start();
        if (!file.Backup(folder, parallel ? allCores : oneCore, true))
            return 1;
        line(parallel ? "backup-all-cores" : "backup-one-core", timer.elapsed(), input);
    }
    // Identical digests mean the two writers produced byte-identical archives; the size printed is
    // that of the all-cores archive.
    const bool same = digest(oneCore) == digest(allCores);
    std::printf("same-archive %s %lld\n", same ? "yes" : "NO", static_cast<long long>(QFileInfo(allCores).size()));
    for (const bool parallel : {false, true}) {
        TQnBackupFile file;
        if (!parallel)
            file.setThreadCount(0);
        const QString out = QDir(work).filePath(parallel ? QStringLiteral("out-all") : QStringLiteral("out-one"));
        timer.start();
        // Both restores read the all-cores archive, and each output folder is removed after its
        // time is printed.
        if (!file.Restore(allCores, out))
            return 1;
        line(parallel ? "restore-all-cores" : "restore-one-core", timer.elapsed(), input);
        QDir(out).removeRecursively();
    }
    QFile::remove(oneCore);
    QFile::remove(allCores);
    // The run fails when the two archives differ.
    return same ? 0 : 1;
}
