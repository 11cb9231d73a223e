/*
 * Drives the backup, restore and repair maintenance windows through the main window's menu and
 * tool entries, and answers each modal question before the action that raises it. For each test,
 * init fixes the clock so that backup names carry a known time. It also builds a fresh TestEnv
 * with an admin A01 who holds every right and a user B01 with fewer rights, adds one company and
 * 30 archives, and logs on as A01. Replies are queued on GuiMessageSink and DesktopServices in the
 * order the questions come, and pickFolder answers the folder picker. ShellTest collects every
 * message shown, and each test compares that list in order. cleanup deletes any MainForm still
 * shown before it drops the environment, so the next test starts with no windows.
 */
#include "shell/ShellTestSupport.h"

#include "ComponentTestSupport.h"
#include "RepairTestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MachineSettings.h"
#include "core/db/Database.h"
#include "core/db/Lookups.h"
#include "gui/dialogs/MessageForm.h"
#include "gui/dialogs/OpenDirDialog.h"
#include "gui/forms/QnMain.h"
#include "gui/maintenance/DataRebuildForm.h"
#include "gui/maintenance/QnBackup.h"
#include "gui/shell/MainForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>

namespace {

// Answers the next folder picker with folder (empty: 关闭).
void pickFolder(const QString& folder)
{
    // The handler is registered before the triggering action because the picker is modal and
    // blocks the test until it is answered.
    ComponentTest::onNextModal([folder](QWidget* m) {
        auto* form = qobject_cast<TDirOpenForm*>(m);
        QVERIFY(form);
        if (folder.isEmpty()) {
            form->CloseButton()->click();
            return;
        }
        // Selecting the folder alone hands nothing back; the OK click is what returns the folder
        // to the code that opened the picker.
        form->selectFolder(folder);
        form->okButton()->click();
    });
}

// Missing parent folders are created first, so a path such as DataFile/F1 under the install folder
// can be written into a fresh environment. It returns true only when the file opened and every
// byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Appends one slash without checking for an existing one. Remembered folders and the confirm
// message both compare against this form, such as m_folder followed by '/'.
QString slash(const QString& folder)
{
    return folder + QLatin1Char('/');
}

} // namespace

// QTest runs each private slot in turn, with init before each test and cleanup after it. m_env
// owns the database and folders of one test and is recreated by init.
class TestMaintenanceForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    QString m_folder; // an existing folder for backups

    // Sets the shared AppContext login directly, with no password check, so a test can switch to
    // B01 after the main window exists. The user name is set to the id as well.
    static void logOnAs(const QString& id, bool admin)
    {
        AppContext& ctx = AppContext::instance();
        ctx.UserId = id;
        ctx.UserName = id;
        ctx.IsAdmin = admin;
    }
    // Builds the full path a database backup gets: the folder with a slash, a fixed prefix holding
    // the company name inserted by init and the fixed date, the time as hours.minutes, and a fixed
    // suffix. With the clock at 9:30, archive(m_folder, "09.30") is the name the first backup must
    // produce.
    QString archive(const QString& folder, const QString& time) const
    {
        return slash(folder) + QStringLiteral("市档案馆档案单机版2009-03-25 ") + time + QStringLiteral("备份文件");
    }

private slots:
    // Runs once, before the first test.
    void initTestCase() { ShellTest::setUp(); }
    void init()
    {
        // Messages and queued answers from a previous test are cleared. Answers are used in order,
        // so a leftover one would answer the wrong question.
        ShellTest::clearMessages();
        DesktopServices::clearDialogAnswers();
        // The clock reads 9:30 for the whole test unless the test moves it, so every backup name
        // ends in 09.30.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        // A failed environment stops the test here with its error text, before anything writes to
        // the database.
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        ShellTest::addUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("abc"), true, true);
        ShellTest::addUser(QStringLiteral("B01"), QStringLiteral("李四"), QStringLiteral("abc"), false, true);
        // A01 is granted every right in programs 1 to 7 of group 1 and in program 1 of group 2.
        // B01 is granted with an extra argument, and the gates rows expect B01 to get the no-right
        // message for backup.
        for (int p = 1; p <= 7; ++p)
            ShellTest::grantAll(QStringLiteral("A01"), 1, p);
        ShellTest::grantAll(QStringLiteral("A01"), 2, 1);
        ShellTest::grantAll(QStringLiteral("B01"), 2, 1, QStringLiteral("否"));
        // The one company row; its name is part of every expected backup name.
        TestEnv::exec(
            QStringLiteral("INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','市档案馆')"));
        // The 30 archives give the restore tests a count to check after the master table has been
        // emptied.
        RepairTest::addArchives(30);
        // The backup folder is created empty inside the environment; gates and the cancel test
        // check that it stays empty.
        m_folder = m_env->path(QStringLiteral("备份"));
        QVERIFY(QDir().mkpath(m_folder));
        logOnAs(QStringLiteral("A01"), true);
    }
    void cleanup()
    {
        // Deletes any MainForm still among the top-level widgets after the test body returned, so
        // a window opened by the code under test does not carry into the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MainForm*>(w))
                delete w;
        // The environment is dropped only after the windows are gone; then the clock and any
        // unused dialog answers are released.
        m_env.reset();
        Clock::clearFixed();
        DesktopServices::clearDialogAnswers();
    }

    // The first backup asks for the folder and remembers it; the next one (from the tool button) only asks
    // to confirm it. The documents are copied when the user wants them; the restore brings the rows back
    // and leaves the login void.
    void backupThenRestoreThroughTheWindows()
    {
        // A file in the installation's DataFile folder gives the document backup something to
        // copy; it is expected later as F1 inside the documents backup folder.
        QVERIFY(writeFile(QDir(m_env->installDir()).filePath(QStringLiteral("DataFile/F1")), "pdf"));
        MainForm main;
        // Turns off the automatic first-showing offer so it cannot raise questions of its own;
        // startupOffer runs it explicitly.
        main.setFirstShowingEnabled(false);
        QVERIFY(main.entry(QStringLiteral("action_Backup"))->isEnabled());
        // No folder is remembered yet, so the picker comes first and then the documents question;
        // both answers are queued in that order.
        pickFolder(m_folder);
        GuiMessageSink::setNextAnswer(true); // 是否备份电子文件
        main.entry(QStringLiteral("action_Backup"))->trigger();
        const QString first = archive(m_folder, QStringLiteral("09.30"));
        QCOMPARE(ShellTest::messages(),
                 (QStringList{QStringLiteral("是否备份电子文件"), QStringLiteral("数据库成功备份到：") + first}));
        QVERIFY(QFileInfo(first).isFile());
        // The chosen folder is remembered with a trailing slash, which is why the second backup
        // only asks to confirm it.
        QCOMPARE(ReadRegValue(QStringLiteral("QnArchivesData")), slash(m_folder));
        QVERIFY(QFileInfo(slash(m_folder) + QStringLiteral("市档案馆档案单机版2009-03-25 09.30电子文档备份文件/F1"))
                    .isFile());

        ShellTest::clearMessages();
        // Moving the clock by one minute gives the second backup its own name ending in 09.31, so
        // it cannot land on the first archive.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 31)));
        GuiMessageSink::setNextAnswer(true);  // the remembered folder
        GuiMessageSink::setNextAnswer(false); // no documents
        // The tool bar action is found by object name, which reaches the backup through its second
        // entry point.
        for (QAction* a : main.mainToolBar()->actions())
            if (a->objectName() == QLatin1String("tool_Backup"))
                a->trigger();
        const QString second = archive(m_folder, QStringLiteral("09.31"));
        QCOMPARE(ShellTest::messages(),
                 (QStringList{QStringLiteral("是否备份文件保存到:\n") + slash(m_folder),
                              QStringLiteral("是否备份电子文件"), QStringLiteral("数据库成功备份到：") + second}));
        QVERIFY(QFileInfo(second).isFile());

        // Emptying the master table lets the restore show its effect as the count returning to 30.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE"));
        ShellTest::clearMessages();
        // The restore's file dialog takes its answer from DesktopServices, not from a picker
        // window. The yes answers the warning that data changed after the backup will be lost.
        DesktopServices::queueDialogAnswer(first);
        GuiMessageSink::setNextAnswer(true);
        main.entry(QStringLiteral("action_Restore"))->trigger();
        QCOMPARE(ShellTest::messages(),
                 (QStringList{
                     QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，\n是否用文件：\"") +
                         first + QStringLiteral("\" 恢复数据库"),
                     QStringLiteral("备份的数据库文件已成功恢复\n档案电子文档需要手工恢复,如果要恢复档案电子文档"
                                    "请将备份的档案电子文档复制到软件安装目录下的DataFile目录里")}));
        QCOMPARE(RepairTest::archiveKeys().size(), 30);
        // A successful restore replaces UserId with the literal compared here and clears IsAdmin,
        // so every maintenance entry after it is refused.
        QCOMPARE(AppContext::instance().UserId, QStringLiteral("GQnThread.Close"));
        QVERIFY(!AppContext::instance().IsAdmin);

        // No window opens until the program starts again.
        ShellTest::clearMessages();
        // With the login void, each entry shows a refusal instead of opening a window: two
        // no-right messages and the admin-only message for restore.
        main.entry(QStringLiteral("action_ArchiveType"))->trigger();
        main.entry(QStringLiteral("action_Backup"))->trigger();
        main.entry(QStringLiteral("action_Restore"))->trigger();
        QCOMPARE(ShellTest::messages(), (QStringList{noRightMessage(QStringLiteral("档案类别资料录入编辑")),
                                                     noRightMessage(QStringLiteral("数据备份管理")),
                                                     QStringLiteral("只有系统管理员才能有恢复数据库的权限")}));
        QVERIFY(!main.QnMain()->hasOpenWindows());
    }

    void restoreOfAForeignFileLeavesTheDatabase()
    {
        const QString foreign = m_env->path(QStringLiteral("foreign"));
        // Any bytes that are not a backup will do; the restore must fail on them.
        QVERIFY(writeFile(foreign, "not an archive at all"));
        MainForm main;
        main.setFirstShowingEnabled(false);
        DesktopServices::queueDialogAnswer(foreign);
        GuiMessageSink::setNextAnswer(true);
        main.entry(QStringLiteral("action_Restore"))->trigger();
        // Only the last message is checked, because the warning that names the file comes before
        // it.
        QCOMPARE(ShellTest::messages().last(), QStringLiteral("备份的数据库文件恢复失败"));
        QCOMPARE(RepairTest::archiveKeys().size(), 30);
        // A failed restore keeps the A01 login, unlike a successful one.
        QCOMPARE(AppContext::instance().UserId, QStringLiteral("A01"));
    }

    // Each row gives the entry, the user logged on, whether another window is opened first, and
    // the single message expected. The open-window refusals are checked with A01, who has the
    // right, and the missing-right refusals with B01 and no window.
    void gates_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup, window open") << "action_Backup"
                                             << "A01" << true << "请先关闭其它的窗口";
        QTest::newRow("backup, no right") << "action_Backup"
                                          << "B01" << false << "您没有在程序\"数据备份管理\"中的权限";
        QTest::newRow("restore, not admin") << "action_Restore"
                                            << "B01" << false << "只有系统管理员才能有恢复数据库的权限";
        QTest::newRow("restore, window open") << "action_Restore"
                                              << "A01" << true << "请先关闭其它的窗口";
        QTest::newRow("repair, window open") << "action_Repair"
                                             << "A01" << true << "请先关闭其它的窗口";
        QTest::newRow("repair, not admin") << "action_Repair"
                                           << "B01" << false << "您没有在程序\"数据修复\"中的权限";
    }
    void gates()
    {
        QFETCH(QString, entry);
        QFETCH(QString, user);
        QFETCH(bool, windowOpen);
        QFETCH(QString, message);
        MainForm main;
        main.setFirstShowingEnabled(false);
        // The ArchiveType window is opened while A01 is still logged on, because B01 may lack the
        // right to open it; the login switches only afterwards.
        if (windowOpen) {
            main.entry(QStringLiteral("action_ArchiveType"))->trigger();
            QVERIFY(main.QnMain()->hasOpenWindows());
        }
        // Only A01 is made admin.
        logOnAs(user, user == QLatin1String("A01"));
        ShellTest::clearMessages();
        main.entry(entry)->trigger();
        // Exactly one message is expected: the entry refuses before any question or picker
        // appears.
        QCOMPARE(ShellTest::messages(), QStringList{message});
        // The refusal left no backup in the folder.
        QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // Closes the window opened above so it does not outlive main.
        if (windowOpen)
            main.QnMain()->openWindow(QStringLiteral("ArchiveTypeForm"))->close();
    }

    // A remembered folder that was deleted: from the menu the backup stops, at start another one may be
    // picked. A folder equal to the database folder puts the archive into the installation folder.
    void rememberedFolder_data()
    {
        QTest::addColumn<QString>("stored"); // "gone", "database"
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("written");
        QTest::newRow("gone, from the menu") << "gone" << false << false;
        QTest::newRow("gone, at start") << "gone" << true << true;
        QTest::newRow("database folder") << "database" << false << true;
    }
    void rememberedFolder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, atStart);
        QFETCH(bool, written);
        // The gone folder is only a path inside the environment and is never created.
        const QString gone = m_env->path(QStringLiteral("gone"));
        // The remembered folder is stored before the main window exists. It is either the missing
        // path or the database folder, each with a trailing slash.
        WriteRegValue(QStringLiteral("QnArchivesData"),
                      slash(stored == QLatin1String("gone") ? gone : m_env->databaseDir()));
        MainForm main;
        main.setFirstShowingEnabled(false);
        // TQnBackup::of gives this main window's backup object, so both entry points can be called
        // directly and lastArchive can be read afterwards.
        TQnBackup* backup = TQnBackup::of(&main);
        QStringList expected;
        if (stored == QLatin1String("gone")) {
            if (atStart) {
                // At start, the missing folder leads to a question offering another folder. The
                // yes answers it, and the picker then supplies m_folder, into which the backup is
                // written.
                GuiMessageSink::setNextAnswer(true); // pick another folder
                pickFolder(m_folder);
                backup->BackupAtStart();
                expected << QStringLiteral("指定保存数据备份文件的路径是:") + gone +
                                QStringLiteral("\n此路径不存在,是否选择新的保存数据备份文件的路径")
                         << QStringLiteral("是否备份电子文件")
                         << QStringLiteral("数据库成功备份到：") + archive(m_folder, QStringLiteral("09.30"));
            } else {
                // From the menu, the user confirms the remembered folder; the missing folder then
                // stops the backup and BackupFromMenu returns false.
                GuiMessageSink::setNextAnswer(true); // keep the remembered folder
                QVERIFY(!backup->BackupFromMenu());
                expected << QStringLiteral("是否备份文件保存到:\n") + slash(gone)
                         << QStringLiteral("指定保存数据备份文件的路径是:") + gone +
                                QStringLiteral("\n此路径不存在,不能保存数据备份文件");
            }
        } else {
            // Confirming the database folder still writes a backup, but lastArchive shows it
            // landed in the installation folder.
            GuiMessageSink::setNextAnswer(true);
            QVERIFY(backup->BackupFromMenu());
            QCOMPARE(backup->lastArchive(), archive(m_env->installDir(), QStringLiteral("09.30")));
            expected << QStringLiteral("是否备份文件保存到:\n") + slash(m_env->databaseDir())
                     << QStringLiteral("是否备份电子文件")
                     << QStringLiteral("数据库成功备份到：") + backup->lastArchive();
        }
        QCOMPARE(ShellTest::messages(), expected);
        // written is true exactly when a backup path was recorded and that file exists.
        QCOMPARE(!backup->lastArchive().isEmpty() && QFileInfo(backup->lastArchive()).isFile(), written);
    }

    // The backup offered at the first showing: without a remembered folder it says that one must be chosen.
    void startupOffer()
    {
        MainForm main;
        main.setFirstShowingEnabled(false);
        // The first yes accepts the offered backup. With no remembered folder the program says one
        // must be chosen and uses the picker answer, and the false answers the documents question.
        GuiMessageSink::setNextAnswer(true);  // 是否备份数据
        GuiMessageSink::setNextAnswer(false); // no documents
        pickFolder(m_folder);
        // The automatic offer is off, so the offer is run here directly.
        main.runFirstShowing();
        const QString name = archive(m_folder, QStringLiteral("09.30"));
        QCOMPARE(ShellTest::messages(),
                 (QStringList{QStringLiteral("是否备份数据"), QStringLiteral("必须选择数据备份保存位置"),
                              QStringLiteral("是否备份电子文件"), QStringLiteral("数据库成功备份到：") + name}));
        QVERIFY(QFileInfo(name).isFile());
        // A folder picked at start is remembered the same way as one picked from the menu.
        QCOMPARE(ReadRegValue(QStringLiteral("QnArchivesData")), slash(m_folder));
    }

    // The repair window from the menu: a copy of the database folder first, then the tables. A database with
    // a damaged table page lists that table and keeps the rows it lost in the rejects file.
    void repairWindow_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("table page overwritten") << true;
    }
    void repairWindow()
    {
        QFETCH(bool, damaged);
        // The 30 archives from init are replaced by 600, so the rows lost to the damaged page are
        // counted against a known total.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE"));
        RepairTest::addArchives(600);
        RepairTest::Damage damage;
        if (damaged) {
            // Overwrites one child page of the table in the database folder. damage.lostRowids
            // then lists the rows that page held; in the sound case damage stays default and the
            // count below expects all 600.
            damage =
                RepairTest::overwriteChildPage(m_env->databaseDir(), QStringLiteral("QN_ARCHIVE_MASTER_TABLE"), true);
            QVERIFY(damage.ok);
        }
        MainForm main;
        main.setFirstShowingEnabled(false);
        QStringList listed;
        bool listShown = false;
        // The handlers nest in the order the windows appear. The repair form shows; its OK brings
        // up the folder picker; the picker's OK brings up the MessageForm listing failed tables,
        // which happens only when a table failed. Each handler is registered before the click that
        // opens its window.
        ShellTest::whenShown<TDataRebuildForm>([&](TDataRebuildForm* form) {
            // Before the run the form shows its label and hides the progress bar; after OK it is
            // the other way round.
            QVERIFY(form->Label1()->isVisible());
            QVERIFY(!form->PBProgressBar()->isVisible());
            ShellTest::grab(form, QStringLiteral("data-rebuild-form"));
            ComponentTest::onNextModal([&](QWidget* m) {
                auto* picker = qobject_cast<TDirOpenForm*>(m);
                QVERIFY(picker);
                picker->selectFolder(m_folder);
                ShellTest::whenShown<MessageForm>([&](MessageForm* messages) {
                    listShown = true;
                    listed = messages->lines();
                    ShellTest::grab(messages, QStringLiteral("data-rebuild-list"));
                    messages->accept();
                });
                picker->okButton()->click();
            });
            form->Button_ok()->click();
            QVERIFY(form->PBProgressBar()->isVisible());
            QVERIFY(!form->Label1()->isVisible());
            ShellTest::grab(form, QStringLiteral("data-rebuild-form-run"));
            // The form is closed from inside the handler, after the repair has run and the
            // screenshots are taken.
            form->Button_Close()->click();
        });
        main.entry(QStringLiteral("action_Repair"))->trigger();

        // The copy is a folder named from a fixed prefix, the fixed date and the time 09.30, and
        // it holds the database file.
        const QString copy = slash(m_folder) + QStringLiteral("vuzazo数据修复前2009-03-25 09.30备份文件");
        QVERIFY(QFileInfo(QDir(copy).filePath(QStringLiteral("vuzazo.db"))).isFile());
        QStringList expected{QStringLiteral("修复前需要备份一下数据库文件,请选择保存备份文件的位置"),
                             QStringLiteral("数据库文件成功备份到：") + copy};
        // The completion message appears only for a sound database; a damaged one shows the list
        // instead.
        if (!damaged)
            expected << QStringLiteral("数据库文件修复完成");
        QCOMPARE(ShellTest::messages(), expected);
        QCOMPARE(listShown, damaged);
        QCOMPARE(RepairTest::archiveKeys().size(), 600 - damage.lostRowids.size());
        if (damaged) {
            // The rejects file sits beside the copy and is named after it with a fixed suffix. The
            // list gives the table, the count of lost rows, that path, and a rule of 51 dashes.
            const QString rejects = copy + QStringLiteral("-不能修复的记录.txt");
            QCOMPARE(listed, (QStringList{
                                 QStringLiteral("QN_ARCHIVE_MASTER_TABLE 数据文件修复失败！"),
                                 QStringLiteral("    有 %1 条记录不能恢复,已保存在文件:").arg(damage.lostRowids.size()),
                                 QStringLiteral("    ") + rejects, QString(51, QLatin1Char('-'))}));
            QVERIFY(QFileInfo(rejects).isFile());
        }
    }

    void repairCancelledAtThePicker()
    {
        TDataRebuildForm form;
        form.show();
        // An empty folder closes the picker, so BackupBeforeRepair returns false after its prompt
        // alone and nothing is copied into the backup folder.
        pickFolder(QString());
        QVERIFY(!form.BackupBeforeRepair());
        QCOMPARE(ShellTest::messages(),
                 QStringList{QStringLiteral("修复前需要备份一下数据库文件,请选择保存备份文件的位置")});
        QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

// Generates main, which creates the QApplication these widgets need and runs the slots.
QTEST_MAIN(TestMaintenanceForms)
#include "tst_maintenanceforms.moc"
