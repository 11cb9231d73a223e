/*
 * Runs the vuzazo-cli tool as a separate process through cli(), which returns a Run holding the
 * exit status, stdout and stderr, and checks its backup, list, restore and verify commands on
 * archives built in temporary folders. Each test writes source files with writeFile, textLike and
 * randomBytes, runs one or more commands and then compares the exit status, the text printed and
 * the files left on disk. The data-driven tests take a "what" string from each row that picks the
 * branch preparing the damage or the bad arguments. A shared tail then checks the status, the
 * stderr message and that nothing was restored where it should not be.
 */
#include "BackupTestSupport.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace BackupTest;

using CliTest::cli;
using CliTest::Run;

// vuzazo-cli backup, list and restore: exit status 0 only on success, the component's message otherwise.
class TestBackupCli : public QObject
{
    Q_OBJECT

private slots:
    void backupListRestore()
    {
        // The restore check below rebuilds the expected contents from the same arguments, so
        // textLike and randomBytes must give equal bytes for equal arguments.
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("Database"));
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("vuzazo.db")), textLike(120000, 1)));
        // A non-ASCII name with an upper-case extension, which must come back byte for byte and
        // under the same name.
        QVERIFY(writeFile(QDir(src).filePath(QStringLiteral("图片.JPG")), randomBytes(30000, 2)));
        const QString archive = dir.filePath(QStringLiteral("备份文件"));
        // 150000 bytes of input against a 40000-byte volume size splits the archive, so the first
        // numbered volume must appear beside the archive name, checked below.
        Run r = cli({QStringLiteral("backup"), src, archive, QStringLiteral("--title"), QStringLiteral("单位"),
                     QStringLiteral("--level"), QStringLiteral("max"), QStringLiteral("--volume-size"),
                     QStringLiteral("40000"), QStringLiteral("--file-list")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("已备份 2 个文件")));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("备份文件.001"))));

        r = cli({QStringLiteral("list"), archive});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The listing has a title line, one FILE:LIST entry (from --file-list) and then one
        // tab-separated line per file ending in its size: 1 + 1 + 2 = 4 lines.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("标题: 单位"));
        QVERIFY(lines[1].startsWith(QStringLiteral("FILE:LIST\t")));
        // The stored name is the full source path, so the line starts with the absolute path of
        // src, and vuzazo.db is listed before 图片.JPG.
        QVERIFY(lines[2].startsWith(QDir(src).filePath(QStringLiteral("vuzazo.db")) + QLatin1Char('\t')));
        QVERIFY(lines[2].endsWith(QStringLiteral("\t120000")));
        QVERIFY(lines[3].endsWith(QStringLiteral("\t30000")));

        const QString out = dir.filePath(QStringLiteral("out"));
        // With --to, the files land directly in out under their bare names, not under their full
        // source paths.
        r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(readFile(QDir(out).filePath(QStringLiteral("vuzazo.db"))) == textLike(120000, 1));
        QVERIFY(readFile(QDir(out).filePath(QStringLiteral("图片.JPG"))) == randomBytes(30000, 2));

        // Changing the restored file first shows that no-overwrite keeps it and still exits with
        // status 0.
        QVERIFY(writeFile(QDir(out).filePath(QStringLiteral("vuzazo.db")), QByteArray("mine")));
        r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out, QStringLiteral("--mode"),
                 QStringLiteral("no-overwrite")});
        QCOMPARE(r.status, 0);
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("vuzazo.db"))), QByteArray("mine"));
    }

    void maskWithSubfolders()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.db")), QByteArray("a")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/sub/b.db")), QByteArray("b")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/sub/c.txt")), QByteArray("c")));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        Run r =
            cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src/*.db")), QStringLiteral("/s"), archive});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("已备份 2 个文件")));
        r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src/*.db /s")), archive});
        QVERIFY(r.out.contains(QStringLiteral("已备份 2 个文件")));
        r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src")), archive, QStringLiteral("/s")});
        QVERIFY(r.out.contains(QStringLiteral("已备份 3 个文件")));
    }

    // "what" picks the branch in failures(); status is 1 for failures while running and 2 for bad
    // command lines; message must appear in stderr.
    void failures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing source") << "missing source" << 1 << "不能读文件";
        QTest::newRow("missing archive") << "missing archive" << 1 << "不能读备份的文件";
        QTest::newRow("foreign archive") << "foreign archive" << 1 << "不能读备份的文件";
        QTest::newRow("wrong magic") << "wrong magic" << 1 << "无效的备份文件";
        QTest::newRow("truncated") << "truncated" << 1 << "不能读备份的文件";
        QTest::newRow("missing volume") << "missing volume" << 1 << "不能读备份的文件";
        QTest::newRow("windows names without --to") << "windows names" << 1 << "--to";
        QTest::newRow("folder holding only folders") << "only folders" << 1 << "文件夹中没有文件";
        QTest::newRow("bad level") << "bad level" << 2 << "--level 只能是";
        QTest::newRow("bad mode") << "bad mode" << 2 << "--mode 只能是";
        QTest::newRow("option without its value") << "no value" << 2 << "选项 --to 后面缺少值";
        QTest::newRow("folder that cannot be made") << "bad folder" << 1 << "不能建立文件夹";
        // The trailing newline makes the check fail if anything follows the refused argument on
        // that line.
        QTest::newRow("one archive too many") << "two archives" << 2 << "不认识的参数: b.bak\n";
        QTest::newRow("no folder for the archive") << "no folder" << 1 << "不能写备份的文件";
    }
    void failures()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), textLike(100000, 3)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        // 100000 bytes with a 30000-byte volume size gives more than one volume, so a.001 exists
        // for the "missing volume" case; volumes of a.bak are named a.001 and so on, with the
        // suffix replaced.
        QCOMPARE(cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src")), archive,
                      QStringLiteral("--volume-size"), QStringLiteral("30000")})
                     .status,
                 0);
        // The intact archive, kept to show that failed backups leave the earlier archive unchanged
        // and to build damaged copies from.
        const QByteArray good = readFile(archive);
        // The reader's own checks, as on an archive without a checksum file (a peer's), which would refuse
        // every changed archive below before reading it.
        QVERIFY(QFile::remove(archive + QStringLiteral(".sha256")));
        const QString out = dir.filePath(QStringLiteral("out"));
        Run r;
        if (what == QLatin1String("missing source")) {
            // A mask that matches nothing must fail before the earlier archive is touched.
            r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("nothing*.db")), archive});
            QCOMPARE(readFile(archive), good); // the earlier archive stays
        } else if (what == QLatin1String("missing archive")) {
            r = cli({QStringLiteral("restore"), dir.filePath(QStringLiteral("none.bak")), QStringLiteral("--to"), out});
        } else if (what == QLatin1String("foreign archive")) {
            // A file that starts with the zip signature, so the reader must refuse it by its
            // contents rather than by its name.
            QVERIFY(writeFile(archive, QByteArray("PK\3\4 this is a zip file, not a backup")));
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out});
            QCOMPARE(cli({QStringLiteral("list"), archive}).out, QString()); // nothing read, nothing listed
        } else if (what == QLatin1String("wrong magic")) {
            QByteArray bad = good;
            // Changes the third byte of the first "EC2\0" marker to '3', so the file keeps its
            // length but no longer has the expected marker.
            const qsizetype at = bad.indexOf(QByteArray("EC2\0", 4));
            bad[at + 2] = '3';
            QVERIFY(writeFile(archive, bad));
            r = cli({QStringLiteral("list"), archive});
        } else if (what == QLatin1String("truncated")) {
            // Keeps only the first half of the first volume.
            QVERIFY(writeFile(archive, good.left(good.size() / 2)));
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out});
        } else if (what == QLatin1String("missing volume")) {
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("a.001"))));
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out});
        } else if (what == QLatin1String("windows names")) {
            // An archive whose only entry has a Windows drive path cannot be restored to its own
            // place, so restore without --to must be refused and point to that option.
            QVERIFY(writeFile(
                archive, referenceArchive({}, 1, 1, {{QByteArray("c:\\data\\A.DB"), 0x3A7953D6, "x"}}, 1).first()));
            r = cli({QStringLiteral("restore"), archive});
        } else if (what == QLatin1String("only folders")) {
            // The tree holds only a subfolder; without /s no file is found, and the backup must
            // fail instead of writing an empty archive.
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("tree/sub"))));
            QVERIFY(writeFile(dir.filePath(QStringLiteral("tree/sub/b.txt")), "b"));
            r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("tree")), archive});
            QCOMPARE(readFile(archive), good); // no empty archive in place of the earlier one
        } else if (what == QLatin1String("bad folder")) {
            // A plain file named plain makes plain/out impossible to create.
            QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), "a file, not a folder"));
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"),
                     dir.filePath(QStringLiteral("plain/out"))});
        } else if (what == QLatin1String("two archives")) {
            // A second archive name is an unknown argument: status 2, and the message ends with
            // that name.
            r = cli({QStringLiteral("list"), archive, QStringLiteral("b.bak")});
        } else if (what == QLatin1String("no value")) {
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to")});
        } else if (what == QLatin1String("bad level")) {
            r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src")), archive, QStringLiteral("--level"),
                     QStringLiteral("9")});
        } else if (what == QLatin1String("bad mode")) {
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--mode"), QStringLiteral("some")});
        } else if (what == QLatin1String("no folder")) {
            r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src")), dir.filePath("no/such/a.bak")});
        }
        // Every case must leave out/a.txt unwritten, including the ones that fail only after
        // reading part of the archive.
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(QDir(out).filePath(QStringLiteral("a.txt"))));
    }
    // Archives changed after the backup, and destinations that are not plain files: refused with a message
    // that names the file, exit status 1, nothing written where it should not be.
    void hostile_data()
    {
        // An empty message means only the status is checked; the file that stderr must name is set
        // per case in hostile().
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("verify a good archive") << "verify good" << 0 << "";
        QTest::newRow("verify a changed byte") << "verify changed" << 1 << "备份文件已损坏: 校验和不符";
        QTest::newRow("restore exchanged volumes") << "exchanged" << 1 << "备份文件已损坏";
        QTest::newRow("restore exchanged volumes without checksums") << "exchanged no sums" << 1 << "备份文件已损坏: ";
        QTest::newRow("restore onto a link") << "restore link" << 1 << "覆盖文件失败: ";
        QTest::newRow("backup onto a pipe") << "backup fifo" << 1 << "不能写备份的文件: ";
        QTest::newRow("more than 999 volumes") << "too many volumes" << 1 << "分卷超过 999 个";
    }
    void hostile()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Random data does not shrink under compression, so 100000 bytes with a 40000-byte volume
        // size gives at least a.001 and a.002, which the exchange case swaps.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), randomBytes(100000, 7)));
        const QString archive = dir.filePath(QStringLiteral("a.bak"));
        QCOMPARE(cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src")), archive,
                      QStringLiteral("--volume-size"), QStringLiteral("40000")})
                     .status,
                 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        // A file outside the restore folder that must still read "keep" after every case, so no
        // restore writes through a link.
        const QString outside = dir.filePath(QStringLiteral("outside.txt"));
        QVERIFY(writeFile(outside, QByteArray("keep")));
        QString named; // the file the message must name
        Run r;
        if (what == QLatin1String("verify good")) {
            r = cli({QStringLiteral("verify"), archive});
            QVERIFY(r.out.contains(QStringLiteral("备份文件完好: ") + archive));
        } else if (what == QLatin1String("verify changed")) {
            QByteArray a = readFile(dir.filePath(QStringLiteral("a.001")));
            // Flips the lowest bit of the middle byte of the first volume, which the checksums
            // must catch.
            a[a.size() / 2] = char(a[a.size() / 2] ^ 1);
            QVERIFY(writeFile(dir.filePath(QStringLiteral("a.001")), a));
            named = dir.filePath(QStringLiteral("a.001"));
            r = cli({QStringLiteral("verify"), archive});
        } else if (what.startsWith(QLatin1String("exchanged"))) {
            const QByteArray one = readFile(dir.filePath(QStringLiteral("a.001")));
            QVERIFY(writeFile(dir.filePath(QStringLiteral("a.001")), readFile(dir.filePath(QStringLiteral("a.002")))));
            QVERIFY(writeFile(dir.filePath(QStringLiteral("a.002")), one));
            // With the .sha256 file the error names the first exchanged volume. Without it, the
            // reader's own checks fail and name the archive itself.
            if (what.endsWith(QLatin1String("no sums")))
                QVERIFY(QFile::remove(archive + QStringLiteral(".sha256")));
            named = what.endsWith(QLatin1String("no sums")) ? archive : dir.filePath(QStringLiteral("a.001"));
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out});
        } else if (what == QLatin1String("restore link")) {
            named = QDir(out).filePath(QStringLiteral("a.txt"));
            QVERIFY(QDir().mkpath(out));
            // A symbolic link in place of the restored file, pointing at the outside file. The
            // restore must refuse it and leave the link as it is.
            QVERIFY(QFile::link(outside, named));
            r = cli({QStringLiteral("restore"), archive, QStringLiteral("--to"), out});
            QVERIFY(QFileInfo(named).isSymLink());
        } else if (what == QLatin1String("backup fifo")) {
            named = dir.filePath(QStringLiteral("b.bak"));
            // A named pipe as the backup destination must be refused, and no regular file may take
            // its place.
            QCOMPARE(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
            r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("src")), named});
            QVERIFY(!QFileInfo(named).isFile());
        } else if (what == QLatin1String("too many volumes")) {
            // 1001 × 16384 random bytes with --volume-size 1 must be refused for going past 999
            // volumes, and no c.* volume or partial file may remain.
            QVERIFY(writeFile(dir.filePath(QStringLiteral("big/a.bin")), randomBytes(1001 * 16384, 8)));
            named = dir.filePath(QStringLiteral("c.bak"));
            r = cli({QStringLiteral("backup"), dir.filePath(QStringLiteral("big")), named,
                     QStringLiteral("--volume-size"), QStringLiteral("1")});
            QVERIFY(QDir(dir.path()).entryList({QStringLiteral("c.*")}).isEmpty()); // no volume, no part left
        }
        QCOMPARE(r.status, status);
        if (!message.isEmpty())
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
        if (!named.isEmpty())
            QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QCOMPARE(readFile(outside), QByteArray("keep"));
        // On failure out/a.txt is either absent or not a regular file, or it is still the link
        // made in the "restore link" case.
        if (status != 0)
            QVERIFY(!QFileInfo(QDir(out).filePath(QStringLiteral("a.txt"))).isFile() ||
                    QFileInfo(QDir(out).filePath(QStringLiteral("a.txt"))).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestBackupCli)
#include "tst_backupcli.moc"
