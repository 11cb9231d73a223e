// Fuzz harness of the backup reader: any bytes as an archive are listed and restored into a folder. The
// reader never crashes nor grows without bound, and a restore writes only inside the folder it was given.
#include "FuzzSupport.h"

#include "core/backup/QnBackupFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

namespace {

int runOne(const QByteArray& bytes)
{
    static QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("a.bak"));
    const QString out = scratch.filePath(QStringLiteral("out"));
    QDir(out).removeRecursively();
    for (const QString& name : QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(scratch.filePath(name));
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    f.write(bytes);
    f.close();

    // The list on the calling thread, the restore with the worker threads: both ways of unpacking.
    // A missing next volume stops the run instead of asking for a disk.
    const auto noDisk = [](TQnBackupFile*, int, bool& doContinue) { doContinue = false; };
    TQnBackupFile list;
    list.setThreadCount(0);
    list.OnNeedDisk = noDisk;
    TQnBackupFile::ArchiveInfo info;
    list.List(archive, &info);
    TQnBackupFile restore;
    restore.OnNeedDisk = noDisk;
    restore.Restore(archive, out);

    const QStringList left = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != QStringList{QStringLiteral("a.bak"), QStringLiteral("out")} &&
        left != QStringList{QStringLiteral("a.bak")})
        __builtin_trap(); // something written beside the folder
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::application("fuzz_backup");
    return runOne(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

#ifndef VUZAZO_LIBFUZZER // built for libFuzzer, which brings its own main
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Fuzz::runFiles(argc, argv, runOne);
}
#endif
