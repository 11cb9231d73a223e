/*
 * Drives LogonForm through its user combo box and password field, then checks what lands in
 * AppContext and in the recorded messages. It also drives Startup::run to see which start-up paths
 * show the logon, show the enrolment, or end with a return code. Each case builds its own TestEnv
 * database, and init clears the recorded messages and resets AppContext so one case's logon cannot
 * leak into the next. Dialogs opened inside Startup::run are answered from ShellTest::whenShown
 * callbacks registered before the call.
 */
#include "ShellTestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/MachineSettings.h"
#include "core/db/Database.h"
#include "gui/platform/SingleInstance.h"
#include "gui/shell/EnrolForm.h"
#include "gui/shell/LogonForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Logon by user number or name, the four attempts, and the start-up paths that end the program.
class TestLogonForm : public QObject
{
    Q_OBJECT

    static void addUsers()
    {
        // The fourth argument marks an administrator and the fifth an active user. The cases bear
        // this out: A01 logs on with admin rights, C03 is refused by name and by number, and
        // listsActiveUsersOnly leaves C03 out of the list.
        ShellTest::addUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("abc"), true, true);
        ShellTest::addUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("123"), false, true);
        ShellTest::addUser(QStringLiteral("C03"), QStringLiteral("王五"), QStringLiteral("xyz"), false, false);
        // A user whose name is another user's number: the number wins.
        ShellTest::addUser(QStringLiteral("D04"), QStringLiteral("B02"), QStringLiteral("123"), false, true);
    }

    // Finds the fields by object name, so renaming them in LogonForm leaves null pointers here.
    // The attempt is submitted with F3 in the password field, or, when byKey is false, by clicking
    // the OK button. fourthFailureEndsTheProgram uses the button.
    static void attempt(LogonForm& form, const QString& user, const QString& password, bool byKey = true)
    {
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("ComboBox_User"));
        auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit_Password"));
        // Sets the edit text rather than picking an item, so entries that are not in the list can
        // be typed: unknown numbers, numbers shown only as names, and the quoting strings.
        combo->setEditText(user);
        edit->setText(password);
        if (byKey)
            QTest::keyClick(edit, Qt::Key_F3);
        else
            form.findChild<QPushButton*>(QStringLiteral("button_Ok"))->click();
    }

private slots:
    void initTestCase() { ShellTest::setUp(); }
    void init()
    {
        ShellTest::clearMessages();
        // AppContext is a shared instance, so a logon accepted in one row would otherwise still be
        // set when the next row checks that a refusal left UserId empty.
        AppContext::reset();
    }

    void logon_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Rows with an empty userId expect a refusal. Rows with a userId expect acceptance with
        // that number and that admin flag.
        QTest::addColumn<QString>("userId"); // empty: nobody logged on
        QTest::addColumn<bool>("admin");
        QTest::newRow("by number") << "A01"
                                   << "abc"
                                   << "A01" << true;
        QTest::newRow("by name") << "李四"
                                 << "123"
                                 << "B02" << false;
        // Leading and trailing blanks on both fields are dropped before the lookup, so this row
        // logs on as A01 just as the plain row does.
        QTest::newRow("blanks trimmed") << "  张三 "
                                        << " abc  "
                                        << "A01" << true;
        // D04's name is B02, so typing B02 matches both a number and a name. The row expects user
        // B02, showing that the number is tried first.
        QTest::newRow("number before name") << "B02"
                                            << "123"
                                            << "B02" << false;
        QTest::newRow("wrong password") << "A01"
                                        << "abd"
                                        << "" << false;
        QTest::newRow("disabled user") << "王五"
                                       << "xyz"
                                       << "" << false;
        QTest::newRow("disabled by number") << "C03"
                                            << "xyz"
                                            << "" << false;
        QTest::newRow("unknown user") << "Z99"
                                      << "abc"
                                      << "" << false;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false;
        // The three quoting rows must be refused like any unknown user or wrong password. A quote
        // in either field must never match a stored row.
        QTest::newRow("injection as user") << "' OR '1'='1"
                                           << "abc"
                                           << "" << false;
        QTest::newRow("injection as password") << "A01"
                                               << "' OR '1'='1"
                                               << "" << false;
        QTest::newRow("injection in both") << "' OR '1'='1"
                                           << "' OR '1'='1"
                                           << "" << false;
    }
    void logon()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, userId);
        QFETCH(bool, admin);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        addUsers();
        // The IME machine setting is written before the form exists, so an accepted logon can be
        // checked for having copied it into ctx.ImeName.
        WriteRegValue(QString::fromLatin1(MachineSettings::KeyIme), QStringLiteral("拼音"));
        AppContext::instance().UserId.clear();
        AppContext::instance().UserName.clear();
        LogonForm form;
        form.show();
        // Key clicks and the focusWidget checks below need the form to be the active window, not
        // merely shown.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        attempt(form, user, password);
        const AppContext& ctx = AppContext::instance();
        if (userId.isEmpty()) {
            // A refusal leaves the dialog open with its default Rejected result, records exactly
            // one message, and puts focus back on the user combo for the next try.
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY(form.isVisible());
            QCOMPARE(ShellTest::messages(), QStringList{QStringLiteral("错误的用户编号或错误的口令")});
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox_User"));
            QVERIFY(ctx.UserId.isEmpty());
            return;
        }
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(ShellTest::messages().isEmpty());
        QCOMPARE(ctx.UserId, userId);
        QCOMPARE(ctx.IsAdmin, admin);
        // The stored name is read back by number through Sql::quote. Logging on by name, as in the
        // second row, must still fill UserName from B02's own row.
        QCOMPARE(ctx.UserName, TestEnv::value(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ") +
                                              Sql::quote(userId)));
        QCOMPARE(ctx.ImeName, QStringLiteral("拼音"));
    }

    // The user field takes no more than a user name holds, as the enrolment's fields do.
    void userFieldKeepsTheNameWidth_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Twenty Latin letters fill the field, but only ten Chinese characters do. The limit is
        // therefore not a plain count of characters.
        QTest::newRow("61 letters") << QString(61, 'a') << QString(20, 'a');
        QTest::newRow("11 Chinese") << QString(11, QChar(0x5F20)) << QString(10, QChar(0x5F20));
    }
    void userFieldKeepsTheNameWidth()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        LogonForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("ComboBox_User"));
        // Only the first character decides the route: an ASCII start is typed as key clicks,
        // anything else goes in through ShellTest::commitText.
        if (typed.at(0).unicode() < 128)
            QTest::keyClicks(combo->lineEdit(), typed);
        else
            ShellTest::commitText(combo->lineEdit(), typed);
        QCOMPARE(combo->currentText(), kept);
    }

    void listsActiveUsersOnly()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        addUsers();
        LogonForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("ComboBox_User"));
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        // Sorted because the test does not fix the order of the list. The entry "B02" is D04's
        // name: items show names, and the disabled C03 is absent.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("B02"), QStringLiteral("张三"), QStringLiteral("李四")}));
        QCOMPARE(QApplication::focusWidget(), combo);
        // Enter moves from the user to the password and on to 确定[F3].
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit_Password"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("button_Ok"));
        // Saves a picture of the form; it checks nothing.
        ShellTest::grab(&form, QStringLiteral("logon-form"));
    }

    void fourthFailureEndsTheLogon()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        addUsers();
        LogonForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Each of the first three failures keeps the form open and adds one more copy of the same
        // error message.
        for (int i = 1; i <= 3; ++i) {
            attempt(form, QStringLiteral("A01"), QStringLiteral("wrong"));
            QVERIFY(form.isVisible());
            QCOMPARE(ShellTest::messages().size(), i);
            QCOMPARE(ShellTest::messages().last(), QStringLiteral("错误的用户编号或错误的口令"));
        }
        // The fourth failure hides the form with a Rejected result. Its message differs from the
        // first three.
        attempt(form, QStringLiteral("A01"), QStringLiteral("wrong"));
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ShellTest::messages().last(), QStringLiteral("您可能是非法的用户,不能登陆系统"));
        // Either value of UserId is accepted here.
        QVERIFY(AppContext::instance().UserId.isEmpty() || AppContext::instance().UserId == QStringLiteral("001"));
    }

    void fourthFailureEndsTheProgram()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        addUsers();
        bool logonShown = false;
        ShellTest::whenShown<LogonForm>([&logonShown](LogonForm* form) {
            logonShown = true;
            // Uses the OK button, so the button path reaches the same four-attempt limit as F3
            // does.
            for (int i = 0; i < 4; ++i)
                attempt(*form, QStringLiteral("A01"), QStringLiteral("wrong"), false);
        });
        const int rc = Startup::run(*qApp, Startup::Options{0});
        QVERIFY(logonShown);
        QCOMPARE(rc, 0);
        // Three error messages plus the closing one make four: the fourth failure shows only its
        // own message, not the error message as well.
        QCOMPARE(ShellTest::messages().size(), 4);
        // Ending the program this way closes the database and leaves no top-level window visible.
        QVERIFY(!Database::isOpen());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    void disabledAdministratorsStillAskForLogon()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // An administrator exists but is disabled. Start-up must still offer the logon, not the
        // enrolment, and rejecting that dialog makes run return 0.
        ShellTest::addUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("abc"), true, false);
        QString shown;
        ShellTest::whenShown<QDialog>([&shown](QDialog* dialog) {
            shown = dialog->objectName();
            dialog->reject();
        });
        QCOMPARE(Startup::run(*qApp, Startup::Options{0}), 0);
        QCOMPARE(shown, QStringLiteral("LogonForm"));
    }

    void noAdministratorAsksForEnrolment()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // Only a non-administrator exists, so start-up shows EnrolForm. Closing it with its Close
        // button makes run return 0.
        ShellTest::addUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("123"), false, true);
        QString shown;
        ShellTest::whenShown<QDialog>([&shown](QDialog* dialog) {
            shown = dialog->objectName();
            dialog->findChild<QPushButton*>(QStringLiteral("button_Close"))->click();
        });
        QCOMPARE(Startup::run(*qApp, Startup::Options{0}), 0);
        QCOMPARE(shown, QStringLiteral("EnrolForm"));
    }

    // Every database the program cannot use ends the start with a message naming the file, never with the
    // enrolment of a new archive room.
    void badDatabaseEndsTheProgram_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        // Both alias rows start with the same missingAliasMessage text and differ only in the line
        // added after it. {folder} and {file} are replaced with the real paths below.
        QTest::newRow("no alias") << "none" << Startup::missingAliasMessage() + "\n没有数据库别名 ArchivesLink";
        QTest::newRow("alias without database")
            << "folder" << Startup::missingAliasMessage() + QStringLiteral("\n数据库文件夹中没有数据库: {folder}");
        QTest::newRow("zero bytes") << "empty" << QStringLiteral("数据库文件是空的: {file}");
        QTest::newRow("random bytes") << "random" << QStringLiteral("数据库文件已损坏: {file}");
    }
    void badDatabaseEndsTheProgram()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        // Built with false and then given, row by row, the alias and database file the case
        // describes. The "none" row writes no alias at all.
        TestEnv env(false);
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const QString folder = env.path("Database");
        const QString file = folder + "/" + Database::FileName;
        if (setUp != "none") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(WriteRegValue(MachineSettings::KeyArchivesLink, folder));
        }
        QFile f(file);
        if (setUp == "empty" || setUp == "random")
            QVERIFY(f.open(QIODevice::WriteOnly));
        // The noise comes from a linear congruential generator with a fixed seed, so every run
        // writes the same 8192 bytes. Each byte keeps bits 16 to 23 of the state.
        if (setUp == "random") {
            QByteArray noise;
            quint32 x = 12345;
            for (int i = 0; i < 8192; ++i) {
                x = x * 1103515245u + 12345u;
                noise.append(static_cast<char>(x >> 16));
            }
            f.write(noise);
        }
        f.close();
        // Each bad database makes run return 1 after one message, with no enrolment dialog in
        // between.
        QCOMPARE(Startup::run(*qApp, Startup::Options{0}), 1);
        QCOMPARE(ShellTest::messages(),
                 QStringList{QString(message).replace("{folder}", folder).replace("{file}", file)});
        // Checks a fragment of the alias message itself, because the first two rows only build on
        // whatever text it returns.
        QVERIFY(Startup::missingAliasMessage().contains(QStringLiteral("打勾,然后重新打开软件。\n2.如果打勾后")));
        QVERIFY(!Database::isOpen());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible());
    }

    void secondInstanceIsRefused()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        addUsers();
        SingleInstance first;
        // The first instance claims the key before run starts, so the run inside the test is the
        // second one.
        QVERIFY(first.claim());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        QCOMPARE(Startup::run(*qApp, Startup::Options{0}), 0);
        QCOMPARE(ShellTest::messages(), QStringList{QStringLiteral("程序已经运行")});
        // QTRY_COMPARE waits for the signal, which the first instance may receive only once the
        // event loop runs.
        QTRY_COMPARE(raised.size(), 1);
        // The second start never touched the database the first one holds.
        QVERIFY(Database::isOpen());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible());
    }
};

QTEST_MAIN(TestLogonForm)
#include "tst_logonform.moc"
