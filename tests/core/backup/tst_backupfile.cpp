/*
 * Tests TQnBackupFile's Backup, Restore and List against archives that BackupTestSupport builds
 * (referenceArchive) and takes apart (parseArchive). They check byte layout, compression levels,
 * thread counts, volumes, checksum files, damaged or cut input, handlers and what lands at the
 * destination. Each test fills a QTemporaryDir, backs it up, then restores or lists with a fresh
 * object. It compares bytes, dates, error codes gathered by Errors, and every file left in the
 * folder. Disk requests are answered by an empty OnNeedDisk, or, where none is set, by the
 * RecordingSink's queued answers.
 */
#include "BackupTestSupport.h"
#include "TestSupport.h"

#include "core/backup/QnBackupFile.h"
#include "core/common/MessageSink.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace BackupTest;

namespace {

// The seconds are even, so the two-second DOS date the archive stores gives back exactly this
// time, as roundTripPerLevel compares after restore.
const QDateTime Stamp(QDate(2009, 3, 25), QTime(10, 30, 44));

// A source folder with files that cover the block rules: empty, exactly one block, one byte over, text over
// several blocks, incompressible bytes, names with case and Chinese characters.
struct Sample
{
    QString name;
    QByteArray data;
};

// Sizes sit around the 16384-byte block: 16384 fills one block exactly, 16385 spills one byte into
// a second, and 70000 spans five blocks. The two user-table names differ only in case, so both
// must survive as separate files. The random bytes give blocks that do not compress.
QList<Sample> samples()
{
    return {
        {QStringLiteral("empty.db"), QByteArray()},
        {QStringLiteral("one-block.txt"), textLike(16384, 1)},
        {QStringLiteral("one-over.txt"), textLike(16385, 2)},
        {QStringLiteral("SYS_USER_TABLE.DB"), textLike(70000, 3)},
        {QStringLiteral("sys_user_table.db"), textLike(123, 4)},
        {QStringLiteral("图片.jpg"), randomBytes(40000, 5)},
        {QStringLiteral("档案 目录.txt"), textLike(5000, 6)},
    };
}

// Every sample gets the same modification time, so restored dates can be compared with Stamp.
void makeSamples(const QString& folder, const QDateTime& when = Stamp)
{
    for (const Sample& s : samples())
        QVERIFY(writeFile(QDir(folder).filePath(s.name), s.data, when));
}

// Builds the expected records in the order SourceFiles returns for the folder, with each full path
// in GBK, its DOS date and its content. referenceArchive needs exactly this to rebuild the
// archive, and the byte comparisons show the backup uses the same order.
QList<RefFile> referenceFiles(const QString& folder)
{
    QList<RefFile> out;
    const QStringList names = TQnBackupFile::SourceFiles(folder, QString(), true);
    for (const QString& path : names)
        out.append({gbk(path), dosDate(QFileInfo(path).lastModified()), readFile(path)});
    return out;
}

// Sum of the file sizes, the value the header's TotalSize field must hold when there is no file
// list.
qint64 totalOf(const QList<RefFile>& files)
{
    qint64 t = 0;
    for (const RefFile& f : files)
        t += f.data.size();
    return t;
}

// Collects every OnError call. One Errors can be attached to several objects in turn, as in
// roundTripPerLevel and stoppedBackupKeepsEarlierArchive, and then holds the calls of all of them
// in order.
struct Errors
{
    QList<int> codes;
    QStringList texts;
    void attach(TQnBackupFile& f)
    {
        f.OnError = [this](TQnBackupFile*, int code, const QString& text) {
            codes << code;
            texts << text;
        };
    }
};

// Every file in a folder, hidden ones too: temporary files must never stay behind.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestBackupFile : public QObject
{
    Q_OBJECT

private slots:
    // Pairs each TCompressionLevel with the zlib level referenceArchive uses for the same archive.
    // clNone is level 0, and clDefault is zlib's default, -1.
    void roundTripPerLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("zlibLevel");
        QTest::newRow("clFastest") << int(TQnBackupFile::clFastest) << 1;
        QTest::newRow("clNone") << int(TQnBackupFile::clNone) << 0;
        QTest::newRow("clDefault") << int(TQnBackupFile::clDefault) << -1;
        QTest::newRow("clMax") << int(TQnBackupFile::clMax) << 9;
    }

    // Every level restores every file byte for byte, with its name, case and date, and the archive is
    // exactly the one the layout describes.
    void roundTripPerLevel()
    {
        QFETCH(int, level);
        QFETCH(int, zlibLevel);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSamples(src);
        const QString archive = dir.filePath(QStringLiteral("a.bak"));

        TQnBackupFile backup;
        Errors errors;
        errors.attach(backup);
        backup.setCompressionLevel(TQnBackupFile::TCompressionLevel(level));
        backup.setBackupTitle(QStringLiteral("档案单机版备份"));
        // With the third argument true, the folder's files are taken, so FileCount must be the
        // seven samples.
        QVERIFY(backup.Backup(src, archive, true));
        QCOMPARE(backup.FileCount(), int(samples().size()));
        QVERIFY(errors.codes.isEmpty());

        const QList<RefFile> ref = referenceFiles(src);
        const QList<QByteArray> expected =
            referenceArchive(gbk(QStringLiteral("档案单机版备份")), totalOf(ref), qint32(ref.size()), ref, zlibLevel);
        QCOMPARE(expected.size(), 1);
        QVERIFY(readFile(archive) == expected.first());

        const QString out = dir.filePath(QStringLiteral("out"));
        TQnBackupFile restore;
        errors.attach(restore);
        QVERIFY(restore.Restore(archive, out));
        QVERIFY(errors.codes.isEmpty());
        for (const Sample& s : samples()) {
            const QString path = QDir(out).filePath(s.name);
            QVERIFY2(readFile(path) == s.data, qPrintable(s.name));
            QCOMPARE(QFileInfo(path).lastModified(), Stamp);
        }
        // Only the seven samples are written: no temporary or checksum file appears in the
        // destination.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), samples().size());
    }

    // Archives whose blocks zlib packed (earlier versions of this program, other writers of the format) restore
    // byte for byte, and zlib unpacks every block this program packs.
    void zlibReadsAndWritesTheSameBlocks_data()
    {
        QTest::addColumn<int>("zlibLevel");
        QTest::newRow("fastest") << 1;
        QTest::newRow("default") << -1;
        QTest::newRow("max") << 9;
    }

    void zlibReadsAndWritesTheSameBlocks()
    {
        QFETCH(int, zlibLevel);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSamples(src);
        const QList<RefFile> ref = referenceFiles(src);
        const QString old = dir.filePath(QStringLiteral("old.bak"));
        // Builds an archive whose blocks zlib's own compress packed at the given level, with an
        // empty title. Restore must read it without any OnError call.
        QVERIFY(writeFile(
            old, referenceArchive({}, totalOf(ref), qint32(ref.size()), ref, zlibLevel, 0, Packer::Zlib).first()));
        const QString out = dir.filePath(QStringLiteral("out"));
        TQnBackupFile restore;
        Errors errors;
        errors.attach(restore);
        QVERIFY(restore.Restore(old, out));
        QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join(u'\n')));
        for (const Sample& s : samples())
            QVERIFY2(readFile(QDir(out).filePath(s.name)) == s.data, qPrintable(s.name));

        const QString ours = dir.filePath(QStringLiteral("ours.bak"));
        TQnBackupFile backup;
        // Maps the zlib level back to the TCompressionLevel that uses it, so the second half packs
        // at the same strength.
        backup.setCompressionLevel(zlibLevel == 1   ? TQnBackupFile::clFastest
                                   : zlibLevel == 9 ? TQnBackupFile::clMax
                                                    : TQnBackupFile::clDefault);
        QVERIFY(backup.Backup(src, ours, true));
        const QByteArray a = readFile(ours);
        const ParsedArchive p = parseArchive(a);
        QCOMPARE(p.records.size(), ref.size());
        int packed = 0;
        // Rebuilds each file from its blocks as a plain zlib reader would. Each offset points at a
        // block's four-byte length, so the data starts four bytes later. A negative length means
        // that many raw bytes. A positive length means that many zlib bytes, which must unpack
        // with uncompress into at most 16384 bytes. Zero ends the file. Example: a length of
        // -16384 copies 16384 bytes unchanged.
        for (qsizetype r = 0; r < p.records.size(); ++r) {
            QByteArray data;
            for (qsizetype b = 0; b < p.records[r].lengths.size(); ++b) {
                const qint32 len = p.records[r].lengths[b];
                const qsizetype at = p.records[r].offsets[b] + 4;
                if (len < 0) {
                    data += a.mid(at, -qsizetype(len));
                } else if (len > 0) {
                    uLongf outLen = 16384;
                    QByteArray block(16384, '\0');
                    QCOMPARE(uncompress(reinterpret_cast<Bytef*>(block.data()), &outLen,
                                        reinterpret_cast<const Bytef*>(a.constData() + at), uLong(len)),
                             Z_OK);
                    data += block.left(qsizetype(outLen));
                    ++packed;
                }
            }
            QVERIFY2(data == ref[r].data, ref[r].name.constData());
        }
        // The text samples alone give more than five packed blocks. This bound therefore fails if
        // everything were stored raw and the uncompress path never ran.
        QVERIFY(packed > 5);
    }

    // The zlib work is spread over threads, but the archive is the one a single thread writes.
    void sameArchiveOnAnyNumberOfThreads_data()
    {
        // Zero means no size limit; 60000 forces the archive into several volumes.
        QTest::addColumn<qint64>("maxSize");
        QTest::newRow("one volume") << qint64(0);
        QTest::newRow("volumes") << qint64(60000);
    }
    void sameArchiveOnAnyNumberOfThreads()
    {
        QFETCH(qint64, maxSize);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("big.txt")), textLike(600000, 7), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("mixed.bin")),
                          textLike(50000, 8) + randomBytes(50000, 9) + textLike(50000, 10), Stamp));
        QList<QList<QByteArray>> archives;
        // Thread counts 0 through 3 each write their own archive. All of them must match volume
        // for volume, so neither block order nor volume splits depend on how the work was shared.
        for (int threads : {0, 1, 2, 3}) {
            const QString archive = dir.filePath(QStringLiteral("t%1.bak").arg(threads));
            TQnBackupFile backup;
            backup.setThreadCount(threads);
            backup.setMaxSize(maxSize);
            // An empty OnNeedDisk lets every volume be written without asking the user.
            backup.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
            QVERIFY(backup.Backup(src, archive, true));
            QList<QByteArray> volumes;
            for (const QString& v : backup.volumeFiles())
                volumes << readFile(v);
            archives << volumes;
        }
        for (const auto& a : archives)
            QVERIFY(a == archives.first());
        const QList<RefFile> ref = referenceFiles(src);
        // The reference uses zlib level 1, so a new TQnBackupFile's default compression level is
        // the one matching level 1. The volume split must also equal the reference's for the same
        // maxSize.
        QVERIFY(archives.first() == referenceArchive(QByteArray(), totalOf(ref), 2, ref, 1, maxSize));
    }

    // Header, empty file, raw blocks of incompressible data and of level "none", GBK names and title, the
    // DOS date.
    void layoutFields()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        // Three files in name order: an empty one, random data of one block plus 100 bytes, and
        // 20000 bytes of text that needs two blocks of 16384 and 3616 bytes.
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a-empty")), QByteArray(), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("b-random")), randomBytes(16384 + 100, 11), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("c-卷宗")), textLike(20000, 12), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        backup.setBackupTitle(QStringLiteral("单位"));
        QVERIFY(backup.Backup(src, archive, true));
        const ParsedArchive p = parseArchive(readFile(archive));
        QCOMPARE(p.title, QByteArray("\xb5\xa5\xce\xbb")); // "单位" in GBK
        // The empty file adds nothing: 16484 + 20000 = 36484.
        QCOMPARE(p.total, 16384 + 100 + 20000);
        QCOMPARE(p.count, 3);
        QVERIFY(p.endMark);
        QCOMPARE(p.records.size(), 3);
        QCOMPARE(p.records[0].magic, QByteArray("EC2\0", 4));
        // An empty file has only the zero length that closes its block list.
        QCOMPARE(p.records[0].lengths, QList<qint32>{0});
        QCOMPARE(p.records[0].date, qint32(0x3A7953D6)); // 2009-03-25 10:30:44
        // Random bytes do not shrink, so the first full block is stored raw with its length
        // negated, and the list still ends in zero.
        QCOMPARE(p.records[1].lengths.first(), -16384);
        QVERIFY(p.records[1].lengths.last() == 0);
        QCOMPARE(p.records[2].name, gbk(QDir(src).filePath(QStringLiteral("c-卷宗"))));
        // Both text blocks, 16384 and 3616 bytes, were packed.
        QVERIFY(p.records[2].lengths[0] > 0 && p.records[2].lengths[1] > 0);

        TQnBackupFile none;
        none.setCompressionLevel(TQnBackupFile::clNone);
        QVERIFY(none.Backup(src, archive, true));
        const ParsedArchive q = parseArchive(readFile(archive));
        // A full block does not fit its own size once stored: raw. The short tail does.
        QCOMPARE(q.records[2].lengths[0], -16384);
        // Level 0 adds zlib framing, so the packed tail is longer than its 3616 bytes yet keeps a
        // positive length.
        QVERIFY(q.records[2].lengths[1] > 3616);
    }

    void titleOfLengthZeroIsValid()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("x")), QByteArray("x")));
        TQnBackupFile backup;
        // A single file path with the subfolder flag false. No title was set, so the first int32,
        // the title length, is zero, and Restore must still accept the archive.
        QVERIFY(backup.Backup(dir.filePath(QStringLiteral("x")), archive, false));
        QCOMPARE(int32At(readFile(archive), 0), 0);
        QVERIFY(backup.Restore(archive, dir.filePath(QStringLiteral("out"))));
        // The stored full path is reduced to its file name inside the destination folder.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("out/x"))), QByteArray("x"));
    }

    // Volumes: ".001", ".002" … beside the archive, each starting with the Magic, none over MaxSize; the
    // restore and the list read them all.
    void severalVolumes()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a.db")), textLike(300000, 13), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("b.jpg")), randomBytes(90000, 14), Stamp));
        // The name's only dot is in the time of day, so volume names replace everything after it.
        // Volume 1 is "…10.001", as checked below.
        const QString archive = dir.filePath(QStringLiteral("单位档案单机版2009-03-25 10.30备份文件"));
        const qint64 maxSize = 50000;
        TQnBackupFile backup;
        backup.setMaxSize(maxSize);
        QList<int> disks;
        // Records each disk request. The backup asks once for every volume after the first,
        // numbered from 1.
        backup.OnNeedDisk = [&](TQnBackupFile*, int disk, bool&) { disks << disk; };
        QVERIFY(backup.Backup(src, archive, true));
        const QStringList volumes = backup.volumeFiles();
        QVERIFY(volumes.size() >= 3);
        QCOMPARE(disks.size(), volumes.size() - 1);
        for (int i = 1; i < volumes.size(); ++i) {
            QCOMPARE(disks[i - 1], i);
            QCOMPARE(volumes[i],
                     dir.filePath(QStringLiteral("单位档案单机版2009-03-25 10.%1").arg(i, 3, 10, QLatin1Char('0'))));
            QCOMPARE(readFile(volumes[i]).left(4), QByteArray("EC2\0", 4));
        }
        for (const QString& v : volumes)
            QVERIFY(QFileInfo(v).size() <= maxSize);
        const ParsedArchive first = parseArchive(readFile(volumes[0]));
        // The first volume ends with a record named NEXT:DISK001 in place of a file, which sends
        // readers on to volume 1.
        QCOMPARE(first.records.last().name, QByteArray("NEXT:DISK001"));

        TQnBackupFile restore;
        QList<int> asked;
        restore.OnNeedDisk = [&](TQnBackupFile*, int disk, bool&) { asked << disk; };
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(restore.Restore(archive, out));
        // Restore asks for the same disks in the same order as the backup did.
        QCOMPARE(asked, disks);
        QVERIFY(readFile(QDir(out).filePath(QStringLiteral("a.db"))) == readFile(QDir(src).filePath("a.db")));
        QVERIFY(readFile(QDir(out).filePath(QStringLiteral("b.jpg"))) == readFile(QDir(src).filePath("b.jpg")));

        TQnBackupFile list;
        list.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        TQnBackupFile::ArchiveInfo info;
        QVERIFY(list.List(archive, &info));
        QCOMPARE(info.Volumes, int(volumes.size()));
        QCOMPARE(info.Entries.size(), 2);
        // Entry sizes are the original file sizes, not the stored ones.
        QCOMPARE(info.Entries[0].Size, qint64(300000));
        QCOMPARE(info.Entries[1].Size, qint64(90000));
    }

    // Without a handler the user is asked for each disk with 确定 and 取消; 取消 stops.
    void volumeRequestAsksTheUser()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(200000, 15)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        RecordingSink sink;
        // No OnNeedDisk is set, so each request goes to the RecordingSink as a question. The first
        // answer continues to disk 1; the second refuses disk 2, and the backup stops.
        sink.queueAnswer(true);
        sink.queueAnswer(false);
        TQnBackupFile backup;
        backup.setMaxSize(40000);
        QVERIFY(!backup.Backup(dir.filePath(QStringLiteral("src")), archive, true));
        QVERIFY(backup.Stopped());
        QCOMPARE(sink.texts(), (QStringList{QStringLiteral("请插入一个空白的磁盘1并且按《确定》按钮继续。"),
                                            QStringLiteral("请插入一个空白的磁盘2并且按《确定》按钮继续。")}));
        // A stopped backup leaves neither the archive nor any volume or temporary file. src is a
        // folder, so filesIn does not list it.
        QVERIFY(!QFileInfo::exists(archive));
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    // A volume size smaller than one block still ends: every volume that begins inside a file takes a block.
    void tinyVolumesStillEnd()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(50000, 16)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        // 100 bytes cannot hold even one block, yet each volume takes one anyway, so the backup
        // ends. 50000 bytes are three full blocks of 16384 plus one of 848, one per volume after
        // the header volume.
        backup.setMaxSize(100);
        backup.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        QVERIFY(backup.Backup(dir.filePath(QStringLiteral("src")), archive, true));
        QCOMPARE(backup.volumeFiles().size(), 5); // the first volume holds no block, then one per volume
        TQnBackupFile restore;
        restore.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        QVERIFY(restore.Restore(archive, dir.filePath(QStringLiteral("out"))));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("out/a.txt"))), textLike(50000, 16));
    }

    // The file-ID list is the first entry: one line per file, counted in TotalSize, not in FileCount, and
    // never restored.
    void fileList()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a.db")), textLike(1000, 17), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("目录.db")), textLike(20, 18), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        // Adds the file-ID list as an extra first record.
        backup.setSaveFileID(true);
        QVERIFY(backup.Backup(src, archive, true));
        QCOMPARE(backup.FileCount(), 2);

        // One line per file: full path, a tab, the DOS date as a decimal number, an equals sign,
        // the size and CRLF, all in GBK. The first arg() fills %1 and %2 with the two paths; the
        // second fills %3 with the date in both lines.
        const QByteArray expectedList =
            gbk(QStringLiteral("%1\t%3=1000\r\n%2\t%3=20\r\n")
                    .arg(QDir(src).filePath(QStringLiteral("a.db")), QDir(src).filePath(QStringLiteral("目录.db")))
                    .arg(0x3A7953D6));
        const ParsedArchive p = parseArchive(readFile(archive));
        QCOMPARE(p.count, 2);
        // TotalSize counts the list text too: 1000 + 20 file bytes plus the list's length.
        QCOMPARE(p.total, 1020 + int(expectedList.size()));
        QCOMPARE(p.records.size(), 3);
        QCOMPARE(p.records[0].name, QByteArray("FILE:LIST"));

        TQnBackupFile list;
        TQnBackupFile::ArchiveInfo info;
        QVERIFY(list.List(archive, &info));
        QCOMPARE(info.Entries[0].Name, QStringLiteral("FILE:LIST"));
        QCOMPARE(info.Entries[0].Size, qint64(expectedList.size()));

        const QString out = dir.filePath(QStringLiteral("out"));
        TQnBackupFile restore;
        QStringList offered;
        restore.OnRestoreFile = [&](TQnBackupFile*, QString& name, qint32, bool&) { offered << name; };
        QVERIFY(restore.Restore(archive, out));
        // OnRestoreFile is offered only the two real files; the list record is never written out.
        QCOMPARE(offered.size(), 2);
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{QStringLiteral("a.db"), QStringLiteral("目录.db")}));

        // The list's own bytes.
        QByteArray listBytes;
        {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray a = f.readAll();
            // The list is short enough for one block, so its first length is positive and its
            // packed bytes start four bytes after the length field.
            const qsizetype at = p.records[0].offsets[0];
            const qint32 len = p.records[0].lengths[0];
            QVERIFY(len > 0);
            uLongf outLen = 16384;
            QByteArray outBuf(16384, '\0');
            QCOMPARE(uncompress(reinterpret_cast<Bytef*>(outBuf.data()), &outLen,
                                reinterpret_cast<const Bytef*>(a.constData() + at + 4), uLong(len)),
                     Z_OK);
            listBytes = outBuf.left(qsizetype(outLen));
        }
        QCOMPARE(listBytes, expectedList);
    }

    // Five modes times four kinds of existing target give twenty rows. The booleans say whether
    // the archived t.db must replace the target, in the order missing, older, same, newer.
    void restoreModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target"); // missing, older, same, newer
        QTest::addColumn<bool>("written");
        const QList<std::tuple<const char*, int, bool, bool, bool, bool>> rows = {
            // mode, missing, older, same, newer
            {"rmAll", TQnBackupFile::rmAll, true, true, true, true},
            {"rmNoOverwrite", TQnBackupFile::rmNoOverwrite, true, false, false, false},
            {"rmNewer", TQnBackupFile::rmNewer, true, true, false, false},
            {"rmExisting", TQnBackupFile::rmExisting, false, true, true, true},
            {"rmExistingNewer", TQnBackupFile::rmExistingNewer, false, true, false, false},
        };
        for (const auto& [name, mode, missing, older, same, newer] : rows) {
            QTest::addRow("%s missing", name) << mode << "missing" << missing;
            QTest::addRow("%s older", name) << mode << "older" << older;
            QTest::addRow("%s same", name) << mode << "same" << same;
            QTest::addRow("%s newer", name) << mode << "newer" << newer;
        }
    }
    void restoreModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("t.db")), QByteArray("archived"), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("u.db")), textLike(40000, 19), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        QVERIFY(backup.Backup(src, archive, true));

        const QString out = dir.filePath(QStringLiteral("out"));
        const QString path = QDir(out).filePath(QStringLiteral("t.db"));
        // Older and newer targets lie 400 days before or after Stamp. A same target carries
        // exactly Stamp, the date the archive records.
        const QDateTime when = target == QLatin1String("older")  ? Stamp.addDays(-400)
                               : target == QLatin1String("same") ? Stamp
                                                                 : Stamp.addDays(400);
        if (target != QLatin1String("missing"))
            QVERIFY(writeFile(path, QByteArray("on disk"), when));
        TQnBackupFile restore;
        restore.setRestoreMode(TQnBackupFile::TRestoreMode(mode));
        QVERIFY(restore.Restore(archive, out));
        // A written file has the archived content and Stamp. One not written is either still
        // absent or keeps its own content and date.
        if (written) {
            QCOMPARE(readFile(path), QByteArray("archived"));
            QCOMPARE(QFileInfo(path).lastModified(), Stamp);
        } else if (target == QLatin1String("missing")) {
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(readFile(path), QByteArray("on disk"));
            QCOMPARE(QFileInfo(path).lastModified(), when);
        }
    }

    // Without a folder each file goes back to its stored full path.
    void restoreToStoredPaths()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSamples(src);
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        // A "* /s" mask asks for the folder's files through its subfolders. The source is then
        // deleted, so only the restore can bring the files back.
        QVERIFY(backup.Backup(src + QStringLiteral("/* /s"), archive, false));
        QVERIFY(QDir(src).removeRecursively());
        TQnBackupFile restore;
        // An empty destination sends each file back to its stored absolute path, and none may be
        // skipped.
        QVERIFY(restore.Restore(archive, QString()));
        QVERIFY(restore.SkippedFiles().isEmpty());
        for (const Sample& s : samples())
            QVERIFY(readFile(QDir(src).filePath(s.name)) == s.data);
    }

    // The handlers: OnRestoreFile may rename or skip a file, OnFileRestored sees the written data before the
    // date is set, OnProgress runs from 0 to 100 and may stop.
    void handlers()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("keep.txt")), textLike(50000, 20), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("skip.txt")), textLike(10, 21), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        QList<int> percents;
        // Collects every percentage the backup reports, to check their range and order.
        backup.OnProgress = [&](TQnBackupFile*, const QString&, int p, bool&) { percents << p; };
        QVERIFY(backup.Backup(src, archive, true));
        QCOMPARE(percents.first(), 0);
        QCOMPARE(percents.last(), 100);
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY(percents[i] >= percents[i - 1] && percents[i] <= 100);

        const QString out = dir.filePath(QStringLiteral("out"));
        TQnBackupFile restore;
        // name is passed by reference, so assigning it redirects the file, and clearing doRestore
        // skips it. The date argument is the stored DOS date of Stamp.
        restore.OnRestoreFile = [&](TQnBackupFile*, QString& name, qint32 date, bool& doRestore) {
            QCOMPARE(date, qint32(0x3A7953D6));
            if (name.endsWith(QLatin1String("skip.txt")))
                doRestore = false;
            else
                name = QDir(out).filePath(QStringLiteral("renamed.txt"));
        };
        qint64 seenSize = -1;
        // Called once, for the renamed file, while the stream still holds all 50000 written bytes.
        restore.OnFileRestored = [&](TQnBackupFile*, QString& name, QFileDevice* stream) {
            QCOMPARE(name, QDir(out).filePath(QStringLiteral("renamed.txt")));
            seenSize = stream->size();
        };
        QVERIFY(restore.Restore(archive, out));
        QCOMPARE(seenSize, qint64(50000));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("renamed.txt")});
        QCOMPARE(QFileInfo(QDir(out).filePath(QStringLiteral("renamed.txt"))).lastModified(), Stamp);
    }

    // A stopped or failed backup leaves an earlier archive of the same name whole, and no temporary files.
    void stoppedBackupKeepsEarlierArchive()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(100000, 22)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        QVERIFY(writeFile(archive, QByteArray("EARLIER")));
        TQnBackupFile backup;
        int calls = 0;
        // Progress calls with an empty name do not count. The second call that names a file clears
        // go, which stops the backup partway. A stop is not an error, so OnError stays silent.
        backup.OnProgress = [&](TQnBackupFile*, const QString& name, int, bool& go) {
            if (!name.isEmpty() && ++calls == 2)
                go = false;
        };
        Errors errors;
        errors.attach(backup);
        QVERIFY(!backup.Backup(dir.filePath(QStringLiteral("src")), archive, true));
        QVERIFY(backup.Stopped());
        QVERIFY(errors.codes.isEmpty());
        QCOMPARE(readFile(archive), QByteArray("EARLIER"));
        // The earlier a.bak keeps its bytes, and no partial volume, temporary or checksum file
        // remains beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.bak")});

        // A folder that is not there: error 4 and its message.
        TQnBackupFile nowhere;
        errors.attach(nowhere);
        // The folder "no" does not exist, so the archive cannot be created.
        QVERIFY(!nowhere.Backup(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("no/a.bak")), true));
        QCOMPARE(errors.codes, QList<int>{4});
        QCOMPARE(errors.texts, QStringList{QStringLiteral("不能写备份的文件")});
    }

    // Without OnError nothing is shown: the message waits in errorString() for the screen.
    void errorWithoutHandler()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("bad.bak"));
        // A hand-built archive: title length 0, TotalSize 5, FileCount 1, a three-byte name and a
        // date, then four bytes where the block magic belongs. The sink must record nothing, while
        // ErrorCode() is set.
        QVERIFY(writeFile(archive, int32(0) + int32(5) + int32(1) + int32(3) + QByteArray("abc") + int32(7) +
                                       QByteArray("XXXX")));
        RecordingSink sink;
        TQnBackupFile restore;
        QVERIFY(!restore.Restore(archive, dir.filePath(QStringLiteral("out"))));
        QVERIFY(sink.entries().isEmpty());
        QVERIFY(restore.ErrorCode() != 0);
        QCOMPARE(restore.errorString(), QStringLiteral("无效的备份文件"));
    }

    // Cut anywhere, the archive ends in a message, never in a crash, a hang or a half-written file: each
    // file in the folder is either its old self or completely restored.
    void truncatedAnywhere()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        // 18000 bytes of text make two blocks, b.txt is empty, and c.bin is a 40-byte raw block.
        // The title and the file list add fields of their own to cut through.
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a.txt")), QByteArray("0123456789").repeated(1800), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("b.txt")), QByteArray(), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("c.bin")), randomBytes(40, 24), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        backup.setBackupTitle(QStringLiteral("标题"));
        backup.setSaveFileID(true);
        QVERIFY(backup.Backup(src, archive, true));
        const QByteArray whole = readFile(archive);

        // Every byte of every field, except inside the data of a block, where its first, middle and last byte
        // stand for the rest.
        QList<qsizetype> cuts;
        QSet<qsizetype> inside;
        for (const ParsedRecord& r : parseArchive(whole).records) {
            for (int i = 0; i < r.lengths.size(); ++i) {
                const qsizetype start = r.offsets[i] + 4;
                const qsizetype size = r.lengths[i] < 0 ? -r.lengths[i] : r.lengths[i];
                // For each block, data offsets 2 to size-2 are left out as cut points, except
                // size/2. Example: a 10-byte block whose data starts at s keeps cuts at s, s+1,
                // s+5 and s+9.
                for (qsizetype k = 2; k + 1 < size; ++k) {
                    if (k != size / 2)
                        inside.insert(start + k);
                }
            }
        }
        // n stays below the full size, so every cut file lacks at least its last byte and must
        // fail.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            if (!inside.contains(n))
                cuts << n;
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString cut = dir.filePath(QStringLiteral("cut.bak"));
        for (const char* name : {"a.txt", "b.txt", "c.bin"})
            QVERIFY(writeFile(QDir(out).filePath(QLatin1String(name)), QByteArray("old")));
        for (const qsizetype n : std::as_const(cuts)) {
            QVERIFY(writeFile(cut, whole.left(n)));
            TQnBackupFile restore;
            Errors errors;
            errors.attach(restore);
            QVERIFY2(!restore.Restore(cut, out), qPrintable(QString::number(n)));
            QCOMPARE(errors.codes.size(), 1);
            // Each cut ends in exactly one error, code 3 or 5.
            QVERIFY2(errors.codes.first() == 3 || errors.codes.first() == 5, qPrintable(QString::number(n)));
            for (const char* name : {"a.txt", "b.txt", "c.bin"}) {
                const QByteArray now = readFile(QDir(out).filePath(QLatin1String(name)));
                QVERIFY2(now == "old" || now == readFile(QDir(src).filePath(QLatin1String(name))),
                         qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(name)).arg(n)));
                if (now != "old")
                    QVERIFY(writeFile(QDir(out).filePath(QLatin1String(name)), QByteArray("old")));
            }
            QCOMPARE(filesIn(out), (QStringList{"a.txt", "b.txt", "c.bin"}));
        }
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("error");
        // head is title length 0, TotalSize 10, FileCount 1; rec is the name length, the name and
        // the date. good adds the magic and one packed block of ten zero bytes with its closing
        // zero. It lacks only the final zero length that marks the end.
        const QByteArray head = int32(0) + int32(10) + int32(1);
        const QByteArray name = QByteArray("/tmp/x.txt");
        const QByteArray rec = int32(qint32(name.size())) + name + int32(0x3A7953D6);
        QByteArray block(10, '\0');
        uLongf len = 64;
        QByteArray packed(64, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(block.constData()), 10,
                  1);
        packed.truncate(qsizetype(len));
        const QByteArray good = head + rec + QByteArray("EC2\0", 4) + int32(qint32(packed.size())) + packed + int32(0);

        // In these rows, code 3 goes with input that ends before a field is complete or is not an
        // archive at all. Code 5 goes with a value the layout forbids, and 6 with a block that
        // does not unpack.
        QTest::newRow("empty file") << QByteArray() << 3;
        QTest::newRow("foreign bytes") << randomBytes(5000, 25) << 3;
        QTest::newRow("text file") << QByteArray("hello, this is not an archive\n") << 3;
        QTest::newRow("negative title length") << int32(-5) + QByteArray(20, 'x') << 3;
        QTest::newRow("huge title length") << int32(0x7FFFFFFF) + QByteArray(20, 'x') << 3;
        QTest::newRow("title longer than the file") << int32(100) + QByteArray(20, 'x') << 3;
        QTest::newRow("no end mark") << good << 3;
        QTest::newRow("wrong magic") << head + rec + QByteArray("EC3\0", 4) + int32(0) + int32(0) << 5;
        QTest::newRow("magic without zero") << head + rec + QByteArray("EC2X", 4) + int32(0) + int32(0) << 5;
        // A name length no archive can hold gives 5. A length of 1000, which could be real, runs
        // past the end of the file and gives 3.
        QTest::newRow("huge name length") << head + int32(0x7FFFFFFF) + QByteArray(100, 'x') << 5;
        QTest::newRow("name longer than the file") << head + int32(1000) + QByteArray(100, 'x') << 3;
        // A block holds at most 16384 bytes, packed or raw, so 16385 is refused either way.
        QTest::newRow("block too long") << head + rec + QByteArray("EC2\0", 4) + int32(16385) + QByteArray(16385, 'x')
                                        << 5;
        QTest::newRow("raw block too long")
            << head + rec + QByteArray("EC2\0", 4) + int32(-16385) + QByteArray(16385, 'x') << 5;
        // The smallest qint32, whose negation as a raw length does not fit in 32 bits.
        QTest::newRow("smallest length") << head + rec + QByteArray("EC2\0", 4) + int32(qint32(0x80000000)) << 5;
        QTest::newRow("block past the end")
            << head + rec + QByteArray("EC2\0", 4) + int32(5000) + QByteArray(10, 'x') << 3;
        QTest::newRow("raw block past the end")
            << head + rec + QByteArray("EC2\0", 4) + int32(-5000) + QByteArray(10, 'x') << 3;
        QTest::newRow("damaged zlib block")
            << head + rec + QByteArray("EC2\0", 4) + int32(8) + QByteArray("\x78\x01garbg", 8) + int32(0) + int32(0)
            << 6;
        QByteArray over(20000, 'a');
        uLongf overLen = 30000;
        QByteArray overPacked(30000, '\0');
        compress2(reinterpret_cast<Bytef*>(overPacked.data()), &overLen,
                  reinterpret_cast<const Bytef*>(over.constData()), uLong(over.size()), 9);
        // 20000 equal bytes pack into a short, valid zlib stream that unpacks beyond a block's
        // 16384 bytes.
        QTest::newRow("block unpacking past 16384") << head + rec + QByteArray("EC2\0", 4) + int32(qint32(overLen)) +
                                                           overPacked.left(qsizetype(overLen)) + int32(0) + int32(0)
                                                    << 6;
        QTest::newRow("next disk without digits")
            << head + rec + QByteArray("EC2\0", 4) + int32(0) + int32(11) + QByteArray("NEXT:DISKab") << 5;
        // The next-disk record must name a later volume, and 000 points back before disk 1.
        QTest::newRow("next disk going back")
            << head + rec + QByteArray("EC2\0", 4) + int32(0) + int32(12) + QByteArray("NEXT:DISK000") << 5;
    }

    void damaged()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.bak"));
        QVERIFY(writeFile(path, archive));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(writeFile(QDir(out).filePath(QStringLiteral("x.txt")), QByteArray("old")));
        // Restore and List each run on a fresh reader and must report the same single code with
        // its errorText. The record names /tmp/x.txt, which would land on out/x.txt, so the
        // untouched "old" content shows nothing was written.
        for (int pass = 0; pass < 2; ++pass) {
            TQnBackupFile reader;
            Errors errors;
            errors.attach(reader);
            TQnBackupFile::ArchiveInfo info;
            QVERIFY(pass == 0 ? !reader.Restore(path, out) : !reader.List(path, &info));
            QCOMPARE(errors.codes, QList<int>{error});
            QCOMPARE(errors.texts, QStringList{TQnBackupFile::errorText(error)});
        }
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("x.txt"))), QByteArray("old"));
        QCOMPARE(filesIn(out), QStringList{QStringLiteral("x.txt")});
    }

    // Negative name lengths are stepped over, as readers of the format do.
    void negativeNameLengthIsSkipped()
    {
        QTemporaryDir dir;
        const QByteArray name = QByteArray("/x/y.txt");
        // After the header come two negative name lengths, -1 and -7. Then the real record follows
        // with a raw three-byte block, its closing zero and the end mark.
        const QByteArray a = int32(0) + int32(3) + int32(1) + int32(-1) + int32(-7) + int32(qint32(name.size())) +
                             name + int32(0x3A7953D6) + QByteArray("EC2\0", 4) + int32(-3) + "abc" + int32(0) +
                             int32(0);
        QVERIFY(writeFile(dir.filePath(QStringLiteral("a.bak")), a));
        TQnBackupFile restore;
        QVERIFY(restore.Restore(dir.filePath(QStringLiteral("a.bak")), dir.filePath(QStringLiteral("out"))));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("out/y.txt"))), QByteArray("abc"));
    }

    // A volume that is not there: the user is asked, may give up, and nothing half-written stays.
    void missingVolume()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(200000, 26)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        backup.setMaxSize(30000);
        backup.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        QVERIFY(backup.Backup(dir.filePath(QStringLiteral("src")), archive, true));
        QVERIFY(backup.volumeFiles().size() >= 3);
        // Removing the second extra volume makes disk 2 unavailable.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("a.002"))));

        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(writeFile(QDir(out).filePath(QStringLiteral("a.txt")), QByteArray("old")));
        RecordingSink sink;
        sink.queueAnswer(true);  // disk 1: there
        sink.queueAnswer(true);  // disk 2: asked again while it is missing …
        sink.queueAnswer(false); // … until the user gives up
        TQnBackupFile restore;
        QVERIFY(!restore.Restore(archive, out));
        QVERIFY(restore.Stopped());
        QCOMPARE(sink.texts(), (QStringList{QStringLiteral("请插入一个空白的磁盘1并且按《确定》按钮继续。"),
                                            QStringLiteral("请插入一个空白的磁盘2并且按《确定》按钮继续。"),
                                            QStringLiteral("请插入一个空白的磁盘2并且按《确定》按钮继续。")}));
        // Giving up leaves the old a.txt and no partial file.
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("a.txt"))), QByteArray("old"));
        QCOMPARE(filesIn(out), QStringList{QStringLiteral("a.txt")});
    }

    // A file whose second block is damaged: the restore fails and the old file stays whole.
    void failedRestoreKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a.txt")), textLike(50000, 27)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        QVERIFY(backup.Backup(src, archive, true));
        QByteArray a = readFile(archive);
        const ParsedArchive p = parseArchive(a);
        const qsizetype second = p.records[0].offsets[1];
        // Flips two bytes ten bytes into the second block's packed data, past its four-byte
        // length, so that block no longer unpacks.
        a[second + 4 + 10] = char(a[second + 4 + 10] ^ 0x55);
        a[second + 4 + 11] = char(a[second + 4 + 11] ^ 0x55);
        QVERIFY(writeFile(archive, a));
        // The block's own check, as in an archive without a checksum file (which would refuse it first).
        QVERIFY(QFile::remove(TQnBackupFile::checksumName(archive)));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(writeFile(QDir(out).filePath(QStringLiteral("a.txt")), QByteArray("old")));
        TQnBackupFile restore;
        Errors errors;
        errors.attach(restore);
        QVERIFY(!restore.Restore(archive, out));
        QCOMPARE(errors.codes, QList<int>{6});
        QCOMPARE(errors.texts, QStringList{QStringLiteral("压缩错误")});
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("a.txt"))), QByteArray("old"));
        QCOMPARE(filesIn(out), QStringList{QStringLiteral("a.txt")});
    }

    void storedNamesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("inFolder");  // where it lands with a destination folder ("" = skipped)
        QTest::addColumn<bool>("toStoredPath"); // restored without a folder
        QTest::newRow("dot dot") << "../../evil.txt"
                                 << "evil.txt" << false;
        QTest::newRow("absolute") << "/tmp/vuzazo-evil.txt"
                                  << "vuzazo-evil.txt" << true;
        QTest::newRow("windows path") << "c:\\qnarchives\\data\\SYS_USER_TABLE.DB"
                                      << "SYS_USER_TABLE.DB" << false;
        QTest::newRow("windows dot dot") << "..\\..\\evil.txt"
                                         << "evil.txt" << false;
        QTest::newRow("drive relative") << "c:evil.db"
                                        << "evil.db" << false;
        QTest::newRow("just dot dot") << ".."
                                      << "" << false;
        QTest::newRow("ends in slash") << "/tmp/"
                                       << "" << false;
        QTest::newRow("hidden dot dot") << "/tmp/a/../../evil.txt"
                                        << "evil.txt" << false;
    }
    void storedNamesStayInTheirFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, inFolder);
        QFETCH(bool, toStoredPath);
        QTemporaryDir dir;
        // The archive sits three folders deep, so names with ".." have real folders above them.
        // The last two checks look for evil.txt in two of those folders.
        const QString deep = dir.filePath(QStringLiteral("a/b/c"));
        QVERIFY(QDir().mkpath(deep));
        QString storedHere = stored;
        if (toStoredPath) // keep the absolute case inside the test folder
            storedHere = dir.filePath(QStringLiteral("vuzazo-evil.txt"));
        const QList<QByteArray> a =
            referenceArchive(QByteArray(), 4, 1, {{gbk(storedHere), 0x3A7953D6, QByteArray("evil")}}, 1);
        const QString archive = QDir(deep).filePath(QStringLiteral("a.bak"));
        QVERIFY(writeFile(archive, a.first()));
        const QString out = QDir(deep).filePath(QStringLiteral("out"));

        TQnBackupFile restore;
        QVERIFY(restore.Restore(archive, out));
        const QStringList landed = QDir(out).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(landed, inFolder.isEmpty() ? QStringList() : QStringList{inFolder});
        // A skipped name goes into SkippedFiles, and Restore still returns true.
        QCOMPARE(restore.SkippedFiles().size(), inFolder.isEmpty() ? 1 : 0);

        // To stored paths: only a clean absolute path is written, anything else is skipped and named.
        TQnBackupFile again;
        QVERIFY(again.Restore(archive, QString()));
        QCOMPARE(again.SkippedFiles().size(), toStoredPath ? 0 : 1);
        if (toStoredPath)
            QCOMPARE(readFile(storedHere), QByteArray("evil"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("a/evil.txt"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("evil.txt"))));
    }

    // What a backup takes: masks keep case, " /s" goes through subfolders first, hidden files count, the
    // archive itself is left out.
    void sourceExpansion()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // A mix of letter case, a hidden file and two levels of subfolders.
        for (const char* f : {"a.db", "B.DB", "c.txt", ".hidden.db", "sub/d.db", "sub/deeper/e.db", "zz/f.db"})
            QVERIFY(writeFile(QDir(root).filePath(QLatin1String(f)), QByteArray("x")));
        const QString archive = QDir(root).filePath(QStringLiteral("self.db"));
        QVERIFY(writeFile(archive, QByteArray("old archive")));
        auto rel = [&](const QStringList& files) {
            QStringList out;
            for (const QString& f : files)
                out << QDir(root).relativeFilePath(f);
            return out;
        };
        // The mask keeps case, so B.DB does not match *.db. The archive self.db matches but is
        // left out, and the hidden file is included.
        QCOMPARE(rel(TQnBackupFile::SourceFiles(QDir(root).filePath(QStringLiteral("*.db")), archive, false)),
                 (QStringList{".hidden.db", "a.db"}));
        // With " /s" the subfolders' files come first, the deeper folder before its parent's own
        // files, and the folder's own files come last.
        QCOMPARE(rel(TQnBackupFile::SourceFiles(QDir(root).filePath(QStringLiteral("*.db /s")), archive, false)),
                 (QStringList{"sub/deeper/e.db", "sub/d.db", "zz/f.db", ".hidden.db", "a.db"}));
        // A folder with true takes its own files but none from subfolders. They are sorted by byte
        // value, so B.DB precedes a.db.
        QCOMPARE(rel(TQnBackupFile::SourceFiles(root, archive, true)),
                 (QStringList{".hidden.db", "B.DB", "a.db", "c.txt"}));
        QCOMPARE(rel(TQnBackupFile::SourceFiles(QDir(root).filePath(QStringLiteral("?.DB")), archive, false)),
                 QStringList{"B.DB"});
        QCOMPARE(rel(TQnBackupFile::SourceFiles(QDir(root).filePath(QStringLiteral("c.txt")), archive, false)),
                 QStringList{"c.txt"});
    }

    // Incremental backups take the files changed since the last one.
    void incrementalTakesChangedFiles()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a.db")), QByteArray("a"), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("b.db")), QByteArray("b"), Stamp));
        // Probes by setting one extended attribute; where that fails, the test is skipped.
        if (::setxattr(QFile::encodeName(QDir(src).filePath(QStringLiteral("a.db"))).constData(), "user.probe", "1", 1,
                       0) != 0)
            QSKIP("this file system keeps no extended attributes");
        TQnBackupFile backup;
        backup.setBackupMode(TQnBackupFile::bmIncremental);
        // With the archive flag on, a second backup with nothing changed takes no file, as the
        // FileCount of 0 below shows.
        QVERIFY(backup.SetArchiveFlag());
        QVERIFY(backup.Backup(src, dir.filePath(QStringLiteral("1.bak")), true));
        QCOMPARE(backup.FileCount(), 2);
        QVERIFY(backup.Backup(src, dir.filePath(QStringLiteral("2.bak")), true));
        QCOMPARE(backup.FileCount(), 0);
        // Rewriting b.db with a later date makes it the only changed file.
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("b.db")), QByteArray("changed"), Stamp.addSecs(60)));
        QVERIFY(backup.Backup(src, dir.filePath(QStringLiteral("3.bak")), true));
        QCOMPARE(backup.FileCount(), 1);
        TQnBackupFile::ArchiveInfo info;
        QVERIFY(backup.List(dir.filePath(QStringLiteral("3.bak")), &info));
        QCOMPARE(info.Entries.first().Name, QDir(src).filePath(QStringLiteral("b.db")));
    }

    void volumeNames_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("expected");
        // The last extension of the file name is replaced, or a suffix is added when there is
        // none. A dot in a folder name does not count. The number has three digits, so 12 becomes
        // 012.
        QTest::newRow("extension") << "/b/x.bak" << 1 << "/b/x.001";
        QTest::newRow("none") << "/b/x" << 2 << "/b/x.002";
        QTest::newRow("dotted folder") << "/b.c/x" << 12 << "/b.c/x.012";
        QTest::newRow("time in name") << "/b/单位档案单机版2009-03-25 10.30备份文件" << 3
                                      << "/b/单位档案单机版2009-03-25 10.003";
    }
    void volumeNames()
    {
        QFETCH(QString, archive);
        QFETCH(int, volume);
        QFETCH(QString, expected);
        QCOMPARE(TQnBackupFile::volumeName(archive, volume), expected);
    }

    // Above 2 GB the 32-bit TotalSize is clamped; progress still counts to 100 without passing it.
    // What was read must be what the header promised and what the checksum file says: volumes exchanged,
    // a changed byte in a stored (raw) block, or a checksum file that does not fit, all refused before any
    // file is written (checksums) or at the end (header counts), never a silent success.
    void damagedVolumes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("withChecksums");
        QTest::newRow("volumes exchanged, no checksum file") << "exchange" << false;
        QTest::newRow("volumes exchanged") << "exchange" << true;
        QTest::newRow("byte changed in a raw block") << "raw byte" << true;
        QTest::newRow("last volume missing from the checksums") << "unlisted" << true;
        QTest::newRow("checksum file of another archive") << "foreign sums" << true;
        QTest::newRow("checksum file damaged") << "garbage sums" << true;
    }
    void damagedVolumes()
    {
        QFETCH(QString, change);
        QFETCH(bool, withChecksums);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        // Random data is stored raw, so about 130000 bytes with a 40000 maximum give at least
        // three volumes.
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("a.bin")), randomBytes(70000, 40), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("b.bin")), randomBytes(30000, 41), Stamp));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("c.bin")), randomBytes(30000, 42), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        backup.setMaxSize(40000);
        backup.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        QVERIFY(backup.Backup(src, archive, true));
        QVERIFY(backup.volumeFiles().size() >= 3);
        const QString sums = TQnBackupFile::checksumName(archive);
        QVERIFY(QFileInfo(sums).isFile());
        {
            TQnBackupFile check;
            check.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
            QVERIFY(check.List(archive, nullptr)); // the untouched archive passes
        }
        const QString v1 = dir.filePath(QStringLiteral("a.001"));
        const QString v2 = dir.filePath(QStringLiteral("a.002"));
        if (change == QLatin1String("exchange")) {
            const QByteArray one = readFile(v1);
            QVERIFY(writeFile(v1, readFile(v2)));
            QVERIFY(writeFile(v2, one));
        } else if (change == QLatin1String("raw byte")) {
            QByteArray a = readFile(archive);
            const ParsedArchive p = parseArchive(a);
            QVERIFY(p.records[0].lengths[0] < 0); // random bytes are stored raw
            // The offset points at the length field, so +100 flips one bit 96 bytes into raw data.
            // A raw block has no zlib check, so only the checksums can catch it.
            a[p.records[0].offsets[0] + 100] = char(a[p.records[0].offsets[0] + 100] ^ 1);
            QVERIFY(writeFile(archive, a));
        } else if (change == QLatin1String("unlisted")) {
            const QList<QByteArray> lines = readFile(sums).split('\n');
            // Keeps only the first two lines, so at least one volume is missing from the checksum
            // file.
            QVERIFY(writeFile(sums, lines.mid(0, 2).join('\n') + '\n'));
        } else if (change == QLatin1String("foreign sums")) {
            QByteArray text = readFile(sums);
            // Changes the first character of the first digest.
            text[0] = text[0] == 'a' ? 'b' : 'a';
            QVERIFY(writeFile(sums, text));
        } else if (change == QLatin1String("garbage sums")) {
            QVERIFY(writeFile(sums, randomBytes(500, 43)));
        }
        if (!withChecksums)
            QVERIFY(QFile::remove(sums));

        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(writeFile(QDir(out).filePath(QStringLiteral("old.txt")), QByteArray("old")));
        for (int pass = 0; pass < 2; ++pass) {
            TQnBackupFile reader;
            // Each request continues only if that volume file exists, so readers run without
            // prompting.
            reader.OnNeedDisk = [&archive](TQnBackupFile*, int disk, bool& go) {
                go = QFileInfo(TQnBackupFile::volumeName(archive, disk)).isFile();
            };
            Errors errors;
            errors.attach(reader);
            QVERIFY(pass == 0 ? !reader.Restore(archive, out) : !reader.List(archive, nullptr));
            QCOMPARE(errors.codes, QList<int>{int(TQnBackupFile::errDamaged)});
            QCOMPARE(errors.texts, QStringList{QStringLiteral("备份文件已损坏")});
            QVERIFY2(!reader.errorDetail().isEmpty(), "the message names the file and the cause");
        }
        // Nothing takes its place before the whole archive was found sound.
        QCOMPARE(filesIn(out), QStringList{QStringLiteral("old.txt")});
    }

    // The checksum file holds what sha256sum checks, one line per volume.
    void checksumFileIsSha256sum()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(100000, 44), Stamp));
        const QString archive = dir.filePath(QStringLiteral("档案.bak"));
        TQnBackupFile backup;
        backup.setMaxSize(30000);
        backup.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        QVERIFY(backup.Backup(dir.filePath(QStringLiteral("src")), archive, true));
        // One line per volume, in volume order.
        const QList<QByteArray> lines = readFile(TQnBackupFile::checksumName(archive)).trimmed().split('\n');
        QCOMPARE(lines.size(), backup.volumeFiles().size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString volume = backup.volumeFiles()[i];
            const QByteArray sum = QCryptographicHash::hash(readFile(volume), QCryptographicHash::Sha256).toHex();
            // The lowercase hex SHA-256, two spaces and the bare file name: the line layout
            // sha256sum reads.
            QCOMPARE(lines[i], sum + "  " + QFileInfo(volume).fileName().toUtf8());
        }
    }

    // A link or a special file where a file is to be written is never written through nor replaced.
    void notARegularFileAtTheDestination_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("restore onto a link") << "restore link";
        QTest::newRow("restore onto a pipe") << "restore fifo";
        QTest::newRow("backup onto a pipe") << "backup fifo";
        QTest::newRow("backup onto a link") << "backup link";
        QTest::newRow("backup volume onto a pipe") << "volume fifo";
    }
    void notARegularFileAtTheDestination()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(60000, 45), Stamp));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        const QString outside = dir.filePath(QStringLiteral("outside.txt"));
        QVERIFY(writeFile(outside, QByteArray("keep")));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        TQnBackupFile file;
        file.OnNeedDisk = [](TQnBackupFile*, int, bool&) {};
        Errors errors;
        errors.attach(file);
        QString target;
        bool ok = true;
        // Restore cases: build a valid archive, then put a link to outside.txt or a named pipe
        // where a.txt would be restored. The result must be errOverwrite.
        if (what.startsWith(QLatin1String("restore"))) {
            TQnBackupFile backup;
            QVERIFY(backup.Backup(dir.filePath(QStringLiteral("src")), archive, true));
            target = QDir(out).filePath(QStringLiteral("a.txt"));
            if (what == QLatin1String("restore link"))
                QVERIFY(QFile::link(outside, target));
            else
                QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            ok = file.Restore(archive, out);
            QCOMPARE(errors.codes, QList<int>{int(TQnBackupFile::errOverwrite)});
        } else {
            // Backup cases: the link or pipe sits at the archive path, or at the first extra
            // volume a.001. For a.001, volumes of 30000 bytes make the 60000-byte file need it.
            // The result must be errWriteArchive.
            target = what == QLatin1String("volume fifo") ? dir.filePath(QStringLiteral("a.001")) : archive;
            if (what == QLatin1String("backup link"))
                QVERIFY(QFile::link(outside, target));
            else
                QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            file.setMaxSize(what == QLatin1String("volume fifo") ? 30000 : 0);
            ok = file.Backup(dir.filePath(QStringLiteral("src")), archive, true);
            QCOMPARE(errors.codes, QList<int>{int(TQnBackupFile::errWriteArchive)});
        }
        QVERIFY(!ok);
        QVERIFY2(file.errorDetail().contains(target), qPrintable(file.errorDetail()));
        QCOMPARE(readFile(outside), QByteArray("keep"));
        const QFileInfo after(target);
        // The link or pipe itself is still there, and outside.txt still reads "keep".
        QVERIFY(after.isSymLink() || !after.isFile()); // still the link or the pipe
        if (what == QLatin1String("volume fifo"))
            QVERIFY(!QFileInfo::exists(archive)); // no first volume without the rest
    }

    // A volume left by a backup that was killed is never archived, and the next backup to that name
    // removes it; one that a running backup holds stays.
    void partialVolumesSkippedAndCleaned()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("a.txt")), textLike(5000, 46), Stamp));
        const QString archive = QDir(folder).filePath(QStringLiteral("a.bak"));
        // Two stale partial files of this archive, one for the archive and one for volume a.001. A
        // third is held locked through another descriptor, and a fourth belongs to b.bak.
        const QString stale = archive + QStringLiteral(".0123abcd.part");
        const QString staleVolume = QDir(folder).filePath(QStringLiteral("a.001.89abcdef.part"));
        const QString held = archive + QStringLiteral(".fedcba98.part");
        const QString foreign = QDir(folder).filePath(QStringLiteral("b.bak.0123abcd.part"));
        for (const QString& p : {stale, staleVolume, held, foreign})
            QVERIFY(writeFile(p, randomBytes(3000, 47)));
        QFile holder(held);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        // An exclusive, non-blocking flock on the held file. The checks below expect the backup to
        // leave a file locked this way.
        QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

        TQnBackupFile backup;
        QVERIFY(backup.Backup(folder, archive, true));
        QCOMPARE(backup.FileCount(), 1);
        TQnBackupFile::ArchiveInfo info;
        // The archive sits inside the folder it backs up, yet only a.txt is archived: neither the
        // archive nor any .part file is taken.
        QVERIFY(TQnBackupFile().List(archive, &info));
        QCOMPARE(info.Entries.size(), 1);
        QVERIFY(info.Entries.first().Name.endsWith(QStringLiteral("/a.txt")));
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(!QFileInfo::exists(staleVolume));
        QVERIFY(QFileInfo::exists(held));
        QVERIFY(QFileInfo::exists(foreign)); // another archive's: not ours to judge
    }

    // A database that another connection is writing (its uncommitted pages already in the file) is archived
    // from a consistent snapshot, or refused naming it: never as the torn file.
    void databaseBeingWritten()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src));
        const QString dbFile = QDir(src).filePath(QStringLiteral("live.db"));
        const QString connection = QStringLiteral("writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(dbFile);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('committed')")));
            // Spill uncommitted pages into the file itself.
            QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size = 1")));
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            for (int i = 0; i < 300; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (printf('%.2000d', %1))").arg(i)));

            const QString archive = dir.filePath(QStringLiteral("a.bak"));
            TQnBackupFile backup;
            Errors errors;
            errors.attach(backup);
            // Runs while the transaction is open. It is rolled back right after, before any
            // restored copy is checked.
            const bool ok = backup.Backup(QDir(src).filePath(QStringLiteral("*.db")), archive, false);
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            // Either outcome passes. A success must restore a copy that passes integrity_check and
            // holds only the one committed row. A refusal must be errReadFile, naming the file.
            if (ok) {
                const QString out = dir.filePath(QStringLiteral("out"));
                QVERIFY(TQnBackupFile().Restore(archive, out));
                QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
                copy.setDatabaseName(QDir(out).filePath(QStringLiteral("live.db")));
                QVERIFY(copy.open());
                QSqlQuery c(copy);
                QVERIFY(c.exec(QStringLiteral("PRAGMA integrity_check")) && c.next());
                QCOMPARE(c.value(0).toString(), QStringLiteral("ok"));
                QVERIFY(c.exec(QStringLiteral("SELECT count(*) FROM t")) && c.next());
                QCOMPARE(c.value(0).toInt(), 1);
            } else {
                QCOMPARE(errors.codes, QList<int>{int(TQnBackupFile::errReadFile)});
                QVERIFY2(backup.errorDetail().contains(dbFile), qPrintable(backup.errorDetail()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        QSqlDatabase::removeDatabase(connection);
    }

    // A database file at rest is archived from its snapshot with its own name and date, and restores whole.
    void databaseSnapshotKeepsNameAndDate()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src));
        const QString dbFile = QDir(src).filePath(QStringLiteral("vuzazo.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rest"));
            db.setDatabaseName(dbFile);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('a'), ('b')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rest"));
        QFile f(dbFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The date is set after the database is closed, so Stamp is the date the archive must
        // record.
        QVERIFY(f.setFileTime(Stamp, QFileDevice::FileModificationTime));
        f.close();
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        QVERIFY(TQnBackupFile().Backup(src, archive, true));
        TQnBackupFile::ArchiveInfo info;
        QVERIFY(TQnBackupFile().List(archive, &info));
        QCOMPARE(info.Entries.size(), 1);
        QCOMPARE(info.Entries.first().Name, dbFile);
        QCOMPARE(info.Entries.first().FileDate, dosDate(Stamp));
        QVERIFY(TQnBackupFile().Restore(archive, dir.filePath(QStringLiteral("out"))));
        // The same pages; only the header's change counter tells a copy made by the online backup.
        const QByteArray restored = readFile(dir.filePath(QStringLiteral("out/vuzazo.db")));
        QCOMPARE(restored.size(), readFile(dbFile).size());
        // Compared from byte 100 on, past the 100-byte SQLite header.
        QCOMPARE(restored.mid(100), readFile(dbFile).mid(100));
        // Besides the src and out folders, only the archive and its .sha256 checksum file remain:
        // no snapshot or temporary copy.
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("a.bak"), QStringLiteral("a.bak.sha256")}));
    }

    void totalSizeAbove2GB()
    {
        // Reading 2.2 GB takes a while even from a sparse file: run it when asked.
        if (qEnvironmentVariableIsEmpty("VUZAZO_LARGE_TESTS"))
            QSKIP("set VUZAZO_LARGE_TESTS=1 to back up a 2.2 GB file");
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src));
        QFile sparse(QDir(src).filePath(QStringLiteral("big.db")));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // resize makes a 2200 MiB file, 2306867200 bytes, without writing them, which is above the
        // largest qint32.
        QVERIFY(sparse.resize(qint64(2200) * 1024 * 1024));
        sparse.close();
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        TQnBackupFile backup;
        int last = -1;
        bool monotonic = true;
        backup.OnProgress = [&](TQnBackupFile*, const QString&, int p, bool&) {
            monotonic = monotonic && p >= last && p <= 100;
            last = p;
        };
        QVERIFY(backup.Backup(src, archive, true));
        QVERIFY(monotonic);
        QCOMPARE(last, 100);
        const QByteArray head = readFile(archive).left(12);
        // TotalSize at offset 4 holds the largest qint32, 0x7FFFFFFF, because the true total does
        // not fit.
        QCOMPARE(int32At(head, 4), qint32(0x7FFFFFFF));
    }
};

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
