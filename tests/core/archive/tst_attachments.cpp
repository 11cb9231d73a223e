/*
 * Checks the attachment store and the picture thumbnails using small files in temporary folders.
 * Attachments::copyFile is driven with a progress callback that can stop it, and the destination
 * is then inspected for the old or the new contents and for leftover files. Name and title helpers
 * are given awkward titles. Removals are checked on a DataFile folder under a temporary install
 * directory that is later swapped for a link, and runsWhenOpened is checked on names and on
 * contents. ThumbnailCache::make is checked for scaling into a 64 x 48 box and for refusing broken
 * or oversized pictures, and a cache object for building in the background, rebuilding after the
 * file changes and trying a bad file only once.
 */
#include "TestSupport.h"

#include "core/archive/Attachments.h"
#include "core/archive/Thumbnails.h"
#include "core/common/AppContext.h"
#include "core/common/Gbk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The stored copies of attachments: chunked copies that replace a file only when complete, names that can
// never lead outside their folder, removals only inside a DataFile that is really ours, and the small
// pictures of the lists made within bounded memory.
class TestAttachments : public QObject
{
    Q_OBJECT

    static QByteArray pattern(qint64 size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            b[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
        return b;
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Files of a folder other than the given ones (left-over temporary copies).
    static QStringList others(const QString& dir, const QStringList& expected)
    {
        QStringList out;
        // Hidden and system entries are listed too, so a temporary file whose name starts with a
        // dot is not missed.
        for (const QString& n : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!expected.contains(n))
                out << n;
        return out;
    }

private slots:
    void copyReplacesOnlyWhenComplete_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("stopAfter"); // chunks before 停止; -1 never
        QTest::newRow("empty file") << qint64(0) << -1;
        QTest::newRow("one chunk") << qint64(1000) << -1;
        QTest::newRow("several chunks, ragged end") << qint64(3 * 1048576 + 17) << -1;
        // stopAfter 0 refuses the first progress call, and stopAfter 2 lets two calls through and
        // refuses the third.
        QTest::newRow("stopped before the first byte") << qint64(3 * 1048576) << 0;
        QTest::newRow("stopped half-way") << qint64(3 * 1048576) << 2;
    }
    void copyReplacesOnlyWhenComplete()
    {
        QFETCH(qint64, size);
        QFETCH(int, stopAfter);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("source.bin"));
        const QString to = dir.filePath(QStringLiteral("A2403251200001"));
        const QByteArray bytes = pattern(size);
        write(from, bytes);
        // The destination already holds an older copy, which must survive a stop.
        write(to, "the old copy");
        int calls = 0;
        qint64 lastTotal = -1;
        QString error;
        const auto result = Attachments::copyFile(
            from, to,
            [&](qint64, qint64 total) {
                lastTotal = total;
                // With stopAfter = 2 the calls return true, true, then false, because calls is
                // compared before it is incremented; a negative stopAfter never stops.
                return stopAfter < 0 || calls++ < stopAfter;
            },
            &error);
        if (stopAfter < 0) {
            QCOMPARE(result, Attachments::CopyResult::Copied);
            QVERIFY(read(to) == bytes);
            // The last total reported equals the file size, which for the empty file means
            // progress is reported at least once.
            QCOMPARE(lastTotal, size);
        } else {
            QCOMPARE(result, Attachments::CopyResult::Stopped);
            QCOMPARE(read(to), QByteArray("the old copy"));
        }
        // Whether the copy finished or stopped, no temporary copy may be left beside the two
        // files.
        QCOMPARE(others(dir.path(), {QStringLiteral("source.bin"), QStringLiteral("A2403251200001")}), QStringList());
    }

    void refusedCopiesKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("source missing") << QStringLiteral("missing");
        QTest::newRow("source is a folder") << QStringLiteral("folder");
        QTest::newRow("source is a pipe") << QStringLiteral("fifo");
        QTest::newRow("destination is a folder") << QStringLiteral("destfolder");
    }
    void refusedCopiesKeepTheOldFile()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString from = dir.filePath(QStringLiteral("source"));
        QString to = dir.filePath(QStringLiteral("stored"));
        write(to, "old");
        // Each case makes the source or the destination something copyFile must refuse: a missing
        // source, a folder, a named pipe, or a folder at the destination.
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(from));
        else if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(from).constData(), 0600), 0);
        else if (what == QLatin1String("destfolder")) {
            write(from, "new");
            to = dir.filePath(QStringLiteral("adir"));
            QVERIFY(QDir().mkdir(to));
        }
        QString error;
        // No callback is given, and the result must be Failed with a reason written to error.
        QCOMPARE(Attachments::copyFile(from, to, {}, &error), Attachments::CopyResult::Failed);
        QVERIFY(!error.isEmpty());
        // The old destination keeps its contents, and a destination folder stays a folder.
        if (what != QLatin1String("destfolder"))
            QCOMPARE(read(to), QByteArray("old"));
        else
            QVERIFY(QFileInfo(to).isDir());
    }

    void linkAtDestinationIsReplacedNotFollowed()
    {
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
        write(elsewhere, "not yours");
        const QString to = dir.filePath(QStringLiteral("stored"));
        // The destination is a symbolic link to a file outside the stored copies.
        QVERIFY(QFile::link(elsewhere, to));
        const QString from = dir.filePath(QStringLiteral("source"));
        write(from, "new contents");
        QCOMPARE(Attachments::copyFile(from, to, {}, nullptr), Attachments::CopyResult::Copied);
        QCOMPARE(read(elsewhere), QByteArray("not yours"));
        // The copy replaces the link itself and leaves the file it pointed at untouched.
        QVERIFY(!QFileInfo(to).isSymLink());
        QCOMPARE(read(to), QByteArray("new contents"));
    }

    void namesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Titles that cannot be used as they stand fall back to the key, keeping the extension
        // only when it is a plain one; "a/b.p d f" has spaces in its extension and gets the bare
        // key.
        const QString key = QStringLiteral("C240325120000");
        QTest::newRow("plain") << QStringLiteral("合同.pdf") << QStringLiteral("合同.pdf");
        QTest::newRow("dots inside") << QStringLiteral("a..b.txt") << QStringLiteral("a..b.txt");
        QTest::newRow("parent parts") << QStringLiteral("../../etc/passwd.txt") << key + QStringLiteral(".txt");
        QTest::newRow("windows path") << QStringLiteral("C:\\文档\\合同.doc") << key + QStringLiteral(".doc");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x") << key;
        QTest::newRow("dot dot") << QStringLiteral("..") << key;
        QTest::newRow("line break") << QStringLiteral("a\nb.jpg") << key + QStringLiteral(".jpg");
        // 300 characters are too long for a file name, so even a harmless title falls back to the
        // key plus its extension.
        QTest::newRow("too long for a name")
            << QString(300, QLatin1Char('x')) + QStringLiteral(".bmp") << key + QStringLiteral(".bmp");
        QTest::newRow("odd extension") << QStringLiteral("a/b.p d f") << key;
        QTest::newRow("empty") << QString() << key;
    }
    void namesOutsideTheFolder()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(Attachments::outsideName(QStringLiteral("C240325120000"), title), expected);
    }

    void longNamesFitTheTitleColumn()
    {
        const QString name = QString(200, QChar(0x6863)) + QStringLiteral(".JPEG"); // 400 GBK bytes
        // titleFor takes the file name from the path and shortens it to at most 255 GBK bytes,
        // keeping the extension so the title is still recognised as a picture.
        const QString title = Attachments::titleFor(QStringLiteral("/home/u/") + name);
        QVERIFY(Gbk::byteLength(title) <= 255);
        QVERIFY(title.endsWith(QStringLiteral(".JPEG")));
        QVERIFY(Attachments::isPictureName(title));
        QCOMPARE(Attachments::titleFor(QStringLiteral("/x/y/报告.docx")), QStringLiteral("报告.docx"));
    }

    void removalsOnlyInsideOurDataFile()
    {
        TestEnv env(false);
        QTemporaryDir dir;
        // The install folder is a fresh temporary one, so DataFile and everything removed lie
        // inside the test's own folder.
        AppContext::instance().InstallDir = dir.filePath(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(AppContext::instance().InstallDir));
        QVERIFY(Attachments::ensureDataFileDir(nullptr));
        const QString stored = Attachments::storedPath(QStringLiteral("A1"));
        write(stored, "x");
        QVERIFY(Attachments::removeStored(QStringLiteral("A1")));
        QVERIFY(!QFile::exists(stored));
        QVERIFY(Attachments::removeStored(QStringLiteral("A1")));         // already gone
        QVERIFY(Attachments::removeStored(QStringLiteral("../install"))); // no plain key: touches nothing
        QVERIFY(QFileInfo(AppContext::instance().InstallDir).isDir());

        // DataFile replaced by a link to another folder: nothing there is removed.
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        write(other + QStringLiteral("/A2"), "someone else's");
        // DataFile is deleted and replaced by a link to a folder holding a file named like a
        // stored copy.
        QVERIFY(QDir(Attachments::dataFileDir()).removeRecursively());
        QVERIFY(QFile::link(other, Attachments::dataFileDir()));
        // From then on DataFile is not sound: removal fails and leaves the other folder's file
        // alone, and ensureDataFileDir refuses to accept the link.
        QVERIFY(!Attachments::dataFileDirSound());
        QVERIFY(!Attachments::removeStored(QStringLiteral("A2")));
        QCOMPARE(read(other + QStringLiteral("/A2")), QByteArray("someone else's"));
        QVERIFY(!Attachments::ensureDataFileDir(nullptr));
    }

    void runningFilesAreRecognised_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("runs");
        QTest::newRow("text") << QStringLiteral("说明.txt") << QByteArray("hello") << false;
        QTest::newRow("pdf") << QStringLiteral("a.pdf") << QByteArray("%PDF-1.4\n") << false;
        // A file runs when opened either because of its name (.sh, .desktop, .EXE) or because its
        // contents start like a script or a program, whatever its extension.
        QTest::newRow("shell script by name") << QStringLiteral("run.sh") << QByteArray("echo") << true;
        QTest::newRow("script dressed as a pdf")
            << QStringLiteral("report.pdf") << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
        // The literal is split after \x7f so that E and F are not read as further hex digits of
        // the escape, and the length of 7 bytes is given explicitly.
        QTest::newRow("program dressed as a picture") << QStringLiteral("photo.jpg")
                                                      << QByteArray("\x7f"
                                                                    "ELF\x02\x01\x01",
                                                                    7)
                                                      << true;
        QTest::newRow("desktop launcher") << QStringLiteral("x.desktop") << QByteArray("[Desktop Entry]\n") << true;
        QTest::newRow("windows program") << QStringLiteral("SETUP.EXE") << QByteArray("MZ") << true;
    }
    void runningFilesAreRecognised()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, runs);
        QTemporaryDir dir;
        write(dir.filePath(name), contents);
        QCOMPARE(Attachments::runsWhenOpened(dir.filePath(name)), runs);
    }

    void thumbnailsWithinBounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // expected; invalid: no picture
        // A 400 x 100 picture is saved as a JPEG and, turned upright, as a 100 x 400 BMP.
        QImage wide(400, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QByteArray jpeg, bmp;
        {
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            wide.save(&b, "JPEG");
        }
        {
            QBuffer b(&bmp);
            b.open(QIODevice::WriteOnly);
            wide.transformed(QTransform().rotate(90)).save(&b, "BMP");
        }
        // Each picture is scaled to fit 64 x 48 while keeping its shape: 400 x 100 times 0.16
        // gives 64 x 16, and 100 x 400 times 0.12 gives 12 x 48.
        QTest::newRow("wide jpeg") << QStringLiteral("a.jpg") << jpeg << QSize(64, 16);
        QTest::newRow("tall bmp") << QStringLiteral("b.bmp") << bmp << QSize(12, 48);
        QTest::newRow("not a picture") << QStringLiteral("c.jpg") << QByteArray("hello") << QSize();
        // Only the first 40 bytes of the JPEG, so the picture cannot be completed.
        QTest::newRow("cut short") << QStringLiteral("d.jpg") << jpeg.left(40) << QSize();
        // A BMP header claiming 60000 x 60000 pixels: refused before any pixel memory is taken.
        QByteArray huge = bmp.left(54);
        // The first 54 bytes are the BMP file and info headers; offsets 18 and 22 hold the width
        // and the height, both set here to 60000.
        qToLittleEndian<qint32>(60000, huge.data() + 18);
        qToLittleEndian<qint32>(60000, huge.data() + 22);
        QTest::newRow("huge bmp header") << QStringLiteral("e.bmp") << huge << QSize();
    }
    void thumbnailsWithinBounds()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        write(dir.filePath(name), bytes);
        // A null image means no picture; otherwise its size must match the row.
        const QImage image = ThumbnailCache::make(dir.filePath(name), QSize(64, 48));
        if (!size.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), size);
    }

    void thumbnailCacheNeverWaits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p"));
        QImage red(120, 90, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path, "BMP"));
        ThumbnailCache cache(QSize(64, 48));
        QSignalSpy ready(&cache, &ThumbnailCache::ready);
        QVERIFY(cache.thumbnail(path).isNull()); // queued, not made while asking
        QTRY_COMPARE(ready.count(), 1);
        // 120 x 90 scales by 64/120 = 48/90 to exactly 64 x 48, and a thumbnail that is already
        // made comes back without another ready signal.
        QCOMPARE(cache.thumbnail(path).size(), QSize(64, 48));
        QCOMPARE(ready.count(), 1);
        // A replaced file is a new picture.
        QImage blue(40, 80, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QTest::qWait(20); // a different modification time
        QVERIFY(blue.save(path, "BMP"));
        // The file's new modification time makes the cached thumbnail stale, so it is queued
        // again; 40 x 80 scaled by 0.6 gives 24 x 48.
        QVERIFY(cache.thumbnail(path).isNull());
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(cache.thumbnail(path).size(), QSize(24, 48));
        // Garbage is tried once.
        write(dir.filePath(QStringLiteral("bad")), "no picture");
        QVERIFY(cache.thumbnail(dir.filePath(QStringLiteral("bad"))).isNull());
        QTRY_COMPARE(ready.count(), 3);
        // A failed picture is remembered: asking again returns null without queuing it, so ready
        // stays at 3 after the wait.
        QVERIFY(cache.failed(dir.filePath(QStringLiteral("bad"))));
        QVERIFY(cache.thumbnail(dir.filePath(QStringLiteral("bad"))).isNull());
        QTest::qWait(50);
        QCOMPARE(ready.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
