/*
 * Tests the company window against a scratch database, with messages caught by a recording sink.
 * Before each test, init fixes the clock, builds a fresh TestEnv and sink, and grants user '001'
 * rights on program 6; cleanup tears these down again. Each test drives the form with function
 * keys: F5 adds, F6 edits, F8 saves, F9 cancels and F12 closes. It then checks the query state,
 * the stored columns read back through SQL, and the texts the sink recorded.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "gui/archive/CompanyForm.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/forms/QnMain.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/Startup.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QTest>
#include <QToolButton>

// The organisation window: one record only, a new name shows in the main window's caption at once.
class TestCompanyForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<RecordingSink> m_sink;

    // Focuses the widget, then delivers the whole string as one committed input-method result
    // rather than as separate key presses.
    static void commit(QWidget* w, const QString& text)
    {
        w->setFocus();
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(w, &e);
    }
    // Seeds the single company row with ID '000001'; Sql::quote turns the name into a SQL literal.
    static void enrolled()
    {
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES ('000001', %1)")
                          .arg(Sql::quote(QStringLiteral("市档案馆"))));
    }
    // The column text is pasted into the SELECT unquoted, so callers may pass a || expression. The
    // result is only meaningful while the table holds one row.
    static QString stored(const QString& column)
    {
        return TestEnv::value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM SYS_COMPANY_TABLE"));
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // Pins Clock to a fixed time; cleanup clears it again.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        // Stops the test with the environment's error text if setup failed.
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        // The add, edit, delete, browse and print flags are set to 是, while verify and currency
        // are 否.
        TestEnv::exec(
            "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DELETE_RIGHT, "
            "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES ('001', 1, 6, '是', '是', '是', "
            "'是', '是', '否', '否')");
    }
    void cleanup()
    {
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    void onlyOneRecord()
    {
        enrolled();
        TCompanyForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QCOMPARE(form.size(), QSize(500, 300));
        QCOMPARE(form.editName()->text(), QStringLiteral("市档案馆"));
        // A row already exists, so F5 is refused with a message and the query stays in Browse.
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(m_sink->last(), QStringLiteral("单位名称只能有一个"));
        QCOMPARE(form.Query()->state(), TQnQuery::Browse);
        // Delete, find and print are not there, and their keys do nothing.
        for (QToolButton* b : {form.button_delete(), form.button_find(), form.button_print()})
            QVERIFY(b->isHidden());
        m_sink->clear();
        // These are the keys of the hidden buttons; the sink was cleared just before, so any
        // message they produced would show up.
        for (int key : {Qt::Key_F7, Qt::Key_F10, Qt::Key_F11})
            QTest::keyClick(&form, key);
        QVERIFY(m_sink->texts().isEmpty());
        // No key added or removed a row.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_COMPANY_TABLE"), QStringLiteral("1"));
    }

    void firstRecordNumbered()
    {
        TCompanyForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        // On an empty table, F5 enters Insert and fills COMPANY_ID with '000001'.
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(form.Query()->state(), TQnQuery::Insert);
        QCOMPARE(form.Query()->text("COMPANY_ID"), QStringLiteral("000001"));
        QTRY_VERIFY(form.editName()->hasFocus());
        // The focused name editor takes the data source's focus colour.
        QCOMPARE(form.editName()->shownColor(), form.DS()->ColorOnFocus());
        QCOMPARE(form.editAddress()->shownColor(), QColor(0, 255, 0)); // lime while editing
        commit(form.editName(), QStringLiteral("县档案局"));
        QTest::keyClick(&form, Qt::Key_F8);
        // Concatenation lets one query check the ID, the name and the creator together.
        QCOMPARE(stored("COMPANY_ID || COMPANY_NAME || CREATE_NAME"), QStringLiteral("000001县档案局管理员"));
        // Address, post code, telephone and note may stay empty.
        QVERIFY(stored("COMPANY_ADDRESS").isEmpty());
        QVERIFY(m_sink->texts().isEmpty());
    }

    void newNameInTheCaption()
    {
        enrolled();
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.refreshCaption();
        main.show();
        // The caption is the company name followed by a fixed suffix.
        QCOMPARE(main.windowTitle(), QStringLiteral("市档案馆vuzazo"));
        QAction* entry = main.entry(QStringLiteral("action_Company"));
        QVERIFY(entry->isEnabled());
        entry->trigger();
        // qobject_cast yields null if the opened window is some other type, which QVERIFY then
        // catches.
        auto* form = qobject_cast<TCompanyForm*>(main.QnMain()->openWindow(QStringLiteral("CompanyForm")));
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_F6);
        QCOMPARE(form->Query()->state(), TQnQuery::Edit);
        // An empty name refuses the save; the caption keeps the old name.
        form->editName()->setFocus();
        form->editName()->selectAll();
        // Clears the name so that the save below must fail.
        QTest::keyClick(form->editName(), Qt::Key_Delete);
        QTest::keyClick(form, Qt::Key_F8);
        // The refused save changes neither the caption nor AppContext::CompanyName.
        QCOMPARE(m_sink->last(), QStringLiteral("单位名称必须有一个值"));
        QCOMPARE(main.windowTitle(), QStringLiteral("市档案馆vuzazo"));
        QCOMPARE(AppContext::instance().CompanyName, QStringLiteral("市档案馆"));
        QTRY_VERIFY(form->editName()->hasFocus());
        commit(form->editName(), QStringLiteral("省档案馆"));
        form->editPhone()->setFocus();
        QTest::keyClicks(form->editPhone(), "0571-88888888");
        // This save succeeds: the form returns to Browse, EDIT_NAME is written, and the caption
        // and AppContext pick up the new name at once.
        QTest::keyClick(form, Qt::Key_F8);
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        QCOMPARE(stored("COMPANY_NAME || '/' || COMPANY_PHONE || '/' || EDIT_NAME"),
                 QStringLiteral("省档案馆/0571-88888888/管理员"));
        QCOMPARE(main.windowTitle(), QStringLiteral("省档案馆vuzazo"));
        QCOMPARE(AppContext::instance().CompanyName, QStringLiteral("省档案馆"));
        // A screenshot is taken only when the variable is set.
        const QString dir = qEnvironmentVariable("VUZAZO_GRAB_DIR");
        if (!dir.isEmpty())
            form->grab().save(QDir(dir).filePath("company.png"));
        // The window cannot close while editing.
        QTest::keyClick(form, Qt::Key_F6);
        m_sink->clear();
        // F12 while editing is refused with a message, and the window stays visible.
        QTest::keyClick(form, Qt::Key_F12);
        QCOMPARE(m_sink->last(), QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        QVERIFY(form->isVisible());
        // F9 cancels the edit, after which F12 closes the form; QTRY waits because the close may
        // not be immediate.
        QTest::keyClick(form, Qt::Key_F9);
        QTest::keyClick(form, Qt::Key_F12);
        QTRY_COMPARE(main.QnMain()->openWindowCount(), 0);
    }

    void nameTooLongIsCut()
    {
        enrolled();
        TCompanyForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QTest::keyClick(&form, Qt::Key_F6);
        form.editName()->selectAll();
        commit(form.editName(), QString(30, QChar(0x6863))); // 30 × 档 = 60 GBK bytes
        QTest::keyClick(&form, Qt::Key_F8);
        // The name is cut to its first 20 characters, i.e. 40 GBK bytes by the count above.
        QCOMPARE(stored("COMPANY_NAME"), QString(20, QChar(0x6863)));
    }
};

// Because the Q_OBJECT class lives in this .cpp file, the moc output must be included here.
QTEST_MAIN(TestCompanyForm)
#include "tst_companyform.moc"
