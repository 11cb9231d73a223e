/*
 * Backs up and restores the database for a main window. runBackup gets a folder from the stored
 * setting or a folder dialog, checks it, writes the database archive, packs the tables and, if the
 * user wants, copies the electronic documents folder beside it. The menu and start-up entries
 * differ only in atStart. At start, a stored folder is used without asking, a missing folder may
 * be replaced, and a packing error does not fail the backup. RestoreFromMenu closes the database,
 * restores it from a chosen archive and reopens the same folder on every path. showProgress and
 * hideProgress tie the file object's progress to the thread window and come in pairs.
 */
#include "gui/maintenance/QnBackup.h"

#include "core/backup/QnBackupFile.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/Files.h"
#include "core/common/MachineSettings.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/maintenance/DatabaseBackup.h"
#include "core/maintenance/TablePacker.h"
#include "gui/dialogs/OpenDirDialog.h"
#include "gui/dialogs/QnThread.h"
#include "gui/platform/DesktopServices.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

namespace {

const QString NoFolder = QStringLiteral("没有指定保存备份文件的位置,不能备份数据");
const QString Succeeded = QStringLiteral("数据库成功备份到：");
// Written into the user id and name after a restore, to make the current login void.
const QString Invalidated = QStringLiteral("GQnThread.Close");

// Adds one trailing slash, so D:/bak gives D:/bak/. An empty folder stays empty, so callers can
// still test for no folder.
QString withSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Strips trailing slashes but keeps a lone one, so D:/bak// gives D:/bak and / stays /.
QString withoutSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The DataFile folder under the install directory, which holds the electronic documents.
QString documentsFolder()
{
    return QDir(AppContext::instance().InstallDir).filePath(QStringLiteral("DataFile"));
}

// The space packing gave back, said after the place of the archive.
QString freedText(qint64 bytes)
{
    // Nothing is said when packing freed no space; otherwise the size is formatted with the
    // Chinese locale's units.
    if (bytes <= 0)
        return QString();
    return QStringLiteral("\n数据库整理后收回了 %1 的空间").arg(QLocale(QLocale::Chinese).formattedDataSize(bytes));
}

} // namespace

TQnBackup::TQnBackup(QWidget* owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("QnBackup"));
    m_file = new TQnBackupFile(this);
    m_file->setObjectName(QStringLiteral("QnBackupFile"));
    m_thread = new TQnThread(this);
    m_thread->setObjectName(QStringLiteral("QnThread"));
    m_thread->setCaption(QStringLiteral("正在备份数据....."));
    m_dirDialog = new TOpenDirDialog(this);
    m_dirDialog->DialogType = TOpenDirDialog::Save;
}

TQnBackup::~TQnBackup() = default;

// One instance per main window: a direct child made earlier is reused, so its last results
// persist.
TQnBackup* TQnBackup::of(QWidget* mainWindow)
{
    if (auto* existing = mainWindow->findChild<TQnBackup*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TQnBackup(mainWindow);
}

// Runs the folder dialog and stores the choice under valueName. A cancelled dialog gives empty; a
// failed write also gives empty, after a warning.
QString TQnBackup::pickFolder(const QString& valueName)
{
    if (!m_dirDialog->Execute())
        return QString();
    const QString folder = withSlash(m_dirDialog->FolderName());
    QString error;
    if (!WriteRegValue(valueName, folder, &error)) {
        ShowWarning(error);
        return QString();
    }
    return folder;
}

QString TQnBackup::GetBackupFolder(const QString& valueName, bool confirm)
{
    QString error;
    // A read error is shown, but the value read, possibly empty, is still used.
    const QString stored = withSlash(ReadRegValue(valueName, &error).trimmed());
    if (!error.isEmpty())
        ShowWarning(error);
    // From the menu, a stored folder is offered for confirmation, and a no leads to the folder
    // dialog. At start, a stored folder is taken as it is, and only a missing one leads to the
    // dialog.
    if (confirm) {
        if (!stored.isEmpty() && AskYesNo(QStringLiteral("是否备份文件保存到:") + QLatin1Char('\n') + stored))
            return stored;
        return pickFolder(valueName);
    }
    if (!stored.isEmpty())
        return stored;
    ShowWarning(QStringLiteral("必须选择数据备份保存位置"));
    return pickFolder(valueName);
}

// Returns the folder with a slash when it exists. Otherwise, and only when offerNew is set, it
// asks for a new folder and checks it. Every failure is reported here and gives empty.
QString TQnBackup::CheckBackupFolder(const QString& valueName, const QString& folder, bool offerNew)
{
    const QString bare = withoutSlash(folder);
    if (QFileInfo(bare).isDir())
        return withSlash(bare);
    const QString intro = QStringLiteral("指定保存数据备份文件的路径是:") + bare + QLatin1Char('\n');
    if (!offerNew) {
        ShowWarning(intro + QStringLiteral("此路径不存在,不能保存数据备份文件"));
        return QString();
    }
    const QString none = QStringLiteral("没有指定新的保存数据备份文件的路径\n不能备份数据");
    if (!AskYesNo(intro + QStringLiteral("此路径不存在,是否选择新的保存数据备份文件的路径"))) {
        ShowWarning(none);
        return QString();
    }
    const QString chosen = pickFolder(valueName);
    if (chosen.isEmpty()) {
        ShowWarning(none);
        return QString();
    }
    // The new folder is tested again, since pickFolder only stores the choice and does not check
    // it.
    if (QFileInfo(withoutSlash(chosen)).isDir())
        return chosen;
    ShowWarning(QStringLiteral("选择的保存数据备份文件的路径是:") + withoutSlash(chosen) + QLatin1Char('\n') +
                QStringLiteral("此路径不存在,不能保存数据备份文件"));
    return QString();
}

void TQnBackup::showProgress(const QString& caption)
{
    m_thread->setCaption(caption);
    m_thread->setKind(crCopy);
    m_thread->setProgressBar1(true);
    m_thread->SetMax(100);
    m_thread->ShowWindow();
    // Percent goes straight to the thread window, whose maximum was just set to 100.
    m_file->OnProgress = [this](TQnBackupFile*, const QString&, int percent, bool&) { m_thread->SetPosition(percent); };
}

void TQnBackup::hideProgress()
{
    // The callback is cleared so later file operations do not touch the hidden window.
    m_file->OnProgress = nullptr;
    m_thread->HideWindow();
}

bool TQnBackup::copyDocuments(const QString& target)
{
    // Copied beside the final name first; an earlier copy of the same minute is replaced only by a complete one.
    const QString part = target + QStringLiteral(".part");
    QDir(part).removeRecursively();
    if (!CopyFolder(documentsFolder(), part)) {
        QDir(part).removeRecursively();
        return false;
    }
    // An existing copy is moved aside to .old and removed before the new one takes its name.
    if (QFileInfo::exists(target)) {
        const QString old = target + QStringLiteral(".old");
        QDir(old).removeRecursively();
        if (!QDir().rename(target, old))
            return false;
        QDir(old).removeRecursively();
    }
    return QDir().rename(part, target);
}

bool TQnBackup::runBackup(bool atStart)
{
    AppContext& ctx = AppContext::instance();
    const QString valueName = QString::fromLatin1(MachineSettings::KeyBackupFolder);
    // At start the stored folder is used without confirmation, and CheckBackupFolder may then
    // offer a new one.
    QString folder = GetBackupFolder(valueName, !atStart);
    if (folder.isEmpty()) {
        ShowWarning(NoFolder);
        return false;
    }
    // An archive inside the database folder would be taken into the next backup.
    if (QDir(withoutSlash(folder)).absolutePath() == QDir(ctx.DatabaseDir).absolutePath())
        folder = withSlash(ctx.InstallDir);
    folder = CheckBackupFolder(valueName, folder, atStart);
    if (folder.isEmpty())
        return false;

    // One timestamp names both the archive and the documents copy, so the two pair up.
    const QDateTime when = Clock::now();
    const QString name = DatabaseBackup::archiveName(folder, ctx.CompanyName, when);
    const QString documents = DatabaseBackup::documentsCopyName(
        folder, ctx.CompanyName, atStart ? QStringLiteral("档案") : QStringLiteral("档案单机版"), when);
    showProgress(QStringLiteral("正在备份数据....."));
    QString error;
    if (!DatabaseBackup::backup(Database::db(), ctx.DatabaseDir, name, *m_file, &error)) {
        hideProgress();
        ShowError(error);
        ShowWarning(QStringLiteral("数据备份失败"));
        return false;
    }
    // m_lastArchive is set only after a successful archive, while m_lastFreed is set after every
    // packing attempt.
    m_lastArchive = name;

    TablePacker::PackResult packed;
    const bool packOk = TablePacker::PackAllTables(Database::db(), &packed, &error);
    m_lastFreed = packed.bytesFreed;
    if (!packOk) {
        hideProgress();
        ShowWarning(Succeeded + name + QLatin1Char('\n') + QStringLiteral("但是数据库整理过程发生错误"));
        // From the menu, a packing failure ends the run with false after the warning; at start,
        // the run goes on to the documents.
        if (!atStart)
            return false;
    }
    const QString done = Succeeded + name + freedText(packed.bytesFreed);
    hideProgress();
    // Without a documents folder, or when the user declines, only the archive result is shown and
    // packOk is returned.
    if (!IsFolder(documentsFolder()) || !AskYesNo(QStringLiteral("是否备份电子文件"))) {
        ShowWarning(done);
        return packOk;
    }
    showProgress(QStringLiteral("正在备份数据....."));
    const bool copied = copyDocuments(documents);
    hideProgress();
    // A failed document copy does not change the result; it only turns the message into advice to
    // copy the DataFile folder by hand.
    if (copied)
        ShowWarning(done);
    else
        ShowWarning(Succeeded + name + QLatin1Char('\n') +
                    (atStart ? QStringLiteral("档案单机版电子文档需要手工备份,如果要备份电子文档请将软件安装目录下的"
                                              "DataFile目录下的文件复制到其他地方保存起来")
                             : QStringLiteral("档案电子文档需要手工备份,如果要备份档案电子文档请将软件安装目录下的"
                                              "DataFile目录下的文件复制到其他地方保存起来")));
    return packOk;
}

bool TQnBackup::BackupFromMenu()
{
    return runBackup(false);
}

void TQnBackup::BackupAtStart()
{
    runBackup(true);
}

bool TQnBackup::RestoreFromMenu()
{
    AppContext& ctx = AppContext::instance();
    const QString folder = ctx.DatabaseDir;
    // The database is closed first so its files can be replaced.
    Database::close();
    // Afterwards the program holds its database folder again, the restored database or the one it had:
    // nobody else may take it, and with the login made void below no window opens until the next start.
    const auto reopen = [&folder] { Database::open(folder); };
    QString settingsError;
    const QString stored =
        ReadRegValue(QString::fromLatin1(MachineSettings::KeyBackupFolder), &settingsError).trimmed();
    if (!settingsError.isEmpty())
        ShowWarning(settingsError);
    // The file dialog opens in the stored backup folder and is parented to the owner window.
    const QString file = DesktopServices::getOpenFileName(m_owner, QStringLiteral("选择备份文件"), stored,
                                                          QStringLiteral("备份文件 (*备份文件);;所有文件 (*)"));
    if (file.isEmpty()) {
        reopen();
        return false;
    }
    if (!AskYesNo(QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，") + QLatin1Char('\n') +
                  QStringLiteral("是否用文件：\"") + QDir::toNativeSeparators(file) +
                  QStringLiteral("\" 恢复数据库"))) {
        reopen();
        return false;
    }
    showProgress(QStringLiteral("正在恢复数据....."));
    QStringList restored;
    QString error;
    // The restored file names are collected but not shown. On failure the database folder as it
    // stands is reopened.
    const bool ok = DatabaseBackup::restore(file, folder, *m_file, &restored, &error);
    hideProgress();
    if (!ok) {
        ShowError(error);
        ShowWarning(QStringLiteral("备份的数据库文件恢复失败"));
        reopen();
        return false;
    }
    ShowWarning(
        QStringLiteral("备份的数据库文件已成功恢复\n档案电子文档需要手工恢复,如果要恢复档案电子文档请将备份的档案电子"
                       "文档复制到软件安装目录下的DataFile目录里"));
    ctx.UserId = Invalidated;
    ctx.UserName = Invalidated;
    ctx.IsAdmin = false;
    reopen();
    return true;
}
