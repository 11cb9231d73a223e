/*
 * Keeps the stored copies of archive and detail documents and pictures under InstallDir/DataFile,
 * keyed by record key. It describes the four attachment tables, checks that DataFile is a real
 * folder directly inside the installation, and turns user titles into usable file names and stored
 * titles. It copies files in through a synced temporary file that is renamed into place. It also
 * decides whether a file would run when opened, and provides a temporary folder for viewing.
 */
#include "core/archive/Attachments.h"

#include "core/archive/ArchiveDelete.h"
#include "core/common/AppContext.h"
#include "core/common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Attachments {

namespace {

// Copies are read and written in 1 MiB blocks, with progress reported after each block.
constexpr qint64 Chunk = 1 << 20;
constexpr int TitleBytes = 255;

// lstat: the entry itself, a link not followed.
bool entryStat(const QString& path, struct stat* st)
{
    // Uses lstat, so a link is judged by itself rather than by its target.
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat st;
    // A link pointing at a folder does not count, because entryStat does not follow it.
    return entryStat(path, &st) && S_ISDIR(st.st_mode);
}

void say(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

const Table& table(Kind kind)
{
    // The entries are indexed by the Kind value, so their order must match Kind's order: master
    // file, master picture, detail file, detail picture.
    static const Table tables[4] = {
        {QStringLiteral("QN_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
         QStringLiteral("FILE_RECORD_ID"), QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("FILE_ORDER"),
         QStringLiteral("A"), false},
        {QStringLiteral("QN_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
         QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("PICTURE_ORDER"),
         QStringLiteral("B"), true},
        {QStringLiteral("QN_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
         QStringLiteral("FILE_RECORD_ID"), QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("FILE_ORDER"),
         QStringLiteral("C"), false},
        {QStringLiteral("QN_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
         QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("PICTURE_ORDER"),
         QStringLiteral("D"), true},
    };
    return tables[static_cast<int>(kind)];
}

bool isPicture(Kind kind)
{
    return table(kind).picture;
}

bool isDetail(Kind kind)
{
    return kind == Kind::DetailFile || kind == Kind::DetailPicture;
}

QString dataFileDir()
{
    // Without an installation folder there is no DataFile path, and callers get an empty string.
    const QString install = AppContext::instance().InstallDir;
    return install.isEmpty() ? QString() : QDir(install).filePath(QStringLiteral("DataFile"));
}

bool ensureDataFileDir(QString* error)
{
    const QString dir = dataFileDir();
    if (dir.isEmpty()) {
        say(error, dir);
        return false;
    }
    struct stat st;
    // A folder is created only when nothing stands at the path. A file or link already there is
    // then refused by the real-folder test, and the error carries the path in native form.
    if (!entryStat(dir, &st))
        QDir().mkdir(dir);
    if (!isRealFolder(dir)) {
        say(error, QDir::toNativeSeparators(dir));
        return false;
    }
    return true;
}

bool dataFileDirSound()
{
    const QString dir = dataFileDir();
    if (dir.isEmpty() || !isRealFolder(dir))
        return false;
    // The installation folder may itself be reached through a link; DataFile must be its own child.
    const QString install = QFileInfo(AppContext::instance().InstallDir).canonicalFilePath();
    // Both sides are canonicalised, so the check holds only when DataFile's resolved parent is the
    // resolved installation folder itself.
    return !install.isEmpty() && QFileInfo(QFileInfo(dir).canonicalFilePath()).path() == install;
}

QString storedPath(const QString& key)
{
    return ArchiveDelete::storedFile(key);
}

bool isPictureName(const QString& name)
{
    const QString ext = QFileInfo(name).suffix().toUpper();
    // The decision rests on the suffix alone, ignoring case; the contents are not read.
    return ext == QLatin1String("BMP") || ext == QLatin1String("JPG") || ext == QLatin1String("JPEG");
}

bool isUsableFileName(const QString& title)
{
    // Rejects the names "." and "..", path separators, control characters, DEL and Unicode
    // noncharacters.
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String("..") || !title.isValidUtf16())
        return false;
    for (const QChar c : title)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f ||
            c.isNonCharacter())
            return false;
    const QByteArray encoded = QFile::encodeName(title);
    // The name must fit 255 bytes in the local file name encoding and decode back to the same
    // text. A character the encoding cannot hold therefore makes the name unusable.
    return encoded.size() <= 255 && QFile::decodeName(encoded) == title;
}

QString outsideName(const QString& key, const QString& title)
{
    if (isUsableFileName(title))
        return title;
    QString ext;
    // The extension is kept only if it is 1 to 10 ASCII letters or digits. For example, "a/b.pdf"
    // becomes key + ".pdf", while "x.tar~" becomes just the key.
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString tail = title.mid(dot + 1);
        bool plain = !tail.isEmpty() && tail.size() <= 10;
        for (const QChar c : tail)
            plain = plain && c.unicode() < 0x80 && c.isLetterOrNumber();
        if (plain)
            ext = QLatin1Char('.') + tail;
    }
    return key + ext;
}

QString titleFor(const QString& chosenPath)
{
    const QString name = QFileInfo(chosenPath).fileName();
    // Titles are limited to 255 GBK bytes. A shorter name is kept as it is.
    if (Gbk::byteLength(name) <= TitleBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 gives no extension, and an extension over 20 bytes is dropped. For
    // example, a 300-byte name ending ".pdf" keeps a 250-byte stem, then "~" and ".pdf", for
    // exactly 255 bytes.
    QString ext = dot > 0 ? name.mid(dot) : QString();
    if (Gbk::byteLength(ext) > 20)
        ext.clear();
    const QString stem = ext.isEmpty() ? name : name.left(dot);
    const QString mark = QStringLiteral("~");
    return Gbk::truncated(stem, TitleBytes - Gbk::byteLength(ext) - Gbk::byteLength(mark)) + mark + ext;
}

bool runsWhenOpened(const QString& path)
{
    static const QStringList suffixes = {
        QStringLiteral("sh"),        QStringLiteral("bash"), QStringLiteral("csh"),     QStringLiteral("zsh"),
        QStringLiteral("py"),        QStringLiteral("pl"),   QStringLiteral("rb"),      QStringLiteral("php"),
        QStringLiteral("js"),        QStringLiteral("jar"),  QStringLiteral("desktop"), QStringLiteral("appimage"),
        QStringLiteral("run"),       QStringLiteral("bin"),  QStringLiteral("exe"),     QStringLiteral("com"),
        QStringLiteral("bat"),       QStringLiteral("cmd"),  QStringLiteral("msi"),     QStringLiteral("vbs"),
        QStringLiteral("ps1"),       QStringLiteral("scr"),  QStringLiteral("pif"),     QStringLiteral("lnk"),
        QStringLiteral("deb"),       QStringLiteral("rpm"),  QStringLiteral("so"),      QStringLiteral("elf"),
        QStringLiteral("wsf"),       QStringLiteral("hta"),  QStringLiteral("cpl"),     QStringLiteral("apk"),
        QStringLiteral("flatpakref")};
    // A listed suffix is enough on its own.
    if (suffixes.contains(QFileInfo(path).suffix().toLower()))
        return true;
    // The contents decide as well: an ELF program or a script named report.pdf still runs.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    static const QStringList running = {QStringLiteral("application/x-executable"),
                                        QStringLiteral("application/x-sharedlib"),
                                        QStringLiteral("application/x-pie-executable"),
                                        QStringLiteral("application/x-shellscript"),
                                        QStringLiteral("application/x-desktop"),
                                        QStringLiteral("application/x-ms-dos-executable"),
                                        QStringLiteral("application/x-msdownload"),
                                        QStringLiteral("application/x-java-archive"),
                                        QStringLiteral("text/x-python"),
                                        QStringLiteral("text/x-python3"),
                                        QStringLiteral("application/x-perl"),
                                        QStringLiteral("application/x-ruby"),
                                        QStringLiteral("application/x-executable-script")};
    for (const QString& t : running)
        if (type.inherits(t))
            return true;
    // If the MIME test is inconclusive, the first bytes are checked for a shebang, an ELF header
    // or an MZ header. A file that cannot be opened passes this last test.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(4);
        if (head.startsWith("#!") ||
            head == QByteArray("\x7f"
                               "ELF",
                               4) ||
            head.startsWith("MZ"))
            return true;
    }
    return false;
}

CopyResult copyFile(const QString& from, const QString& to, const Progress& progress, QString* error)
{
    struct stat st;
    // Uses stat, not lstat, so a link to a regular file is accepted as a source.
    if (::stat(QFile::encodeName(from).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        say(error, QStringLiteral("not a regular file: ") + from);
        return CopyResult::Failed;
    }
    struct stat dest;
    if (entryStat(to, &dest) && S_ISDIR(dest.st_mode)) {
        say(error, QStringLiteral("a folder is in the way: ") + to);
        return CopyResult::Failed;
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        say(error, in.errorString());
        return CopyResult::Failed;
    }
    const QFileInfo target(to);
    // The temporary file sits in the destination's own folder as a hidden ".name.XXXXXX", so the
    // final rename never crosses file systems.
    QTemporaryFile out(target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + target.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!out.open()) {
        say(error, out.errorString());
        return CopyResult::Failed;
    }
    const qint64 total = in.size();
    qint64 done = 0;
    std::unique_ptr<char[]> buffer(new char[Chunk]);
    // Progress is called once with 0 before any data and again after each block. Returning false
    // stops the copy, and the temporary file is deleted when it goes out of scope.
    if (progress && !progress(0, total))
        return CopyResult::Stopped;
    for (;;) {
        const qint64 n = in.read(buffer.get(), Chunk);
        if (n < 0) {
            say(error, in.errorString());
            return CopyResult::Failed;
        }
        if (n == 0)
            break;
        if (out.write(buffer.get(), n) != n) {
            say(error, out.errorString());
            return CopyResult::Failed;
        }
        done += n;
        if (progress && !progress(done, total))
            return CopyResult::Stopped;
    }
    // The data is flushed and synced before the rename, so the destination never names a partly
    // written file.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        say(error, out.errorString());
        return CopyResult::Failed;
    }
    // The copy keeps the usual permissions of a new file, not the temporary file's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(out.handle(), 0666 & ~mask);
    // rename() replaces the destination in one step and never follows a link standing there.
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(to).constData()) != 0) {
        say(error, QStringLiteral("rename failed: ") + to);
        return CopyResult::Failed;
    }
    // After the rename the file lives under to, so the temporary object must no longer delete it.
    out.setAutoRemove(false);
    return CopyResult::Copied;
}

bool removeStored(const QString& key)
{
    const QString path = storedPath(key);
    // An empty path means the key names none of our files, so there is nothing to remove and the
    // call counts as success.
    if (path.isEmpty())
        return true; // a key that names no file of ours
    struct stat st;
    // An entry that is already gone counts as removed.
    if (!entryStat(path, &st))
        return true;
    // Refuses when DataFile fails the soundness check or the entry is a folder. Because of lstat,
    // a link is removed itself and its target is left alone.
    if (!dataFileDirSound() || S_ISDIR(st.st_mode))
        return false;
    return QFile::remove(path);
}

QString viewFolder()
{
    // Made on first use, removed with everything in it when the program ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vuzazo-view-XXXXXX"));
    // Returns an empty string when the temporary folder could not be created.
    return dir.isValid() ? dir.path() : QString();
}

} // namespace Attachments
