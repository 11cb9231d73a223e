/*
 * Copies the manual pages stored under the ":/manual" resource into a folder in the temporary
 * directory, then opens that copy's index page with the desktop's document handler. extract skips
 * any file whose bytes on disk already match and writes the others through QSaveFile. It returns
 * an empty string on any failure. open calls it and reports the path back.
 */
#include "gui/shell/Manual.h"

#include "core/common/AppContext.h"
#include "core/db/FunLib.h"
#include "gui/platform/DesktopServices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace Manual {

QString extract()
{
    // An empty TempDir in AppContext falls back to TempFolder().
    QString base = AppContext::instance().TempDir;
    if (base.isEmpty())
        base = TempFolder();
    const QDir target(QDir(base).filePath(QStringLiteral("vuzazo单机版说明")));
    if (!QDir().mkpath(target.path()))
        return {};
    QDirIterator it(QStringLiteral(":/manual"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Strips the resource prefix but keeps subfolders, so ":/manual/img/a.png" becomes
        // "img/a.png" under the target folder.
        const QString relative = source.mid(QStringLiteral(":/manual/").size());
        const QString path = target.filePath(relative);
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = in.readAll();
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
            continue;
        current.close();
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return {};
    }
    const QString index = target.filePath(QStringLiteral("index.html"));
    return QFile::exists(index) ? index : QString();
}

bool open(QString* page)
{
    const QString index = extract();
    // The page is handed back even when it is empty or the document fails to open.
    if (page)
        *page = index;
    return !index.isEmpty() && DesktopServices::openDocument(index);
}

} // namespace Manual
