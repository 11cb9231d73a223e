#include "core/backup/QnBackupFile.h"

#include "core/backup/BlockPipeline.h"
#include "core/backup/Sha256.h"
#include "core/common/Files.h"
#include "core/common/Gbk.h"
#include "core/common/MessageSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

const char* const TQnBackupFile::FileListName = "FILE:LIST";

namespace {

const char Magic[4] = {'E', 'C', '2', 0};
const QByteArray NextDisk = QByteArrayLiteral("NEXT:DISK");
// No path (and no title) comes near these; a longer length field means a damaged or foreign archive, and
// it must never decide how much memory we take.
constexpr qint32 MaxNameBytes = 32767;
constexpr qint32 MaxTitleBytes = 65535;
constexpr int MaxVolume = 999;       // three digits name the volume files
constexpr qint64 EventInterval = 50; // ms between two turns of the event loop during long loops

void putInt32(char* p, qint32 v)
{
    const auto u = quint32(v);
    p[0] = char(u & 0xFF);
    p[1] = char((u >> 8) & 0xFF);
    p[2] = char((u >> 16) & 0xFF);
    p[3] = char((u >> 24) & 0xFF);
}

qint32 getInt32(const char* p)
{
    const auto b = reinterpret_cast<const unsigned char*>(p);
    return qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24));
}

// Linux knows no archive attribute. It stands for "changed since the last backup that cleared it": clearing
// records the file's time and size in an extended attribute, and the attribute counts as set again as soon
// as either differs (or the file system keeps no extended attributes).
const char ArchivedAttribute[] = "user.vuzazo.archived";

QByteArray archiveStamp(const QFileInfo& fi)
{
    return QByteArray::number(fi.lastModified().toMSecsSinceEpoch()) + ':' + QByteArray::number(fi.size());
}

bool archiveAttributeSet(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    char value[64];
    const ssize_t n = ::getxattr(name.constData(), ArchivedAttribute, value, sizeof value);
    if (n <= 0)
        return true;
    return QByteArray(value, int(n)) != archiveStamp(QFileInfo(path));
}

void clearArchiveAttribute(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray stamp = archiveStamp(QFileInfo(path));
    ::setxattr(name.constData(), ArchivedAttribute, stamp.constData(), size_t(stamp.size()), 0);
}

// A mask as the user knows it: "*" and "?" are wildcards, every other character stands for itself, and
// "*.*" takes names without an extension too.
bool hasWildcard(const QString& mask)
{
    return mask.contains(QLatin1Char('*')) || mask.contains(QLatin1Char('?'));
}

QRegularExpression maskExpression(const QString& mask)
{
    QString pattern;
    for (const QChar c : (mask == QLatin1String("*.*") ? QStringLiteral("*") : mask)) {
        if (c == QLatin1Char('*'))
            pattern += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The file part of a stored name, whichever system wrote it ("c:\data\a.db", "/srv/data/a.db", "c:a.db").
QString storedFilePart(const QString& name)
{
    qsizetype cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0 && name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        cut = 1;
    return name.mid(cut + 1);
}

// One archive volume being written: a temporary file beside its final name, renamed only when the whole
// archive is complete, so a failed or stopped backup leaves an earlier archive of the same name whole.
class VolumeOut
{
public:
    ~VolumeOut() { discard(); }

    bool create(const QString& finalPath)
    {
        m_final = finalPath;
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_file.setFileName(
                finalPath +
                QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                // Held while the file lives: a partial file nobody holds is left from a run that died.
                ::flock(m_file.handle(), LOCK_EX | LOCK_NB);
                break;
            }
            if (m_file.error() != QFileDevice::OpenError || !QFileInfo::exists(m_file.fileName()))
                return false;
        }
        if (!m_file.isOpen())
            return false;
        m_temp = m_file.fileName();
        m_buffer.resize(256 * 1024);
        m_used = 0;
        m_pos = 0;
        m_written = 0;
        m_synced = 0;
        m_hash.reset();
        m_digest.clear();
        return true;
    }
    QString tempName() const { return m_temp; }
    QString finalName() const { return m_final; }
    QByteArray sha256()
    {
        if (m_digest.isEmpty())
            m_digest = m_hash.hexResult();
        return m_digest;
    }
    bool write(const char* data, qint64 size)
    {
        m_pos += size;
        m_hash.addData(data, size);
        if (m_used + size > m_buffer.size() && !flushBuffer())
            return false;
        if (size >= m_buffer.size())
            return m_file.write(data, size) == size;
        std::memcpy(m_buffer.data() + m_used, data, size_t(size));
        m_used += size;
        return true;
    }
    bool writeInt32(qint32 v)
    {
        char b[4];
        putInt32(b, v);
        return write(b, 4);
    }
    qint64 pos() const { return m_pos; }
    // Flushes and syncs; the file stays open (and locked) under its temporary name until commit().
    bool finish()
    {
        const bool ok = flushBuffer() && ::fsync(m_file.handle()) == 0;
        return ok && m_file.error() == QFileDevice::NoError;
    }
    bool commit()
    {
        if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_final).constData()) != 0)
            return false;
        m_temp.clear();
        m_file.close();
        return true;
    }
    void discard()
    {
        if (m_file.isOpen())
            m_file.close();
        if (!m_temp.isEmpty())
            QFile::remove(m_temp);
        m_temp.clear();
    }

private:
    bool flushBuffer()
    {
        if (m_used > 0 && m_file.write(m_buffer.constData(), m_used) != m_used)
            return false;
        m_written += m_used;
        m_used = 0;
        // The disk starts writing while the rest is packed, so the closing fsync finds little.
        if (m_written - m_synced >= 8 * 1024 * 1024) {
            ::sync_file_range(m_file.handle(), m_synced, m_written - m_synced, SYNC_FILE_RANGE_WRITE);
            m_synced = m_written;
        }
        return true;
    }

    QFile m_file;
    QString m_final;
    QString m_temp;
    QByteArray m_buffer;
    qint64 m_used = 0;
    qint64 m_pos = 0;
    qint64 m_written = 0;
    qint64 m_synced = 0;
    Sha256 m_hash;
    QByteArray m_digest;
};

// An archive volume being read, through a buffer; every read says whether the bytes were there.
class VolumeIn
{
public:
    bool open(const QString& path)
    {
        m_file.close();
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        m_size = m_file.size();
        m_buffer.resize(256 * 1024);
        m_bufferStart = 0;
        m_bufferPos = 0;
        m_bufferLength = 0;
        return true;
    }
    void close() { m_file.close(); }
    qint64 remaining() const { return m_size - (m_bufferStart + m_bufferPos); }

    bool read(char* dst, qint64 n)
    {
        if (n < 0 || n > remaining())
            return false;
        while (n > 0) {
            if (m_bufferPos == m_bufferLength && !refill())
                return false;
            const qint64 take = qMin(n, m_bufferLength - m_bufferPos);
            std::memcpy(dst, m_buffer.constData() + m_bufferPos, size_t(take));
            m_bufferPos += take;
            dst += take;
            n -= take;
        }
        return true;
    }
    bool readInt32(qint32& v)
    {
        char b[4];
        if (!read(b, 4))
            return false;
        v = getInt32(b);
        return true;
    }
    bool skip(qint64 n)
    {
        if (n < 0 || n > remaining())
            return false;
        if (n <= m_bufferLength - m_bufferPos) {
            m_bufferPos += n;
            return true;
        }
        const qint64 target = m_bufferStart + m_bufferPos + n;
        if (!m_file.seek(target))
            return false;
        m_bufferStart = target;
        m_bufferPos = 0;
        m_bufferLength = 0;
        return true;
    }

private:
    bool refill()
    {
        m_bufferStart += m_bufferLength;
        m_bufferPos = 0;
        m_bufferLength = 0;
        const qint64 got = m_file.read(m_buffer.data(), m_buffer.size());
        if (got <= 0)
            return false;
        m_bufferLength = got;
        return true;
    }

    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_bufferPos = 0;
    qint64 m_bufferLength = 0;
};

// Reads up to limit bytes (at most BlockSize), as many as the file still has: less only at its end. -1 on a
// read error.
int readBlock(QFile& file, char* dst, qint64 limit)
{
    const int want = int(qMin<qint64>(limit, TQnBackupFile::BlockSize));
    int got = 0;
    while (got < want) {
        const qint64 n = file.read(dst + got, want - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += int(n);
    }
    return got;
}

// The checksum file: one "hex  name" line per volume, as sha256sum writes and checks it. Bounded: even 999
// volumes with long names stay far below the limit.
constexpr qint64 MaxChecksumBytes = 1024 * 1024;

bool readChecksums(const QString& path, QHash<QString, QByteArray>* sums)
{
    QFile f(path);
    if (f.size() > MaxChecksumBytes || !f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& raw : f.read(MaxChecksumBytes).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype space = line.indexOf(' ');
        if (space != 64)
            return false;
        QByteArray name = line.mid(space).trimmed();
        if (name.startsWith('*')) // sha256sum's binary mark
            name.remove(0, 1);
        sums->insert(QFile::decodeName(name), line.left(64).toLower());
    }
    return !sums->isEmpty();
}

QByteArray fileSha256(const QString& path)
{
    return Sha256::ofFile(path);
}

// A database file among the sources: SQLite's header, whatever the name.
bool isSqliteFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// A consistent copy of the database at path, taken with SQLite's online backup under a read transaction, so
// a process writing it meanwhile cannot leave a torn file in the archive.
bool snapshotDatabase(const QString& path, const QString& copy, QString* why)
{
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool ok = false;
    const QByteArray srcName = QFile::encodeName(path);
    const QByteArray dstName = QFile::encodeName(copy);
    if (sqlite3_open_v2(srcName.constData(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(dstName.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        // A writer holds its lock only for the length of a commit; wait that long, not for ever.
        int rc = SQLITE_ERROR;
        if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
            QElapsedTimer waited;
            waited.start();
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    if (waited.elapsed() > 5000)
                        break;
                    sqlite3_sleep(50);
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            ok = rc == SQLITE_DONE;
        }
        if (!ok)
            *why = QString::fromUtf8(rc == SQLITE_ERROR ? sqlite3_errmsg(dst) : sqlite3_errstr(rc));
    } else {
        *why = QString::fromUtf8(sqlite3_errmsg(src ? src : dst));
    }
    sqlite3_close(src);
    sqlite3_close(dst);
    return ok;
}

// A read transaction on a database file in rollback-journal mode: no writer can commit while it lasts, so the
// file's bytes read meanwhile are one committed state, and the file is archived as it is, without a copy.
// A database in WAL mode keeps commits beside the file: it goes through a snapshot instead.
class DatabaseReadLock
{
public:
    DatabaseReadLock() = default;
    ~DatabaseReadLock()
    {
        if (m_db) {
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }
    DatabaseReadLock(const DatabaseReadLock&) = delete;
    DatabaseReadLock& operator=(const DatabaseReadLock&) = delete;

    static bool rollbackJournal(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray header = f.read(20);
        // Bytes 18 and 19, the write and read versions: 1 rollback journal, 2 WAL.
        return header.size() == 20 && header.at(18) == 1 && header.at(19) == 1;
    }

    bool take(const QString& path, QString* why)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            *why = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        // A writer holds its lock only for the length of a commit; wait that long, not for ever.
        sqlite3_busy_timeout(m_db, 5000);
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            *why = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
            sqlite3_free(message);
            return false;
        }
        return true;
    }

private:
    sqlite3* m_db = nullptr;
};

// Removes the partial volumes of archive (and of its numbered volumes) left by a backup that died: their
// writer held a lock on each, which went with it. A backup still running keeps its own.
void removeStaleParts(const QString& archive)
{
    const QFileInfo fi(archive);
    const QString stem = TQnBackupFile::volumeName(fi.fileName(), 1).chopped(3);
    for (const QFileInfo& part : fi.dir().entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        const QString name = part.fileName();
        if (!TQnBackupFile::isPartialFile(name))
            continue;
        const QString base = name.chopped(14); // ".xxxxxxxx.part"
        const bool ours = base == fi.fileName() ||
                          (base.startsWith(stem) && base.size() == stem.size() + 3 && base.right(3).toInt() > 0);
        if (!ours)
            continue;
        QFile f(part.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (::flock(f.handle(), LOCK_EX | LOCK_NB) == 0)
            QFile::remove(part.absoluteFilePath());
        f.close();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Backup

class TQnBackupFile::Writer
{
public:
    struct Item
    {
        QString path;      // the file to read
        QByteArray stored; // the name in the archive
        QString original;  // the file whose date is stored, when path is a snapshot of it
        qint64 size = 0;   // as counted in the header: exactly this much is stored
    };

    Writer(TQnBackupFile& owner, const QString& destination)
        : m_owner(owner), m_destination(destination),
          m_pipeline(BlockPipeline::Work::Deflate, owner.zlibLevel(), owner.m_threads)
    {
    }

    bool run(const QList<Item>& items, qint64 total, qint32 fileCount);

private:
    bool writeFile(const Item& item);
    bool fill(QFile& in, bool& eof);
    bool openVolume();
    bool nextVolume();
    bool out(const char* data, qint64 size);
    bool outInt32(qint32 v);

    TQnBackupFile& m_owner;
    QString m_destination;
    BlockPipeline m_pipeline;
    std::vector<std::unique_ptr<VolumeOut>> m_volumes;
    int m_volume = 0;
    qint64 m_blocksInVolume = 0;
    bool m_continuation = false; // the current volume began in the middle of a file
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_left = 0; // bytes of the current file still to read
};

bool TQnBackupFile::Writer::out(const char* data, qint64 size)
{
    if (m_owner.m_errorCode)
        return false;
    if (!m_volumes.back()->write(data, size)) {
        m_owner.setError(errWriteArchive,
                         m_volumes.back()->finalName() + QStringLiteral(" (") + systemErrorText() + QLatin1Char(')'));
        return false;
    }
    return true;
}

bool TQnBackupFile::Writer::outInt32(qint32 v)
{
    char b[4];
    putInt32(b, v);
    return out(b, 4);
}

bool TQnBackupFile::Writer::openVolume()
{
    auto volume = std::make_unique<VolumeOut>();
    const QString path = m_volume == 0 ? m_destination : volumeName(m_destination, m_volume);
    QString why;
    if (!checkOutputFile(path, &why)) {
        m_owner.setError(errWriteArchive, why);
        return false;
    }
    if (!volume->create(path)) {
        m_owner.setError(errWriteArchive, path + QStringLiteral(" (") + systemErrorText() + QLatin1Char(')'));
        return false;
    }
    m_volumes.push_back(std::move(volume));
    m_blocksInVolume = 0;
    return true;
}

bool TQnBackupFile::Writer::nextVolume()
{
    if (m_volume >= MaxVolume) {
        m_owner.setError(errWriteArchive,
                         QStringLiteral("分卷超过 %1 个,请把每卷的大小设大一些: %2").arg(MaxVolume).arg(m_destination));
        return false;
    }
    ++m_volume;
    const QByteArray record = NextDisk + volumeDigits(m_volume).toLatin1();
    if (!outInt32(qint32(record.size())) || !out(record.constData(), record.size()))
        return false;
    if (!m_volumes.back()->finish()) {
        m_owner.setError(errWriteArchive,
                         m_volumes.back()->finalName() + QStringLiteral(" (") + systemErrorText() + QLatin1Char(')'));
        return false;
    }
    if (!m_owner.needDisk(m_volume))
        return false;
    if (!openVolume())
        return false;
    m_continuation = true;
    return true;
}

bool TQnBackupFile::Writer::fill(QFile& in, bool& eof)
{
    while (!eof && !m_pipeline.full()) {
        BlockPipeline::Slot* slot = m_pipeline.next();
        const int n = readBlock(in, slot->input, m_left);
        if (n < 0) {
            m_owner.setError(errReadFile, in.fileName() + QStringLiteral(" (") + in.errorString() + QLatin1Char(')'));
            return false;
        }
        m_left -= n;
        // The header counts each file's size as it was when the backup began; a file that grows meanwhile
        // gives that much, one that shrinks cannot be stored as counted.
        if (n < BlockSize && m_left > 0) {
            m_owner.setError(errReadFile, QStringLiteral("%1 (备份过程中文件变小了)").arg(in.fileName()));
            return false;
        }
        if (m_left == 0)
            eof = true;
        if (n == 0)
            break;
        slot->inputLength = n;
        m_pipeline.submit(true);
    }
    return true;
}

bool TQnBackupFile::Writer::writeFile(const Item& item)
{
    const QFileInfo fi(item.original.isEmpty() ? item.path : item.original);
    if (!outInt32(qint32(item.stored.size())) || !out(item.stored.constData(), item.stored.size()))
        return false;
    QFile in(item.path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_owner.setError(errReadFile,
                         fi.absoluteFilePath() + QStringLiteral(" (") + in.errorString() + QLatin1Char(')'));
        return false;
    }
    if (!outInt32(dosDateTime(fi.lastModified())))
        return false;
    const QString display = item.stored == FileListName ? QString::fromLatin1(FileListName) : fi.absoluteFilePath();
    m_left = item.size;
    bool eof = m_left == 0;
    if (!fill(in, eof))
        return false;
    for (;;) {
        if (!out(Magic, 4))
            return false;
        while (m_owner.m_running && !m_pipeline.empty()) {
            // Room for one more block, its end and the next-disk record; a volume that began in the middle
            // of a file always takes one block, so that even a tiny volume size makes progress.
            const qint64 maxSize = m_owner.m_maxSize;
            if (maxSize != 0 && m_volumes.back()->pos() >= maxSize - VolumeReserve &&
                !(m_continuation && m_blocksInVolume == 0))
                break;
            BlockPipeline::Slot* slot = m_pipeline.front();
            if (slot->result == BlockPipeline::Result::Failed) {
                m_owner.setError(errCompression);
                return false;
            }
            const qint32 length = slot->result == BlockPipeline::Result::Raw ? -slot->length() : slot->length();
            if (!outInt32(length) || !out(slot->data(), slot->length()))
                return false;
            ++m_blocksInVolume;
            m_done += slot->inputLength;
            m_pipeline.pop();
            m_owner.letEventsRun();
            if (!m_owner.progress(display, m_done, m_total))
                break;
            if (!fill(in, eof))
                return false;
        }
        if (!outInt32(0))
            return false;
        if (!m_owner.m_running || m_pipeline.empty())
            break;
        if (!nextVolume())
            return false;
    }
    return true;
}

bool TQnBackupFile::Writer::run(const QList<Item>& items, qint64 total, qint32 fileCount)
{
    m_total = total;
    if (!openVolume())
        return false;
    const QByteArray title = Gbk::encodeName(m_owner.m_backupTitle);
    // The header keeps 32 bits; beyond 2 GB it says "at least this much" while progress counts in 64 bits.
    const qint32 totalField = qint32(qMin<qint64>(total, std::numeric_limits<qint32>::max()));
    if (!outInt32(qint32(title.size())) || !out(title.constData(), title.size()) || !outInt32(totalField) ||
        !outInt32(fileCount))
        return false;

    bool ok = true;
    for (const Item& item : items) {
        if (!m_owner.m_running)
            break;
        ok = writeFile(item);
        if (m_owner.m_setArchiveFlag && item.stored != FileListName)
            clearArchiveAttribute(item.original.isEmpty() ? item.path : item.original);
        if (!ok)
            break;
        if (item.stored != FileListName)
            ++m_owner.m_fileCount;
    }
    if (!ok || !m_owner.m_running || m_owner.m_errorCode)
        return false;
    if (!outInt32(0) || !m_volumes.back()->finish()) {
        m_owner.setError(errWriteArchive,
                         m_volumes.back()->finalName() + QStringLiteral(" (") + systemErrorText() + QLatin1Char(')'));
        return false;
    }
    // The checksums of the volumes, ready beside them before any takes its name. An earlier checksum file
    // goes first, so that it never stands beside volumes it does not describe.
    const QString sumsPath = checksumName(m_destination);
    QString why;
    if (!checkOutputFile(sumsPath, &why)) {
        m_owner.setError(errWriteArchive, why);
        return false;
    }
    QSaveFile sums(sumsPath);
    QByteArray lines;
    for (const auto& volume : m_volumes)
        lines += volume->sha256() + "  " + QFile::encodeName(QFileInfo(volume->finalName()).fileName()) + '\n';
    if (!sums.open(QIODevice::WriteOnly) || sums.write(lines) != lines.size()) {
        m_owner.setError(errWriteArchive, sumsPath + QStringLiteral(" (") + sums.errorString() + QLatin1Char(')'));
        return false;
    }
    QFile::remove(sumsPath);
    // Every volume is complete: only now do they take their names, the first one last.
    for (size_t i = m_volumes.size(); i-- > 0;) {
        if (!m_volumes[i]->commit()) {
            m_owner.setError(errWriteArchive,
                             m_volumes[i]->finalName() + QStringLiteral(" (") + systemErrorText() + QLatin1Char(')'));
            return false;
        }
    }
    if (!sums.commit()) {
        m_owner.setError(errWriteArchive, sumsPath + QStringLiteral(" (") + sums.errorString() + QLatin1Char(')'));
        return false;
    }
    for (size_t i = 0; i < m_volumes.size(); ++i)
        m_owner.m_volumeFiles << (i == 0 ? m_destination : volumeName(m_destination, int(i)));
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Restore and list

class TQnBackupFile::Reader
{
public:
    enum class Mode
    {
        Restore,
        List
    };

    Reader(TQnBackupFile& owner, Mode mode)
        : m_owner(owner), m_mode(mode), m_pipeline(BlockPipeline::Work::Inflate, 0, owner.m_threads)
    {
    }
    ~Reader()
    {
        discardCurrent();
        discardPending();
    }

    bool run(const QString& source, const QString& destinationFolder, ArchiveInfo* info);

private:
    enum class Kind
    {
        None,
        Skip,
        Restore,
        Count
    };

    bool readHeader(ArchiveInfo* info);
    bool readSegment();
    bool consumeOne();
    bool drain();
    bool finishCurrent();
    void discardCurrent();
    void discardPending();
    bool commitPending();
    bool changeVolume(const QByteArray& name);
    bool beginFile(const QByteArray& rawName);
    QString placeTarget(const QString& name) const;
    bool fail(int code, const QString& detail = QString())
    {
        m_owner.setError(code, detail);
        return false;
    }
    bool loadChecksums();
    bool verifyVolume(const QString& path);
    bool checkTotals();

    TQnBackupFile& m_owner;
    Mode m_mode;
    BlockPipeline m_pipeline;
    VolumeIn m_in;
    QString m_source;
    QString m_folder;
    ArchiveInfo* m_info = nullptr;
    int m_volume = 0;
    qint64 m_total = 0;
    qint64 m_done = 0;
    // What the header promises and what was read, compared at the end.
    qint32 m_headerTotal = 0;
    qint32 m_headerFiles = 0;
    qint32 m_filesSeen = 0;
    bool m_haveChecksums = false;
    QHash<QString, QByteArray> m_checksums;

    // The file whose blocks are being read; it stays open across a volume change.
    Kind m_kind = Kind::None;
    QString m_target;
    qint32 m_fileDate = 0;
    std::unique_ptr<QFile> m_out;
    // Its bytes go out in large writes, and to the disk while the archive is still being read.
    static constexpr qsizetype OutBufferSize = 1024 * 1024;
    static constexpr qint64 WritebackStep = 8 * 1024 * 1024;
    bool writeOut(const char* data, int length);
    bool flushOut();
    QByteArray m_outBuffer;
    qint64 m_outWritten = 0;
    qint64 m_outSynced = 0;
    // Files written whole under a temporary name beside their place; they take their names only when the
    // whole archive has been read and found as the header and the checksums describe it.
    struct Pending
    {
        QString temp;
        QString target;
    };
    QList<Pending> m_pending;
};

QString TQnBackupFile::Reader::placeTarget(const QString& name) const
{
    if (name.contains(QChar(0)))
        return {};
    if (!m_folder.isEmpty()) {
        // Only the file part is used, so no stored name can lead out of the folder.
        const QString part = storedFilePart(name);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        return m_folder + part;
    }
    // The stored full path, when it is one here: absolute and without "." or ".." steps.
    if (!QDir::isAbsolutePath(name) || QDir::cleanPath(name) != name)
        return {};
    return name;
}

bool TQnBackupFile::Reader::readHeader(ArchiveInfo* info)
{
    qint32 titleLength = 0;
    if (!m_in.readInt32(titleLength) || titleLength < 0 || titleLength > MaxTitleBytes ||
        titleLength > m_in.remaining())
        return false;
    QByteArray title(titleLength, Qt::Uninitialized);
    qint32 totalSize = 0;
    qint32 fileCount = 0;
    if (!m_in.read(title.data(), titleLength) || !m_in.readInt32(totalSize) || !m_in.readInt32(fileCount))
        return false;
    m_total = totalSize > 0 ? totalSize : 0;
    m_headerTotal = totalSize;
    m_headerFiles = fileCount;
    if (info) {
        info->Title = Gbk::decodeName(title);
        info->TotalSize = totalSize;
        info->FileCount = fileCount;
    }
    return true;
}

bool TQnBackupFile::Reader::consumeOne()
{
    BlockPipeline::Slot* slot = m_pipeline.front();
    if (slot->result == BlockPipeline::Result::Failed) {
        m_pipeline.pop();
        return fail(errCompression);
    }
    const int length = slot->length();
    if (m_kind == Kind::Restore && !writeOut(slot->data(), length)) {
        m_pipeline.pop();
        return fail(errReadFile, m_target + QStringLiteral(" (") + m_out->errorString() + QLatin1Char(')'));
    }
    if (m_kind == Kind::Count && m_info && !m_info->Entries.isEmpty())
        m_info->Entries.last().Size += length;
    m_pipeline.pop();
    m_done += length;
    m_owner.letEventsRun();
    m_owner.progress(m_mode == Mode::List ? m_info->Entries.last().Name : m_target, m_done, m_total);
    return true;
}

bool TQnBackupFile::Reader::drain()
{
    while (!m_pipeline.empty()) {
        if (!m_owner.m_running || m_owner.m_errorCode) {
            m_pipeline.front();
            m_pipeline.pop();
            continue;
        }
        consumeOne();
    }
    return m_owner.m_running && !m_owner.m_errorCode;
}

bool TQnBackupFile::Reader::readSegment()
{
    char magic[4];
    if (!m_in.read(magic, 4))
        return fail(errReadArchive);
    if (std::memcmp(magic, Magic, 4) != 0)
        return fail(errInvalidArchive);
    for (;;) {
        qint32 length = 0;
        if (!m_in.readInt32(length))
            return fail(errReadArchive);
        if (length == 0)
            return true;
        // A block never holds more than BlockSize bytes, packed or raw.
        const qint64 size = length < 0 ? -qint64(length) : qint64(length);
        if (size > BlockSize)
            return fail(errInvalidArchive);
        if (m_kind == Kind::None || m_kind == Kind::Skip) {
            if (!m_in.skip(size))
                return fail(errReadArchive);
            m_owner.letEventsRun();
            continue;
        }
        BlockPipeline::Slot* slot = m_pipeline.next();
        if (!m_in.read(slot->input, size))
            return fail(errReadArchive);
        slot->inputLength = int(size);
        m_pipeline.submit(length > 0);
        if (m_pipeline.full() && !consumeOne())
            return false;
        if (!m_owner.m_running)
            return false;
    }
}

bool TQnBackupFile::Reader::finishCurrent()
{
    const bool ok = drain();
    if (m_kind == Kind::Restore && ok && !flushOut()) {
        const QString cause = m_out->errorString();
        discardCurrent();
        return fail(errReadFile, m_target + QStringLiteral(" (") + cause + QLatin1Char(')'));
    }
    if (m_kind == Kind::Restore && ok) {
        if (m_owner.OnFileRestored)
            m_owner.OnFileRestored(&m_owner, m_target, m_out.get());
        // Written and flushed before the date is set, so the date stays.
        const bool written = m_out->flush() && ::fsync(m_out->handle()) == 0;
        const QDateTime when = fromDosDateTime(m_fileDate);
        if (when.isValid())
            m_out->setFileTime(when, QFileDevice::FileModificationTime);
        const QString cause = m_out->errorString();
        m_out->close();
        m_pending.append({m_out->fileName(), m_target});
        m_out.reset();
        if (!written) {
            m_kind = Kind::None;
            return fail(errOverwrite, m_target + QStringLiteral(" (") + cause + QLatin1Char(')'));
        }
    }
    if (!ok)
        discardCurrent();
    m_kind = Kind::None;
    return ok;
}

bool TQnBackupFile::Reader::writeOut(const char* data, int length)
{
    if (m_outBuffer.size() + length > OutBufferSize && !flushOut())
        return false;
    m_outBuffer.append(data, length);
    return true;
}

bool TQnBackupFile::Reader::flushOut()
{
    if (!m_outBuffer.isEmpty() && m_out->write(m_outBuffer) != m_outBuffer.size())
        return false;
    m_outWritten += m_outBuffer.size();
    m_outBuffer.resize(0);
    // The disk starts writing what is there while the rest is unpacked, so the closing fsync finds little.
    if (m_outWritten - m_outSynced >= WritebackStep) {
        ::sync_file_range(m_out->handle(), m_outSynced, m_outWritten - m_outSynced, SYNC_FILE_RANGE_WRITE);
        m_outSynced = m_outWritten;
    }
    return true;
}

void TQnBackupFile::Reader::discardCurrent()
{
    m_outBuffer.resize(0);
    if (m_out) {
        m_out->close();
        m_out->remove(); // the temporary file goes; an earlier file of that name stays whole
        m_out.reset();
    }
    m_kind = Kind::None;
}

void TQnBackupFile::Reader::discardPending()
{
    for (const Pending& p : std::as_const(m_pending))
        QFile::remove(p.temp);
    m_pending.clear();
}

bool TQnBackupFile::Reader::commitPending()
{
    while (!m_pending.isEmpty()) {
        const Pending p = m_pending.takeFirst();
        // rename() replaces a link found there by the file, never writes through it.
        if (std::rename(QFile::encodeName(p.temp).constData(), QFile::encodeName(p.target).constData()) != 0) {
            const QString cause = systemErrorText();
            QFile::remove(p.temp);
            return fail(errOverwrite, p.target + QStringLiteral(" (") + cause + QLatin1Char(')'));
        }
    }
    return true;
}

bool TQnBackupFile::Reader::changeVolume(const QByteArray& name)
{
    // "NEXT:DISK" and three digits; volumes only go forward, so a damaged archive cannot loop.
    const QByteArray digits = name.mid(NextDisk.size());
    bool isNumber = digits.size() == 3;
    for (char c : digits)
        isNumber = isNumber && c >= '0' && c <= '9';
    const int volume = isNumber ? digits.toInt() : 0;
    if (name.size() != NextDisk.size() + 3 || !isNumber || volume <= m_volume)
        return fail(errInvalidArchive);
    if (!drain())
        return false;
    m_in.close();
    const QString path = volumeName(m_source, volume);
    for (;;) {
        if (!m_owner.needDisk(volume))
            return false;
        if (QFileInfo(path).isFile())
            break;
    }
    if (!verifyVolume(path))
        return false;
    if (!m_in.open(path))
        return fail(errReadArchive, path);
    m_volume = volume;
    if (m_info)
        m_info->Volumes = volume + 1;
    return readSegment();
}

bool TQnBackupFile::Reader::beginFile(const QByteArray& rawName)
{
    qint32 fileDate = 0;
    if (!m_in.readInt32(fileDate))
        return fail(errReadArchive);
    const QString name = Gbk::decodeName(rawName);
    m_fileDate = fileDate;
    if (rawName != FileListName)
        ++m_filesSeen;
    // Files not restored are unpacked all the same: their sizes are checked against the header.
    m_kind = Kind::Count;
    m_target = name;
    if (m_mode == Mode::List) {
        m_info->Entries.append({name, fileDate, 0});
        return readSegment();
    }
    if (rawName == FileListName)
        return readSegment();

    QString target = placeTarget(name);
    bool doRestore = false;
    if (!target.isEmpty()) {
        const QFileInfo fi(target);
        const bool exists = fi.exists();
        // DOS dates compare as unsigned, so years from 2044 on still count as later.
        const bool older = exists && quint32(dosDateTime(fi.lastModified())) < quint32(fileDate);
        switch (m_owner.m_restoreMode) {
        case rmAll:
            doRestore = true;
            break;
        case rmNoOverwrite:
            doRestore = !exists;
            break;
        case rmNewer:
            doRestore = !exists || older;
            break;
        case rmExisting:
            doRestore = exists;
            break;
        case rmExistingNewer:
            doRestore = older;
            break;
        }
        if (m_owner.OnRestoreFile)
            m_owner.OnRestoreFile(&m_owner, target, fileDate, doRestore);
    }
    if (target.isEmpty()) {
        m_owner.m_skippedFiles << name;
        return readSegment();
    }
    if (!doRestore)
        return readSegment();
    // Never through a link: the file would land wherever the link points, outside the folder.
    QString why;
    if (!checkOutputFile(target, &why))
        return fail(errOverwrite, why);
    const QString folder = QFileInfo(target).absolutePath();
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir()) {
        m_owner.m_skippedFiles << name;
        return readSegment();
    }
    m_out = std::make_unique<QFile>();
    for (int attempt = 0; attempt < 20 && !m_out->isOpen(); ++attempt) {
        m_out->setFileName(
            target + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!m_out->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) &&
            !QFileInfo::exists(m_out->fileName()))
            break;
    }
    if (!m_out->isOpen()) {
        const QString cause = m_out->errorString();
        m_out.reset();
        return fail(errReadFile, target + QStringLiteral(" (") + cause + QLatin1Char(')'));
    }
    m_outBuffer.resize(0);
    m_outWritten = 0;
    m_outSynced = 0;
    m_target = target;
    m_kind = Kind::Restore;
    return readSegment();
}

bool TQnBackupFile::Reader::loadChecksums()
{
    const QString path = checksumName(m_source);
    if (!QFileInfo::exists(path))
        return true; // archives of peers and of earlier versions have none
    if (!readChecksums(path, &m_checksums))
        return fail(errDamaged, QStringLiteral("校验文件不可读或格式不对: ") + path);
    m_haveChecksums = true;
    return true;
}

bool TQnBackupFile::Reader::verifyVolume(const QString& path)
{
    if (!m_haveChecksums)
        return true;
    const QString name = QFileInfo(path).fileName();
    const auto it = m_checksums.constFind(name);
    if (it == m_checksums.constEnd())
        return fail(errDamaged, QStringLiteral("校验文件中没有 %1").arg(path));
    if (fileSha256(path) != it.value())
        return fail(errDamaged, QStringLiteral("校验和不符: %1").arg(path));
    return true;
}

bool TQnBackupFile::Reader::checkTotals()
{
    // Beyond 2 GB the header keeps "at least this much".
    const bool sizeOk =
        m_headerTotal == std::numeric_limits<qint32>::max() ? m_done >= m_headerTotal : m_done == m_headerTotal;
    if (m_filesSeen == m_headerFiles && sizeOk)
        return true;
    return fail(errDamaged, QStringLiteral("%1: 备份时有 %2 个文件共 %3 字节,读到 %4 个文件共 %5 字节 "
                                           "(分卷缺少、次序或名称被改动?)")
                                .arg(m_source)
                                .arg(m_headerFiles)
                                .arg(m_headerTotal)
                                .arg(m_filesSeen)
                                .arg(m_done));
}

bool TQnBackupFile::Reader::run(const QString& source, const QString& destinationFolder, ArchiveInfo* info)
{
    m_source = source;
    m_info = info;
    m_folder = destinationFolder;
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    if (!loadChecksums() || !verifyVolume(source))
        return false;
    if (!m_in.open(source) || !readHeader(info))
        return fail(errReadArchive, source);
    QByteArray name;
    while (m_owner.m_running && !m_owner.m_errorCode) {
        qint32 nameLength = 0;
        if (!m_in.readInt32(nameLength))
            return fail(errReadArchive);
        if (nameLength == 0)
            return finishCurrent() && checkTotals() && commitPending(); // EndMark
        if (nameLength < 0)
            continue;
        if (nameLength > MaxNameBytes)
            return fail(errInvalidArchive);
        if (nameLength > m_in.remaining())
            return fail(errReadArchive);
        name.resize(nameLength);
        if (!m_in.read(name.data(), nameLength))
            return fail(errReadArchive);
        if (name.startsWith(NextDisk)) {
            if (!changeVolume(name))
                return false;
            continue;
        }
        if (!finishCurrent())
            return false;
        if (!beginFile(name))
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------

TQnBackupFile::TQnBackupFile(QObject* parent) : QObject(parent)
{
    // The main thread reads and writes; the zlib work goes to one worker per core.
    m_threads = qBound(1, QThread::idealThreadCount(), 8);
}

TQnBackupFile::~TQnBackupFile() = default;

void TQnBackupFile::setBackupMode(TBackupMode mode)
{
    m_backupMode = mode;
    if (mode == bmIncremental)
        m_setArchiveFlag = true;
}

int TQnBackupFile::zlibLevel() const
{
    switch (m_compressionLevel) {
    case clFastest:
        return 1;
    case clNone:
        return 0;
    case clDefault:
        return 6; // zlib's default
    case clMax:
        return 9;
    }
    return 1;
}

QString TQnBackupFile::errorText(int code)
{
    switch (code) {
    case errReadFile:
        return QStringLiteral("不能读文件");
    case errOverwrite:
        return QStringLiteral("覆盖文件失败");
    case errReadArchive:
        return QStringLiteral("不能读备份的文件");
    case errWriteArchive:
        return QStringLiteral("不能写备份的文件");
    case errInvalidArchive:
        return QStringLiteral("无效的备份文件");
    case errCompression:
        return QStringLiteral("压缩错误");
    case errFileIdTemp:
        return QStringLiteral("不能建立临时文件去保存文件标示");
    case errDamaged:
        return QStringLiteral("备份文件已损坏");
    default:
        return {};
    }
}

QString TQnBackupFile::checksumName(const QString& archive)
{
    return archive + QStringLiteral(".sha256");
}

bool TQnBackupFile::isPartialFile(const QString& fileName)
{
    static const QRegularExpression partial(QStringLiteral("\\.[0-9a-f]{8}\\.part$"));
    return partial.match(fileName).hasMatch();
}

QString TQnBackupFile::volumeDigits(int volume)
{
    return (QStringLiteral("00") + QString::number(volume)).right(3);
}

QString TQnBackupFile::volumeName(const QString& archive, int volume)
{
    // The extension is whatever follows the last dot of the file name ("… 10.30备份文件" ends in ".30备份文件").
    const qsizetype slash = archive.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = archive.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? archive.left(dot) : archive;
    return stem + QLatin1Char('.') + volumeDigits(volume);
}

qint32 TQnBackupFile::dosDateTime(const QDateTime& when)
{
    QDateTime local = when.toLocalTime();
    const QDate first(1980, 1, 1);
    const QDate last(2107, 12, 31);
    if (!local.isValid() || local.date() < first)
        local = QDateTime(first, QTime(0, 0));
    else if (local.date() > last)
        local = QDateTime(last, QTime(23, 59, 58));
    const QDate d = local.date();
    const QTime t = local.time();
    const quint32 date = (quint32(d.year() - 1980) << 9) | (quint32(d.month()) << 5) | quint32(d.day());
    const quint32 time = (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    return qint32((date << 16) | time);
}

QDateTime TQnBackupFile::fromDosDateTime(qint32 value)
{
    const quint32 u = quint32(value);
    const quint32 date = u >> 16;
    const quint32 time = u & 0xFFFF;
    const QDate d(int(1980 + (date >> 9)), int((date >> 5) & 15), int(date & 31));
    const QTime t(int(time >> 11), int((time >> 5) & 63), int((time & 31) * 2));
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

void TQnBackupFile::setError(int code, const QString& detail)
{
    if (m_errorCode == 0) {
        m_errorCode = code;
        m_errorDetail = detail;
    }
    m_running = false;
}

void TQnBackupFile::reportError()
{
    if (m_errorCode == 0)
        return;
    // Without a handler the caller reads ErrorCode() and errorString() afterwards.
    if (OnError)
        OnError(this, m_errorCode, errorText(m_errorCode));
}

bool TQnBackupFile::progress(const QString& fileName, qint64 done, qint64 total)
{
    if (!OnProgress)
        return m_running;
    int percent = 0;
    if (total > 0)
        percent = int(qMin<qint64>(100, done * 100 / total));
    bool doContinue = true;
    OnProgress(this, fileName, percent, doContinue);
    if (!doContinue && m_running) {
        m_running = false;
        m_stopped = true;
    }
    return m_running;
}

void TQnBackupFile::finalProgress()
{
    // The closing call reports 100 %; there is nothing left for it to stop.
    if (!OnProgress)
        return;
    bool doContinue = true;
    OnProgress(this, QString(), 100, doContinue);
}

bool TQnBackupFile::needDisk(int volume)
{
    bool doContinue = true;
    if (OnNeedDisk)
        OnNeedDisk(this, volume, doContinue);
    else
        doContinue = askOkCancel(QStringLiteral("请插入一个空白的磁盘%1并且按《确定》按钮继续。").arg(volume));
    if (!doContinue) {
        m_running = false;
        m_stopped = true;
    }
    return doContinue;
}

void TQnBackupFile::letEventsRun()
{
    // Window messages run now and then, not after every 16 KB block: the loop stays fast and the window
    // stays responsive.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    if (now - m_lastEvents < EventInterval)
        return;
    m_lastEvents = now;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

QStringList TQnBackupFile::SourceFiles(const QString& source, const QString& destination, bool wholeFolder,
                                       bool changedOnly)
{
    const QString destinationPath = QFileInfo(destination).absoluteFilePath();
    const QString destinationCanonical = QFileInfo(destination).canonicalFilePath();
    QStringList files;
    QSet<QString> seen;
    // Names keep their case: Linux file systems tell "a.db" from "A.DB".
    const QString checksumPath = checksumName(destinationPath);
    auto add = [&](const QFileInfo& fi) {
        const QString path = fi.absoluteFilePath();
        if (seen.contains(path) || path == destinationPath || path == checksumPath)
            return;
        // A volume being written by a backup (this one or another): never complete, never archived.
        if (isPartialFile(fi.fileName()))
            return;
        if (!destinationCanonical.isEmpty() && fi.canonicalFilePath() == destinationCanonical)
            return;
        if (changedOnly && !archiveAttributeSet(path))
            return;
        seen.insert(path);
        files << path;
    };
    // Regular files and links to them, hidden ones too; devices, pipes and sockets are never read.
    const QDir::Filters fileFilter = QDir::Files | QDir::Hidden | QDir::CaseSensitive;
    std::function<void(const QString&)> expand = [&](const QString& spec) {
        QString mask = spec.trimmed();
        bool subfolders = false;
        if (mask.endsWith(QLatin1String(" /s"), Qt::CaseInsensitive)) {
            subfolders = true;
            mask = mask.left(mask.size() - 3).trimmed();
        }
        const QFileInfo fi(mask);
        const QDir folder = fi.absoluteDir();
        const QString pattern = fi.fileName();
        if (subfolders) {
            const QFileInfoList dirs =
                folder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& d : dirs)
                expand(d.absoluteFilePath() + QLatin1Char('/') + pattern + QStringLiteral(" /s"));
        }
        if (pattern.isEmpty())
            return;
        if (!hasWildcard(pattern)) {
            const QFileInfo one(folder.filePath(pattern));
            if (one.isFile() && QFile::exists(one.absoluteFilePath()))
                add(one);
            return;
        }
        const QRegularExpression match = maskExpression(pattern);
        for (const QFileInfo& f : folder.entryInfoList(fileFilter, QDir::Name)) {
            if (match.match(f.fileName()).hasMatch())
                add(f);
        }
    };
    if (wholeFolder) {
        for (const QFileInfo& f : QDir(source).entryInfoList(fileFilter, QDir::Name))
            add(f);
    } else {
        expand(source);
    }

    return files;
}

bool TQnBackupFile::Backup(const QString& source, const QString& destination, bool wholeFolder)
{
    m_running = true;
    m_stopped = false;
    m_errorCode = 0;
    m_errorDetail.clear();
    m_fileCount = 0;
    m_volumeFiles.clear();
    m_skippedFiles.clear();

    const QString destinationPath = QFileInfo(destination).absoluteFilePath();
    removeStaleParts(destinationPath);
    const QStringList files = SourceFiles(source, destination, wholeFolder, m_backupMode == bmIncremental);

    progress(QString(), 0, 0);

    QList<Writer::Item> items;
    qint64 total = 0;
    qint32 fileCount = 0;
    QByteArray idList;
    // Databases are read under a read lock held to the end, or from snapshots, which live beside the archive
    // (the temporary folder may be far too small for a database).
    std::vector<std::unique_ptr<DatabaseReadLock>> readLocks;
    std::unique_ptr<QTemporaryDir> snapshots;
    for (const QString& path : std::as_const(files)) {
        const QFileInfo fi(path);
        if (!fi.exists())
            continue;
        Writer::Item item{path, Gbk::encodeName(path), QString()};
        if (m_snapshotDatabases && isSqliteFile(path) && DatabaseReadLock::rollbackJournal(path)) {
            auto lock = std::make_unique<DatabaseReadLock>();
            QString why;
            if (!lock->take(path, &why)) {
                setError(errReadFile, QStringLiteral("%1 (数据库不能取得一致的内容: %2)").arg(path, why));
                break;
            }
            readLocks.push_back(std::move(lock));
        } else if (m_snapshotDatabases && isSqliteFile(path)) {
            if (!snapshots) {
                snapshots = std::make_unique<QTemporaryDir>(
                    QFileInfo(destinationPath).dir().filePath(QStringLiteral(".vuzazo-snapshot-XXXXXX")));
                if (!snapshots->isValid()) {
                    setError(errReadFile, QStringLiteral("不能建立数据库快照的临时文件夹: %1 (%2)")
                                              .arg(snapshots->path(), snapshots->errorString()));
                    break;
                }
            }
            const QString copy = snapshots->filePath(QString::number(items.size()));
            QString why;
            if (!snapshotDatabase(path, copy, &why)) {
                setError(errReadFile, QStringLiteral("%1 (数据库不能取得一致的快照: %2)").arg(path, why));
                break;
            }
            item.original = path;
            item.path = copy;
        }
        item.size = QFileInfo(item.path).size();
        total += item.size;
        ++fileCount;
        items.append(item);
        if (m_saveFileId)
            idList += Gbk::encodeName(
                QStringLiteral("%1\t%2=%3\r\n").arg(path).arg(dosDateTime(fi.lastModified())).arg(fi.size()));
    }
    QTemporaryFile idFile(QDir::temp().filePath(QStringLiteral("FIDXXXXXX")));
    if (m_saveFileId) {
        if (!idFile.open() || idFile.write(idList) != idList.size() || !idFile.flush()) {
            setError(errFileIdTemp);
        } else {
            idFile.close();
            items.prepend({idFile.fileName(), QByteArray(FileListName), QString(), idList.size()});
            total += idList.size();
        }
    }

    bool ok = false;
    if (!m_errorCode) {
        Writer writer(*this, destinationPath);
        ok = writer.run(items, total, fileCount) && !m_errorCode;
    }
    finalProgress();
    reportError();
    return ok;
}

bool TQnBackupFile::Restore(const QString& source, const QString& destinationFolder)
{
    m_running = true;
    m_stopped = false;
    m_errorCode = 0;
    m_errorDetail.clear();
    m_skippedFiles.clear();
    if (!QFileInfo(source).isFile())
        return false;
    bool ok = false;
    {
        Reader reader(*this, Reader::Mode::Restore);
        ok = reader.run(source, destinationFolder, nullptr);
    }
    finalProgress();
    reportError();
    return ok && !m_errorCode && !m_stopped;
}

bool TQnBackupFile::List(const QString& source, ArchiveInfo* info)
{
    m_running = true;
    m_stopped = false;
    m_errorCode = 0;
    m_errorDetail.clear();
    ArchiveInfo local;
    if (!info)
        info = &local;
    *info = ArchiveInfo();
    if (!QFileInfo(source).isFile())
        return false;
    bool ok = false;
    {
        Reader reader(*this, Reader::Mode::List);
        ok = reader.run(source, QString(), info);
    }
    finalProgress();
    reportError();
    return ok && !m_errorCode && !m_stopped;
}
