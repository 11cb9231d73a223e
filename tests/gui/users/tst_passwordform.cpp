/*
 * Exercises the password-change window as the logged-on ordinary user reaches it from the main
 * window's menu, against a fresh database built for every test. The database holds an
 * administrator and the ordinary user, who is logged on. Each test calls open() for a new main
 * window and password window, types into the old, new and confirm edits, then submits with F3 or
 * Enter, or closes with F4. Outcomes are judged three ways: the recording sink's messages, the
 * stored hash read back by stored(), and whether Logon::findUser accepts a name with a password.
 */
#include "TestSupport.h"

#include "ComponentTestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/common/Password.h"
#include "core/db/Logon.h"
#include "core/db/Sql.h"
#include "gui/forms/QnMain.h"
#include "gui/shell/MainForm.h"
#include "gui/users/PasswordForm.h"
#include "gui/widgets/QnEdit.h"

#include <QPushButton>
#include <QTest>

// The password window of the logged-on user, opened from the main window: every refusal leaves the
// password as it was, with the focus where the mistake is; a change counts from the next logon.
class TestPasswordForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects every message the window shows so tests can compare their texts. It is created
    // after the database in init and reset before it in cleanup.
    std::unique_ptr<RecordingSink> m_sink;
    // Replaced on every open(), so at most one main window lives at a time. cleanup resets it
    // before the sink and the database.
    std::unique_ptr<MainForm> m_main;

    // Only Password::hash of the password is stored. Every value goes through Sql::quote, and
    // admin chooses '是' or '否' for SYS_USER.
    static void addUser(const QString& id, const QString& name, const QString& password, bool admin)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,USE_PASSWORD,SYS_USER,STOP_RIGHT) "
                                     "VALUES(%1,%2,%3,%4,'有效')")
                          .arg(Sql::quote(id), Sql::quote(name), Sql::quote(Password::hash(password)),
                               Sql::quote(admin ? QStringLiteral("是") : QStringLiteral("否"))));
    }
    // Returns the raw stored hash. Refusal tests compare it before and after to show nothing was
    // written.
    static QString stored(const QString& id)
    {
        return TestEnv::value(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ") +
                              Sql::quote(id));
    }
    // Returns null when the menu entry is disabled or the window never becomes exposed. It is also
    // null when the named window is not a TPasswordForm, because qobject_cast yields null then.
    // Callers QVERIFY the result.
    TPasswordForm* open()
    {
        m_main = std::make_unique<MainForm>();
        m_main->setFirstShowingEnabled(false);
        m_main->show();
        QAction* entry = m_main->entry(QStringLiteral("action_Password"));
        // The logged-on user has no rights row, so a disabled entry here makes every test fail at
        // QVERIFY(form).
        if (!entry->isEnabled())
            return nullptr;
        entry->trigger();
        // The window opened by the trigger is fetched by its name.
        auto* form = qobject_cast<TPasswordForm*>(m_main->QnMain()->openWindow(QStringLiteral("PasswordForm")));
        if (form && !QTest::qWaitForWindowExposed(form))
            return nullptr;
        return form;
    }

private slots:
    void initTestCase()
    {
        Startup::setUpApplication(*qApp);
        // Set once for the whole run, before any hash is made in init.
        Password::useMinimalCostForTests(true);
    }
    void init()
    {
        // Fixed anew for every test and cleared in cleanup.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        addUser(QStringLiteral("001"), QStringLiteral("管理员"), QStringLiteral("abc"), true);
        // Two users: '001' administrator with 'abc', '002' ordinary with 'pw2'. One refusal row
        // types the administrator's password to show that another user's password is not taken.
        addUser(QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("pw2"), false);
        // An ordinary user, without any rights row: the window is for everyone.
        AppContext& ctx = AppContext::instance();
        // Set directly instead of through the logon window, so the window runs for user 002
        // without administrator rights.
        ctx.UserId = QStringLiteral("002");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = false;
    }
    void cleanup()
    {
        m_main.reset();
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // Each row gives the text typed into old, new and confirm, the single message expected and the
    // objectName of the widget that must hold focus afterwards. "old only blanks" expects the same
    // message as "old empty", and a confirmation of one blank counts as missing, with focus in
    // EditConfirm. A mismatch puts focus back on EditNew, not on the confirmation.
    void refused_data()
    {
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmTyped");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("old empty") << ""
                                   << "neu"
                                   << "neu"
                                   << "必须输入老口令"
                                   << "EditOld";
        QTest::newRow("old only blanks") << "   "
                                         << "neu"
                                         << "neu"
                                         << "必须输入老口令"
                                         << "EditOld";
        QTest::newRow("old wrong") << "pw3"
                                   << "neu"
                                   << "neu"
                                   << "错误的老口令"
                                   << "EditOld";
        // SQL-shaped text as the old password must bring only the plain wrong-password message,
        // like any other wrong text.
        QTest::newRow("always-true condition") << "' OR '1'='1"
                                               << "neu"
                                               << "neu"
                                               << "错误的老口令"
                                               << "EditOld";
        QTest::newRow("quotes") << "pw2'--"
                                << "neu"
                                << "neu"
                                << "错误的老口令"
                                << "EditOld";
        QTest::newRow("administrator's password") << "abc"
                                                  << "neu"
                                                  << "neu"
                                                  << "错误的老口令"
                                                  << "EditOld";
        QTest::newRow("new empty") << "pw2"
                                   << ""
                                   << "neu"
                                   << "必须输入新口令"
                                   << "EditNew";
        QTest::newRow("confirmation empty") << "pw2"
                                            << "neu"
                                            << " "
                                            << "必须输入新口令"
                                            << "EditConfirm";
        QTest::newRow("confirmation differs") << "pw2"
                                              << "neu1"
                                              << "neu2"
                                              << "新口令与确认的新口令不一致"
                                              << "EditNew";
    }
    // F3 sent to the form submits. Every refusal must give exactly one message, keep the window
    // open, move focus as the row says and leave both users' stored passwords unchanged.
    void refused()
    {
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmTyped);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TPasswordForm* form = open();
        QVERIFY(form);
        const QString before = stored(QStringLiteral("002"));
        QTest::keyClicks(form->EditOld(), oldTyped);
        QTest::keyClicks(form->EditNew(), newTyped);
        QTest::keyClicks(form->EditConfirm(), confirmTyped);
        QTest::keyClick(form, Qt::Key_F3);
        QCOMPARE(m_sink->texts(), QStringList{message});
        QVERIFY(form->isVisible());
        // QTRY because focus moves after the message. This assumes some widget holds focus, or
        // focusWidget() is null.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(stored(QStringLiteral("002")), before);
        // Guards that the administrator's row was not emptied alongside.
        QCOMPARE(stored(QStringLiteral("001")).isEmpty(), false);
        // Both old passwords still log on, by name for 002 and by number for 001.
        QVERIFY(Logon::findUser(QStringLiteral("张三"), QStringLiteral("pw2")).has_value());
        QVERIFY(Logon::findUser(QStringLiteral("001"), QStringLiteral("abc")).has_value());
    }

    // Typed as a user would: Enter from field to field, and on 确定 it confirms.
    void changed()
    {
        // " pw2" with a leading blank is accepted as pw2. The new "new'pw " with a trailing blank
        // matches the confirmation "new'pw", so blanks at the ends do not count. A later logon
        // with "new'pw" shows the quote was stored as typed.
        TPasswordForm* form = open();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("用户口令修改窗口"));
        QTRY_VERIFY(form->EditOld()->hasFocus());
        for (TQnEdit* e : {form->EditOld(), form->EditNew(), form->EditConfirm()}) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            // All three edits hide their text and take at most 10 characters.
            QCOMPARE(e->maxLength(), 10);
        }
        QTest::keyClicks(form->EditOld(), " pw2");
        QTest::keyClick(form->EditOld(), Qt::Key_Return);
        QTRY_VERIFY(form->EditNew()->hasFocus());
        QTest::keyClicks(form->EditNew(), "new'pw ");
        QTest::keyClick(form->EditNew(), Qt::Key_Return);
        QTRY_VERIFY(form->EditConfirm()->hasFocus());
        QTest::keyClicks(form->EditConfirm(), "new'pw");
        // Screenshot taken with all three fields filled, before the final Enter.
        ComponentTest::shoot(form, QStringLiteral("passwordform"));
        QTest::keyClick(form->EditConfirm(), Qt::Key_Return);
        QTRY_VERIFY(form->okButton()->hasFocus());
        // QPointer turns null once the form is deleted, which QTRY_VERIFY(!alive) waits for after
        // the success message.
        QPointer<TPasswordForm> alive(form);
        QTest::keyClick(form->okButton(), Qt::Key_Return);
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("口令改变成功")});
        QTRY_VERIFY(!alive);
        QTRY_COMPARE(m_main->QnMain()->openWindowCount(), 0);
        // The next logon takes the new password only; the administrator's is untouched.
        QVERIFY(Logon::findUser(QStringLiteral("张三"), QStringLiteral("new'pw")).has_value());
        QVERIFY(!Logon::findUser(QStringLiteral("张三"), QStringLiteral("pw2")).has_value());
        QVERIFY(Logon::findUser(QStringLiteral("001"), QStringLiteral("abc")).has_value());
    }

    // F4 from an edit closes the window without saving, even with valid fields. No message is
    // shown and the stored hash stays as it was.
    void closeWithF4()
    {
        TPasswordForm* form = open();
        QVERIFY(form);
        const QString before = stored(QStringLiteral("002"));
        QTest::keyClicks(form->EditOld(), "pw2");
        QTest::keyClicks(form->EditNew(), "neu");
        QTest::keyClicks(form->EditConfirm(), "neu");
        QPointer<TPasswordForm> alive(form);
        QTest::keyClick(form->EditConfirm(), Qt::Key_F4);
        QTRY_VERIFY(!alive);
        QTRY_COMPARE(m_main->QnMain()->openWindowCount(), 0);
        QCOMPARE(stored(QStringLiteral("002")), before);
        QVERIFY(m_sink->texts().isEmpty());
    }
};

QTEST_MAIN(TestPasswordForm)
#include "tst_passwordform.moc"
