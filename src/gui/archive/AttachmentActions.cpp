/*
 * Lets the user view or export the stored copy of an attachment row, for either the picture or the
 * document family. viewOrExport reads the current row's key and title and asks which action to
 * take. view copies the stored file into a folder named after the key and opens it. exportTo
 * copies the file to a path the user picks. Both find the file through storedCopy and copy it
 * through copy, which shows a stoppable progress window for big files.
 */
#include "gui/archive/AttachmentActions.h"

#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/ShowPictureForm.h"
#include "gui/platform/DesktopServices.h"

#include "core/common/MessageSink.h"
#include "core/query/QnQuery.h"

#include <QDir>
#include <QFileInfo>

namespace AttachmentActions {

using Attachments::CopyResult;

namespace {

QString quoted(const QString& title)
{
    return QLatin1Char('"') + title + QLatin1Char('"');
}

// The messages of the two families.
struct Texts
{
    QString missing;    // after the quoted title
    QString copyFailed; // export or view copy failed
    QString exported;   // followed by the path
};

// Pictures and documents get the same three messages, each with its own noun.
Texts texts(Attachments::Kind kind)
{
    if (Attachments::isPicture(kind))
        return {QStringLiteral("图片文件不存在"), QStringLiteral("图片文件复制错误"),
                QStringLiteral("图片文件成功导出到：")};
    return {QStringLiteral("电子文档不存在"), QStringLiteral("电子文档复制错误"),
            QStringLiteral("电子文档成功导出到：")};
}

// The stored copy of a row, or empty (after saying so) when it is not there.
QString storedCopy(Attachments::Kind kind, const QString& key, const QString& title)
{
    const QString path = Attachments::storedPath(key);
    // An empty path and a path that is not a regular file both count as missing and warn with the
    // quoted title.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowWarning(quoted(title) + texts(kind).missing);
        return {};
    }
    return path;
}

} // namespace

CopyResult copy(const QString& from, const QString& to, const QString& caption, QWidget* parent, QString* error)
{
    Q_UNUSED(parent);
    // Files below ProgressFrom, which is 4 MiB, are copied with no window and no progress
    // callback.
    if (QFileInfo(from).size() < ProgressFrom)
        return Attachments::copyFile(from, to, {}, error);
    TQnThread thread;
    thread.setCaption(caption);
    thread.setKind(crCopy);
    thread.setShowStopButton(true);
    thread.setProgressBar1(true);
    // Progress is counted in thousandths. For example, 3 MiB done of 12 MiB gives 3*1000/12 = 250,
    // and a zero total jumps straight to 1000.
    thread.SetMax(1000);
    thread.ShowWindow();
    int shown = -1;
    const CopyResult result = Attachments::copyFile(
        from, to,
        [&thread, &shown](qint64 done, qint64 total) {
            const int now = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
            // Only a changed position is sent to the window, which skips most callbacks of a big
            // copy.
            if (now != shown) {
                thread.SetPosition(now);
                shown = now;
            }
            // The callback returns false once 停止 has been pressed; how the copy reacts is up to
            // copyFile, and its result is returned as it is.
            return !thread.Stopped();
        },
        error);
    thread.HideWindow();
    return result;
}

void view(Attachments::Kind kind, const QString& key, const QString& title, QWidget* parent)
{
    const QString from = storedCopy(kind, key, title);
    if (from.isEmpty())
        return;
    // One folder per row: two attachments with the same title never overwrite each other's copy.
    const QString folder = Attachments::viewFolder();
    const QString name = Attachments::outsideName(key, title);
    // An empty view folder gives an empty dir, which is reported as a copy failure just like a
    // failed mkpath.
    const QString dir = folder.isEmpty() ? QString() : QDir(folder).filePath(key);
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        ShowWarning(texts(kind).copyFailed);
        return;
    }
    const QString to = QDir(dir).filePath(name);
    // Any result other than Copied, including a stopped copy, gives the family's copy failure
    // message.
    if (copy(from, to, QStringLiteral("正在复制....."), parent) != CopyResult::Copied) {
        ShowWarning(texts(kind).copyFailed);
        return;
    }
    if (Attachments::isPicture(kind)) {
        ShowPicture(QStringLiteral("图片显示窗口"), to, name, parent);
        return;
    }
    // A document that runs when opened needs an explicit yes before it is opened.
    if (Attachments::runsWhenOpened(to) &&
        !AskYesNo(quoted(title) + QStringLiteral("是可以运行的程序或脚本，打开它就会运行其中的命令，是否仍要打开")))
        return;
    // When no program can open it, the copy stays where it is and its path is shown.
    if (!DesktopServices::openDocument(to))
        ShowWarning(QStringLiteral("没有找到能打开这种文件的程序，文件已复制到：") + QDir::toNativeSeparators(to));
}

void exportTo(Attachments::Kind kind, const QString& key, const QString& title, bool fromEditor, QWidget* parent)
{
    const QString from = storedCopy(kind, key, title);
    if (from.isEmpty())
        return;
    const bool picture = Attachments::isPicture(kind);
    const QString filter =
        picture ? QStringLiteral("BMP JPG JPEG (*.BMP *.JPG *.JPEG *.bmp *.jpg *.jpeg)") : QStringLiteral("*");
    const QString preset = QDir(QDir::homePath()).filePath(Attachments::outsideName(key, title));
    const QString to = DesktopServices::getSaveFileName(
        parent, picture ? QStringLiteral("导出图片") : QStringLiteral("导出电子文档"), preset, filter);
    if (to.isEmpty())
        return;
    if (copy(from, to, QStringLiteral("正在导出....."), parent) != CopyResult::Copied) {
        // Only a document exported from the editor gets 电子文档导出错误; every other failure gets the
        // family's copy message.
        ShowWarning(fromEditor && !picture ? QStringLiteral("电子文档导出错误") : texts(kind).copyFailed);
        return;
    }
    // Success is also reported through ShowWarning, with the destination in native separators.
    ShowWarning(texts(kind).exported + QDir::toNativeSeparators(to));
}

void viewOrExport(Attachments::Kind kind, TQnQuery* query, bool fromEditor, QWidget* parent)
{
    // Nothing happens unless the query is open, not empty and positioned on a row.
    if (!query || !query->isOpen() || query->isEmpty() || query->currentRow() < 0)
        return;
    const Attachments::Table& t = Attachments::table(kind);
    const QString key = query->text(t.keyColumn);
    const QString title = query->text(t.titleColumn);
    const bool picture = Attachments::isPicture(kind);
    // A row without a title has no attachment; only pictures say so, and documents return
    // silently.
    if (title.isEmpty()) {
        if (picture)
            ShowWarning(QStringLiteral("没有保存的图片"));
        return;
    }
    if (picture) {
        // The families list their options in opposite order. For pictures 1 views and 2 exports;
        // for documents 1 exports and 2 views. Any other choice does nothing.
        switch (ChooseQuery2(QStringLiteral("浏览图片"), QStringLiteral("导出图片"), QStringLiteral("操作选择窗口"),
                             parent)) {
        case 1:
            view(kind, key, title, parent);
            break;
        case 2:
            exportTo(kind, key, title, fromEditor, parent);
            break;
        default:
            break;
        }
        return;
    }
    switch (ChooseQuery2(QStringLiteral("导出电子文档"), QStringLiteral("浏览电子文档"), QStringLiteral("操作选择窗口"),
                         parent)) {
    case 1:
        exportTo(kind, key, title, fromEditor, parent);
        break;
    case 2:
        view(kind, key, title, parent);
        break;
    default:
        break;
    }
}

} // namespace AttachmentActions
