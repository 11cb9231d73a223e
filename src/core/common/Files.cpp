/*
 * File-system helpers: the temp folder, a folder test, a recursive folder copy, a check that an
 * output path holds nothing but a regular file, and the text of errno.
 */
#include "core/common/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

QString TempFolder()
{
    return QDir::tempPath();
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CopyFolder(const QString& from, const QString& to)
{
    QDir src(from);
    if (!src.exists())
        return false;
    // ok gathers every failure, but the copy goes on past each one, so as much of the tree as
    // possible is copied.
    bool ok = QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        // Each entry keeps its path relative to from, rebuilt under to.
        const QString target = QDir(to).filePath(src.relativeFilePath(path));
        if (fi.isDir()) {
            ok = QDir().mkpath(target) && ok;
        } else {
            // QFile::copy does not overwrite an existing target, so any file there is removed
            // first.
            QFile::remove(target);
            ok = QFile::copy(path, target) && ok;
        }
    }
    return ok;
}

bool checkOutputFile(const QString& path, QString* error)
{
    struct stat st = {};
    // lstat, unlike stat, does not follow a link, so a symlink is seen as a link and not as the
    // file it points to.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true; // nothing there (or a folder we cannot see into: the writer says so)
    QString what;
    if (S_ISREG(st.st_mode))
        return true;
    if (S_ISLNK(st.st_mode))
        what = QStringLiteral("符号链接");
    else if (S_ISDIR(st.st_mode))
        what = QStringLiteral("文件夹");
    else if (S_ISFIFO(st.st_mode))
        what = QStringLiteral("管道");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        what = QStringLiteral("设备");
    else
        what = QStringLiteral("特殊文件");
    if (error)
        *error = QStringLiteral("不能写入 %1: 那里是%2,不是普通文件").arg(path, what);
    return false;
}

QString systemErrorText()
{
    // errno must still hold the failing call's code, so this is called before any other call that
    // may change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}
