#pragma once

#include <QObject>
#include <QString>

class TOpenDirDialog;
class TQnBackupFile;
class TQnThread;
class QWidget;

// The backup and restore procedures of the main window: the backup from the menu or tool button, the
// backup offered at start, and the restore. The main window owns one (TQnBackup::of), with the archive
// component, the progress window and the folder picker used here.
class TQnBackup : public QObject
{
    Q_OBJECT
public:
    explicit TQnBackup(QWidget* owner);
    ~TQnBackup() override;

    // The one of the main window, made on first use.
    static TQnBackup* of(QWidget* mainWindow);

    TQnBackupFile* BackupFile() const { return m_file; }
    TQnThread* QnThread() const { return m_thread; }

    // The backup folder remembered under valueName (ends in "/"), confirmed or chosen; empty when none.
    QString GetBackupFolder(const QString& valueName, bool confirm);
    // folder when it exists; otherwise, with offerNew, a new one the user picks; empty when none.
    QString CheckBackupFolder(const QString& valueName, const QString& folder, bool offerNew);

    // "数据备份管理": true once the archive is written and the tables are packed.
    bool BackupFromMenu();
    // The backup offered at start.
    void BackupAtStart();
    // "数据恢复管理": true after a restore; the login is then void until the program starts again.
    bool RestoreFromMenu();

    // The archive the last backup wrote, and what packing gave back.
    QString lastArchive() const { return m_lastArchive; }
    qint64 lastBytesFreed() const { return m_lastFreed; }

private:
    bool runBackup(bool atStart);
    QString pickFolder(const QString& valueName);
    void showProgress(const QString& caption);
    void hideProgress();
    bool copyDocuments(const QString& target);

    QWidget* m_owner;
    TQnBackupFile* m_file;
    TQnThread* m_thread;
    TOpenDirDialog* m_dirDialog;
    QString m_lastArchive;
    qint64 m_lastFreed = 0;
};
