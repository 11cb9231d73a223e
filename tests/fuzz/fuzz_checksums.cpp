// Fuzz harness of the checksum file read beside a backup archive: any bytes as NAME.sha256 beside a sound
// archive. The reader never crashes, and the archive lists only when the file holds its true checksum.
#include "FuzzSupport.h"

#include "core/backup/QnBackupFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// A sound one-file archive written from the layout, the same bytes on every run: a seed can hold its checksum.
QByteArray int32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

struct Archive
{
    QTemporaryDir dir;
    QString path;
    QByteArray sum;
    Archive()
    {
        const QByteArray name("a.txt");
        const QByteArray data("archive");
        const QByteArray bytes = int32(0) + int32(qint32(data.size())) + int32(1) + int32(qint32(name.size())) + name +
                                 int32(0x3A7953D6) + QByteArray("EC2\0", 4) + int32(-qint32(data.size())) + data +
                                 int32(0) + int32(0);
        path = dir.filePath(QStringLiteral("a.bak"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            __builtin_trap();
        sum = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
};

int runOne(const QByteArray& bytes)
{
    static Archive archive;
    QFile f(TQnBackupFile::checksumName(archive.path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(bytes);
    f.close();
    TQnBackupFile list;
    list.setThreadCount(0);
    TQnBackupFile::ArchiveInfo info;
    if (list.List(archive.path, &info) && !bytes.toLower().contains(archive.sum))
        __builtin_trap(); // accepted without its checksum
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::application("fuzz_checksums");
    return runOne(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

#ifndef VUZAZO_LIBFUZZER // built for libFuzzer, which brings its own main
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Fuzz::runFiles(argc, argv, runOne);
}
#endif
