/*
 * Exercises the user-administration window as reached from the main window. The list page adds,
 * edits, stops, deletes, finds and prints users, and the rights page has check boxes that write
 * rights rows at once. Every test starts from a fresh database with administrator 001 and ordinary
 * user 002, logged on as 001, and openUserForm builds a new main window and opens the window from
 * its menu entry. Commands are driven by keys, such as F5 to add, F6 to edit, F7 to delete, F8 to
 * save, F10 to find, F11 to print and F12 to close. Results are read back from the database
 * through user(), count() and rights(), from the sink's messages, and at a later logon.
 */
#include "TestSupport.h"

#include "ComponentTestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/common/Password.h"
#include "core/db/Logon.h"
#include "core/db/Rights.h"
#include "core/db/Sql.h"
#include "core/print/ListReport.h"
#include "core/query/QnQuery.h"
#include "gui/data/QnDBComboBox.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/data/QnPageControl.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/PrevForm.h"
#include "gui/forms/QnChild.h"
#include "gui/forms/QnMain.h"
#include "gui/shell/LogonForm.h"
#include "gui/shell/MainForm.h"
#include "gui/users/UserForm.h"
#include "gui/widgets/QnEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

// The user window as an administrator reaches it from the main window: users added, edited, stopped and
// deleted; rights granted and taken on the second page and found by the controller at the next logon.
class TestUserForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Records shown messages and answers queued confirmations through queueAnswer.
    std::unique_ptr<RecordingSink> m_sink;
    // Only the newest main window is kept, because newMainWindow resets the old one first.
    std::unique_ptr<MainForm> m_main;

    // Same seeding as in the password test: hash stored, values quoted, SYS_USER '是' or '否'.
    static void addUser(const QString& id, const QString& name, const QString& password, bool admin)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,USE_PASSWORD,SYS_USER,STOP_RIGHT) "
                                     "VALUES(%1,%2,%3,%4,'有效')")
                          .arg(Sql::quote(id), Sql::quote(name), Sql::quote(Password::hash(password)),
                               Sql::quote(admin ? QStringLiteral("是") : QStringLiteral("否"))));
    }
    // columns is spliced in unquoted as an SQL expression, so callers can pass concatenations such
    // as "USE_NAME || '/' || STOP_RIGHT" and compare one joined string. Only id is quoted.
    static QString user(const QString& id, const QString& columns)
    {
        return TestEnv::value(
            QStringLiteral("SELECT %1 FROM SYS_USER_TABLE WHERE USE_ID = %2").arg(columns, Sql::quote(id)));
    }
    // toInt on a non-numeric or empty result gives 0.
    static int count(const QString& sql) { return TestEnv::value(sql).toInt(); }
    // Sets the context without a logon window. The name is '管理员' for 001 and otherwise the id
    // itself, which the CREATE_NAME and EDIT_NAME checks rely on.
    static void logOn(const QString& id, bool admin)
    {
        AppContext& ctx = AppContext::instance();
        ctx.UserId = id;
        ctx.UserName = id == QLatin1String("001") ? QStringLiteral("管理员") : id;
        ctx.IsAdmin = admin;
    }
    // The main window of the logged-on user, as after a logon.
    MainForm* newMainWindow()
    {
        // The old main window is destroyed before the new one is built, so its menu reflects the
        // context set by logOn just before.
        m_main.reset();
        m_main = std::make_unique<MainForm>();
        m_main->setFirstShowingEnabled(false);
        m_main->show();
        return m_main.get();
    }
    // Null when the window is not exposed or is not a TUserForm.
    TUserForm* openUserForm()
    {
        newMainWindow()->entry(QStringLiteral("action_Users"))->trigger();
        auto* form = qobject_cast<TUserForm*>(m_main->QnMain()->openWindow(QStringLiteral("UserForm")));
        if (form && !QTest::qWaitForWindowExposed(form))
            return nullptr;
        return form;
    }
    static void select(TUserForm* form, const QString& id)
    {
        // locate gives a negative row when the id is absent. The QVERIFY then fails the test but
        // returns only from select, so the caller continues.
        const int row = form->Query()->locate(QStringLiteral("USE_ID"), id);
        QVERIFY(row >= 0);
        form->Query()->setCurrentRow(row);
    }
    static void type(QLineEdit* edit, const QString& text)
    {
        // Select all and Delete clear the field before commitText types the new text.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        ComponentTest::commitText(edit, text);
    }
    static void toPage(TUserForm* form, int page)
    {
        QTabBar* bar = form->PageControl()->tabBar();
        // A real click at the tab's centre, so the form's own handling of a page change runs,
        // including its refusal during an edit.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    }
    static void click(QAbstractItemView* view, int row)
    {
        const QModelIndex index = view->model()->index(row, 0);
        // A QListView may show a column other than 0, so the index is taken at its modelColumn for
        // visualRect.
        const QModelIndex shown = qobject_cast<QListView*>(view)
                                      ? view->model()->index(row, qobject_cast<QListView*>(view)->modelColumn())
                                      : index;
        // Scrolled first so the centre of the rectangle lies inside the viewport.
        view->scrollTo(shown);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(shown).center());
    }
    // Rights page: the user, then group and program.
    static void choose(TUserForm* form, const QString& id, int group, int program)
    {
        // Group and program are 1-based, so group 2 clicks row 1.
        click(form->UserList(), form->Query()->locate(QStringLiteral("USE_ID"), id));
        click(form->GroupList(), group - 1);
        click(form->ProgramList(), program - 1);
    }
    // A click on the box's square, as a user makes it.
    static void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
    // Reads rights indices 0, 3, 4, 5 and 6 through GetRight, writing '1' for '是' and '0'
    // otherwise. For example, edit and browse granted gives "11000".
    static QString rights(const QString& id, int group, int program)
    {
        QString flags;
        for (int i : {0, 3, 4, 5, 6})
            flags += GetRight(id, group, i, program) == QStringLiteral("是") ? QLatin1Char('1') : QLatin1Char('0');
        return flags; // 编辑 浏览 打印 审核 资料
    }
    // One character per box: '-' when disabled, even if checked, '1' when checked, '0' otherwise.
    // Five boxes give strings such as "110-0".
    static QString boxes(TUserForm* form)
    {
        QString flags;
        for (int i = 0; i < TUserForm::BoxCount; ++i)
            flags += !form->RightBox(i)->isEnabled()  ? QLatin1Char('-')
                     : form->RightBox(i)->isChecked() ? QLatin1Char('1')
                                                      : QLatin1Char('0');
        return flags;
    }

private slots:
    void initTestCase()
    {
        Startup::setUpApplication(*qApp);
        Password::useMinimalCostForTests(true);
    }
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        addUser(QStringLiteral("001"), QStringLiteral("管理员"), QStringLiteral("abc"), true);
        addUser(QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("pw2"), false);
        // Every test begins as the administrator.
        logOn(QStringLiteral("001"), true);
    }
    void cleanup()
    {
        // Print previews are top-level windows left open by tests. They are gathered into
        // QPointers before deleting, so a preview destroyed along with another becomes null and
        // its delete does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TPrevForm*>(w))
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        // Previews go before the main window, then the sink, then the database.
        m_main.reset();
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    void onlyAdministratorsOpenIt()
    {
        logOn(QStringLiteral("002"), false);
        MainForm* main = newMainWindow();
        QAction* entry = main->entry(QStringLiteral("action_Users"));
        // The entry stays enabled for a plain user. The refusal comes as a message when it is
        // triggered, and no window opens.
        QVERIFY(entry->isEnabled());
        entry->trigger();
        QCOMPARE(m_sink->last(), QStringLiteral("您没有在程序\"人员管理\"中的权限"));
        QCOMPARE(main->QnMain()->openWindowCount(), 0);

        logOn(QStringLiteral("001"), true);
        TUserForm* form = openUserForm();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("用户管理"));
        QCOMPARE(form->PageControl()->currentIndex(), 0);
        QCOMPARE(form->PageControl()->tabText(0), QStringLiteral("用户列表"));
        QCOMPARE(form->PageControl()->tabText(1), QStringLiteral("用户权限"));
        // Every command of the list page, whatever rights rows the administrator has.
        for (QToolButton* b : {form->button_add(), form->button_edit(), form->button_delete(), form->button_find(),
                               form->button_print()})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!form->button_save()->isEnabled());
        // The two seeded users.
        QCOMPARE(form->Query()->recordCount(), 2);
        // Opening it again brings the same window forward.
        m_main->entry(QStringLiteral("action_Users"))->trigger();
        // A second trigger brings the same window forward instead of opening another.
        QCOMPARE(m_main->QnMain()->openWindowCount(), 1);
        ComponentTest::shoot(form, QStringLiteral("userform-list"));
    }

    // A new user logs on with "054"; blanks around number and name are dropped.
    void addUser()
    {
        TUserForm* form = openUserForm();
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_F5);
        // F5 puts the query into Insert and the focus on the number field.
        QCOMPARE(form->Query()->state(), TQnQuery::Insert);
        QTRY_VERIFY(form->EditUseId()->hasFocus());
        QTest::keyClicks(form->EditUseId(), " U01 ");
        type(form->EditUseName(), QStringLiteral(" 李四 "));
        QCOMPARE(form->ComboStopRight()->currentText(), QStringLiteral("有效"));
        ComponentTest::shoot(form, QStringLiteral("userform-adding"));
        QTest::keyClick(form, Qt::Key_F8);
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        // The only password a new user gets is "054", announced in a message.
        QCOMPARE(m_sink->last(), QStringLiteral("新用户的口令是: 054 "));
        // Blanks around number and name are gone. SYS_USER is '否', the status defaults to '有效',
        // and CREATE_NAME and CREATE_DATE come from the logged-on administrator and the fixed
        // clock.
        QCOMPARE(user("U01", "USE_NAME || '/' || SYS_USER || '/' || STOP_RIGHT || '/' || CREATE_NAME || '/' || "
                             "CREATE_DATE"),
                 QStringLiteral("李四/否/有效/管理员/2009-03-25"));
        // Stored as a hash, and the new user can log on by name with "054" as a non-administrator.
        QVERIFY(Password::isHash(user("U01", "USE_PASSWORD")));
        const auto logged = Logon::findUser(QStringLiteral("李四"), QStringLiteral("054"));
        QVERIFY(logged.has_value());
        QVERIFY(!logged->isAdmin);
        // Each new user gets a hash of its own.
        QTest::keyClick(form, Qt::Key_F5);
        QTest::keyClicks(form->EditUseId(), "U02");
        type(form->EditUseName(), QStringLiteral("王五"));
        QTest::keyClick(form, Qt::Key_F8);
        // Two users with the same default password end up with different stored values.
        QVERIFY(user("U01", "USE_PASSWORD") != user("U02", "USE_PASSWORD"));
    }

    // Duplicates are found after trimming, so " 002" clashes with 002 and "张三 " with 张三. A number
    // of only blanks counts as empty. The empty-name row types nothing into the name field.
    void refusedSaves_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("number taken") << "002"
                                      << "赵六"
                                      << "用户编号重复";
        QTest::newRow("number taken, blanks around") << " 002"
                                                     << "赵六"
                                                     << "用户编号重复";
        QTest::newRow("name taken") << "U09"
                                    << "张三 "
                                    << "用户名称重复";
        QTest::newRow("number only blanks") << "   "
                                            << "赵六"
                                            << "用户编号必须有一个值";
        QTest::newRow("no name") << "U09"
                                 << ""
                                 << "用户姓名必须有一个值";
    }
    void refusedSaves()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TUserForm* form = openUserForm();
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_F5);
        QTest::keyClicks(form->EditUseId(), id);
        if (!name.isEmpty())
            type(form->EditUseName(), name);
        QTest::keyClick(form, Qt::Key_F8);
        // The last message is the refusal. The query stays in Insert, and the table still holds
        // only the two seeded users.
        QCOMPARE(m_sink->last(), message);
        QCOMPARE(form->Query()->state(), TQnQuery::Insert);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 2);
        QTest::keyClick(form, Qt::Key_F9);
    }

    // Editing keeps the user number; Up and Down stay in the status list while typing.
    void editAndStop()
    {
        // Edits user 002 by name and status, then checks the saved row and its logon.
        TUserForm* form = openUserForm();
        QVERIFY(form);
        select(form, QStringLiteral("002"));
        QTest::keyClick(form, Qt::Key_F6);
        QCOMPARE(form->Query()->state(), TQnQuery::Edit);
        // During an edit the number is read-only, shown in the browse colour, and the child moves
        // only on Enter. After saving, Up and Down move between fields again.
        QVERIFY(form->EditUseId()->isReadOnly());
        QCOMPARE(form->EditUseId()->Color(), form->DS()->BrowseColor());
        QCOMPARE(form->QnChild()->Options(), TQnChild::MoveOptions(TQnChild::moEnter));
        QTRY_VERIFY(form->EditUseName()->hasFocus());
        type(form->EditUseName(), QStringLiteral("张三丰"));
        QTest::keyClick(form->EditUseName(), Qt::Key_Return);
        QTRY_VERIFY(form->ComboStopRight()->hasFocus());
        // With moUpDn off, Down changes the combo to '停用' and keeps focus there instead of moving
        // to another field.
        QTest::keyClick(form->ComboStopRight(), Qt::Key_Down);
        QVERIFY(form->ComboStopRight()->hasFocus());
        QCOMPARE(form->ComboStopRight()->currentText(), QStringLiteral("停用"));
        QTest::keyClick(form, Qt::Key_F8);
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        QCOMPARE(form->QnChild()->Options(), TQnChild::MoveOptions(TQnChild::moEnter | TQnChild::moUpDn));
        // EDIT_NAME and EDIT_DATE come from the administrator and the fixed clock, and SYS_USER is
        // untouched.
        QCOMPARE(
            user("002", "USE_NAME || '/' || STOP_RIGHT || '/' || EDIT_NAME || '/' || EDIT_DATE || '/' || SYS_USER"),
            QStringLiteral("张三丰/停用/管理员/2009-03-25/否"));
        // A stopped user cannot log on any more; the password stayed.
        QVERIFY(!Logon::findUser(QStringLiteral("002"), QStringLiteral("pw2")).has_value());
        QVERIFY(Password::verify(user("002", "USE_PASSWORD"), QStringLiteral("pw2")));
        QVERIFY(!form->EditUseId()->isReadOnly() || form->Query()->state() == TQnQuery::Browse);
    }

    // Stopping the administrator is refused on save. The query goes back to Browse and the row
    // keeps '有效' and '是', so the administrator still logs on.
    void administratorNeverStopped()
    {
        TUserForm* form = openUserForm();
        QVERIFY(form);
        select(form, QStringLiteral("001"));
        QTest::keyClick(form, Qt::Key_F6);
        form->ComboStopRight()->setFocus();
        QTest::keyClick(form->ComboStopRight(), Qt::Key_Down);
        QCOMPARE(form->ComboStopRight()->currentText(), QStringLiteral("停用"));
        QTest::keyClick(form, Qt::Key_F8);
        QVERIFY(m_sink->texts().contains(QStringLiteral("该用户是系统管理员,不能被停用")));
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        QCOMPARE(user("001", "STOP_RIGHT || SYS_USER"), QStringLiteral("有效是"));
        QVERIFY(Logon::findUser(QStringLiteral("001"), QStringLiteral("abc")).has_value());
    }

    // answer is queued for the confirmation box. gone says whether the user's rows should
    // disappear. For the administrator no confirmation comes, only the refusal message.
    void deleteUser_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << "002" << true << true << "请确认是否删除";
        QTest::newRow("not confirmed") << "002" << false << false << "请确认是否删除";
        QTest::newRow("administrator") << "001" << true << false << "该用户是系统管理员，不能被删除";
    }
    // The user's rights and grid layouts go with the user, with the rows of users deleted long ago.
    void deleteUser()
    {
        QFETCH(QString, id);
        QFETCH(bool, answer);
        QFETCH(bool, gone);
        QFETCH(QString, message);
        // Seeds a rights row and a grid-layout row for the chosen user and for 'OLD', an id with
        // no row in SYS_USER_TABLE.
        for (const QString& who : {id, QStringLiteral("OLD")}) {
            TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,BROWSE_RIGHT) "
                                         "VALUES(%1,1,1,'是')")
                              .arg(Sql::quote(who)));
            TestEnv::exec(QStringLiteral("INSERT INTO SYS_QUERY_ARCHIVE_LEND_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,"
                                         "FIELD_NAME,FIELD_WIDTH) VALUES(%1,'F','G','X',9)")
                              .arg(Sql::quote(who)));
        }
        TUserForm* form = openUserForm();
        QVERIFY(form);
        select(form, id);
        // Queued before F7 so the confirmation box is answered without showing.
        m_sink->queueAnswer(answer);
        QTest::keyClick(form, Qt::Key_F7);
        QCOMPARE(m_sink->texts(), QStringList{message});
        const QString inId = QStringLiteral(" WHERE USE_ID = ") + Sql::quote(id);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_USER_TABLE" + inId), gone ? 0 : 1);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE" + inId), gone ? 0 : 1);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_QUERY_ARCHIVE_LEND_TABLE" + inId), gone ? 0 : 1);
        // Confirmed deletion also removes OLD's rights rows. Otherwise they stay until the window
        // closes.
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'OLD'"), gone ? 0 : 1);
        // One user left after deletion, two otherwise.
        QCOMPARE(form->Query()->recordCount(), gone ? 1 : 2);
        // Closing the window clears what is left of users that are gone.
        QTest::keyClick(form, Qt::Key_F12);
        QTRY_COMPARE(m_main->QnMain()->openWindowCount(), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'OLD'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_QUERY_ARCHIVE_LEND_TABLE WHERE USE_ID = 'OLD'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE" + inId), gone ? 0 : 1);
    }

    // On the rights page no command of the tool bar works, so no key deletes or changes a user there.
    void rightsPageHasNoCommands()
    {
        TUserForm* form = openUserForm();
        QVERIFY(form);
        // On page 1 a click in the user list moves the query's current row, and only the close
        // button stays enabled.
        toPage(form, 1);
        QCOMPARE(form->PageControl()->currentIndex(), 1);
        click(form->UserList(), form->Query()->locate(QStringLiteral("USE_ID"), QStringLiteral("002")));
        QCOMPARE(form->Query()->text(QStringLiteral("USE_ID")), QStringLiteral("002"));
        for (QToolButton* b : form->toolButtons())
            QCOMPARE(b->isEnabled(), b == form->button_close());
        // A yes is queued so that a delete confirmation, if one came, would go through and change
        // the count.
        m_sink->queueAnswer(true);
        // F5, F6, F7, F10 and F11 must do nothing here: no state change, no message, no user lost.
        for (int key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F10, Qt::Key_F11})
            QTest::keyClick(form, key);
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        QVERIFY(m_sink->texts().isEmpty());
        QCOMPARE(count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 2);
        toPage(form, 0);
        QVERIFY(form->button_delete()->isEnabled());
        QVERIFY(!form->button_save()->isEnabled());
        // The page cannot change while a record is being typed.
        QTest::keyClick(form, Qt::Key_F6);
        toPage(form, 1);
        QCOMPARE(form->PageControl()->currentIndex(), 0);
        QCOMPARE(m_sink->last(), QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
    }

    // stored holds one character per rights column, each inserted as its own quoted value. shown
    // is what boxes() must give. For example, "archives: documents" stores 否是否否是 and shows
    // "010-1": edit and print are unchecked, browse and documents checked, and verify disabled
    // because program 2 does not offer it. Program 6 of group 1 disables print and after, whatever
    // is stored.
    void boxesFollowTheProgram_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("stored"); // ADD, BROWSE, PRINT, VERIFY, CURRENCY in the rights row
        QTest::addColumn<QString>("shown");  // the boxes: 1 checked, 0 not, - disabled
        QTest::newRow("no rights row") << 1 << 1 << ""
                                       << "000--";
        QTest::newRow("types: all stored") << 1 << 1 << "是是是是是"
                                           << "111--";
        QTest::newRow("organisation offers no print") << 1 << 6 << "是是是是是"
                                                      << "11---";
        QTest::newRow("archives: documents") << 1 << 2 << "否是否否是"
                                             << "010-1";
        QTest::newRow("backup: browse only") << 2 << 1 << "是是是是是"
                                             << "-1---";
    }
    void boxesFollowTheProgram()
    {
        QFETCH(int, group);
        QFETCH(int, program);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // No row at all for "no rights row", which shows "000--".
        if (!stored.isEmpty()) {
            QStringList v;
            for (QChar c : stored)
                v << Sql::quote(QString(c));
            TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,"
                                         "BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,CURRENCY_RIGHT) VALUES('002',%1,%2,%3)")
                              .arg(group)
                              .arg(program)
                              .arg(v.join(QLatin1Char(','))));
        }
        TUserForm* form = openUserForm();
        QVERIFY(form);
        toPage(form, 1);
        // Nothing to show before a program is chosen.
        QVERIFY(!form->RightBox(0)->parentWidget()->isEnabled());
        choose(form, QStringLiteral("002"), group, program);
        QCOMPARE(boxes(form), shown);
        QVERIFY(m_sink->texts().isEmpty());
        // Another group: no program chosen, the boxes go blank.
        click(form->GroupList(), group == 1 ? 1 : 0);
        QVERIFY(!form->RightBox(0)->parentWidget()->isEnabled());
        QCOMPARE(boxes(form), QStringLiteral("-----"));
        for (int i = 0; i < TUserForm::BoxCount; ++i)
            QVERIFY(!form->RightBox(i)->isChecked());
    }

    // Each click writes at once; edit, print and verify bring browse along and keep it.
    void boxesWriteAtOnce()
    {
        TUserForm* form = openUserForm();
        QVERIFY(form);
        toPage(form, 1);
        // Traced below: edit brings browse ("11000"). Browse stays while edit is on. Clearing edit
        // then browse gives "00000", documents alone "00001", and print adds browse, giving
        // "01101".
        choose(form, QStringLiteral("002"), 1, 2); // 档案资料录入编辑管理: all but verify
        QCOMPARE(rights("002", 1, 2), QStringLiteral("00000"));
        tick(form->RightBox(0));
        QCOMPARE(rights("002", 1, 2), QStringLiteral("11000"));
        QCOMPARE(boxes(form), QStringLiteral("110-0"));
        // Browse cannot go while edit is there.
        tick(form->RightBox(1));
        QVERIFY(form->RightBox(1)->isChecked());
        QCOMPARE(rights("002", 1, 2), QStringLiteral("11000"));
        tick(form->RightBox(0));
        tick(form->RightBox(1));
        QCOMPARE(rights("002", 1, 2), QStringLiteral("00000"));
        tick(form->RightBox(4)); // documents alone
        QCOMPARE(rights("002", 1, 2), QStringLiteral("00001"));
        tick(form->RightBox(2));
        QCOMPARE(rights("002", 1, 2), QStringLiteral("01101"));
        // 全选 takes every right the program offers; 反选 turns each over, browse coming back for print.
        form->SelectAllButton()->click();
        QCOMPARE(rights("002", 1, 2), QStringLiteral("11101"));
        QCOMPARE(boxes(form), QStringLiteral("111-1"));
        ComponentTest::shoot(form, QStringLiteral("userform-rights"));
        form->InvertButton()->click();
        QCOMPARE(rights("002", 1, 2), QStringLiteral("00000"));
        form->InvertButton()->click();
        QCOMPARE(rights("002", 1, 2), QStringLiteral("11101"));
        // Another user shows that user's rights; the first keeps what was written.
        choose(form, QStringLiteral("001"), 1, 2);
        QCOMPARE(boxes(form), QStringLiteral("000-0"));
        QCOMPARE(form->shownUser(), QStringLiteral("001"));
        QCOMPARE(rights("002", 1, 2), QStringLiteral("11101"));
    }

    // Rights are read by the controller at the next logon: granted, the window opens with its commands;
    // taken, the program refuses.
    void rightsTakeEffectAtNextLogon()
    {
        TUserForm* form = openUserForm();
        QVERIFY(form);
        toPage(form, 1);
        // Grants 002 browse only on group 1 program 1, then closes the window before logging on
        // again.
        choose(form, QStringLiteral("002"), 1, 1); // 档案类别资料录入编辑
        tick(form->RightBox(1));                   // browse only
        QTest::keyClick(form, Qt::Key_F12);
        QTRY_COMPARE(m_main->QnMain()->openWindowCount(), 0);

        // Logs on through the real dialog by name or number. A failed QCOMPARE inside the lambda
        // returns from the lambda only.
        auto logOnThroughWindow = [this](const QString& name, const QString& password) {
            LogonForm logon;
            logon.show();
            logon.findChild<QComboBox*>(QStringLiteral("ComboBox_User"))->setEditText(name);
            auto* edit = logon.findChild<QLineEdit*>(QStringLiteral("Edit_Password"));
            edit->setText(password);
            logon.findChild<QPushButton*>(QStringLiteral("button_Ok"))->click();
            QCOMPARE(logon.result(), int(QDialog::Accepted));
        };
        logOnThroughWindow(QStringLiteral("张三"), QStringLiteral("pw2"));
        QCOMPARE(AppContext::instance().UserId, QStringLiteral("002"));
        MainForm* main = newMainWindow();
        main->entry(QStringLiteral("action_ArchiveType"))->trigger();
        auto* types = qobject_cast<TQnDForm*>(main->QnMain()->openWindow(QStringLiteral("ArchiveTypeForm")));
        QVERIFY(types);
        // Browse alone opens the types window but leaves add and print disabled.
        QVERIFY(!types->button_add()->isEnabled());
        QVERIFY(!types->button_print()->isEnabled());
        types->close();
        QTRY_COMPARE(main->QnMain()->openWindowCount(), 0);
        // Not an administrator: the user window stays shut.
        main->entry(QStringLiteral("action_Users"))->trigger();
        QCOMPARE(m_sink->last(), QStringLiteral("您没有在程序\"人员管理\"中的权限"));

        // The administrator takes browse away and grants nothing else.
        logOn(QStringLiteral("001"), true);
        form = openUserForm();
        QVERIFY(form);
        toPage(form, 1);
        choose(form, QStringLiteral("002"), 1, 1);
        // The browse right written earlier shows as "010--" when 002 is chosen again.
        QCOMPARE(boxes(form), QStringLiteral("010--"));
        tick(form->RightBox(1));
        QCOMPARE(rights("002", 1, 1), QStringLiteral("00000"));
        form->close();
        QTRY_COMPARE(m_main->QnMain()->openWindowCount(), 0);

        logOnThroughWindow(QStringLiteral("002"), QStringLiteral("pw2"));
        main = newMainWindow();
        // Cleared so last() is the refusal from this trigger, not an earlier message.
        m_sink->clear();
        main->entry(QStringLiteral("action_ArchiveType"))->trigger();
        QCOMPARE(m_sink->last(), QStringLiteral("您没有在程序\"档案类别资料录入编辑\"中的权限"));
        QCOMPARE(main->QnMain()->openWindowCount(), 0);
    }

    void findUsers()
    {
        addUser(QStringLiteral("003"), QStringLiteral("张三丰"), QStringLiteral("x"), false);
        TUserForm* form = openUserForm();
        QVERIFY(form);
        // onNextModal handles the find dialog that F10 opens. Any other modal is closed so the
        // test does not hang.
        ComponentTest::onNextModal([](QWidget* modal) {
            auto* find = qobject_cast<TQnFindForm*>(modal);
            if (!find) {
                modal->close();
                return;
            }
            find->ComboBox1()->setCurrentIndex(find->ComboBox1()->findText(QStringLiteral("用户姓名")));
            // setCurrentIndex does not emit activated, so it is emitted by hand for the dialog to
            // react to the chosen field.
            emit find->ComboBox1()->activated(find->ComboBox1()->currentIndex());
            find->ComboBox2()->setCurrentIndex(find->ComboBox2()->findText(QStringLiteral("等于")));
            // SQL-shaped text under '等于' matches nothing, leaving the query empty with a not-found
            // message.
            find->TextEdit()->setText(QStringLiteral("' OR '1'='1"));
            find->SureButton()->click();
        });
        QTest::keyClick(form, Qt::Key_F10);
        QCOMPARE(m_sink->last(), QStringLiteral("没有找到符合条件的纪录"));
        QCOMPARE(form->Query()->recordCount(), 0);

        ComponentTest::onNextModal([](QWidget* modal) {
            auto* find = qobject_cast<TQnFindForm*>(modal);
            if (!find) {
                modal->close();
                return;
            }
            find->ComboBox1()->setCurrentIndex(find->ComboBox1()->findText(QStringLiteral("用户姓名")));
            emit find->ComboBox1()->activated(find->ComboBox1()->currentIndex());
            find->ComboBox2()->setCurrentIndex(find->ComboBox2()->findText(QStringLiteral("相似")));
            // '相似' with the name 张三 finds both seeded 张三 and the added 张三丰, with 002 in the first
            // row.
            find->TextEdit()->setText(QStringLiteral("张三"));
            find->SureButton()->click();
        });
        QTest::keyClick(form, Qt::Key_F10);
        QCOMPARE(m_sink->last(), QStringLiteral("共找到 2 个符合条件的纪录"));
        QCOMPARE(form->Query()->recordCount(), 2);
        QCOMPARE(form->Query()->valueAt(0, QStringLiteral("USE_ID")).toString(), QStringLiteral("002"));
    }

    // The list as found is printed: the A4 "用户列表" in the preview, with its export columns.
    void printList()
    {
        // Gives 002 a known note and creation date to check in the printed row.
        TestEnv::exec("UPDATE SYS_USER_TABLE SET CREATE_DATE = '2009-01-02', NOTE = '档案室' WHERE USE_ID = '002'");
        TUserForm* form = openUserForm();
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_F11);
        TPrevForm* prev = TPrevForm::current();
        QVERIFY(prev);
        auto* report = dynamic_cast<ListReport*>(prev->OwnQRPre()->source());
        QVERIFY(report);
        QCOMPARE(report->title(), QStringLiteral("用户列表"));
        // A4 in millimetres.
        QCOMPARE(report->paperSize(), QSizeF(210, 297));
        QStringList captions;
        for (const ListReport::Column& c : report->columns())
            captions << c.caption;
        QCOMPARE(captions, (QStringList{"用户编号", "用户姓名", "用户状态", "备注", "注册日期"}));
        QCOMPARE(report->rowCount(), 2);
        // Row 1 is user 002, after 001 in row 0.
        QCOMPARE(report->row(1), (QStringList{"002", "张三", "有效", "档案室", "2009-01-02"}));
        QCOMPARE(report->pageCount(), 1);
        // Total pages, page number and the print date from the fixed clock.
        QCOMPARE(report->footerLine(1, 1), QStringLiteral("共:1页    第:1页    打印日期:2009-03-25"));
        QStringList exported;
        for (const TExcelFieldName& f : prev->excelColumns())
            exported << f.FieldName + QLatin1Char('=') + f.Caption;
        QCOMPARE(exported, (QStringList{"USE_ID=用户编号", "USE_NAME=用户姓名", "STOP_RIGHT=用户状态", "NOTE=备注",
                                        "CREATE_DATE=建档日期"}));
        // The Excel export button is shown in the preview.
        QVERIFY(prev->button(QStringLiteral("Button_Excel"))->isVisible());
        prev->resize(900, 700);
        ComponentTest::shoot(prev, QStringLiteral("userform-print"));
        // The preview keeps its own rows when the user window closes.
        form->close();
        QTRY_COMPARE(m_main->QnMain()->openWindowCount(), 0);
        QCOMPARE(report->row(0).first(), QStringLiteral("001"));
        prev->close();
    }
};

// Generates main with a QApplication and runs every private slot in order.
QTEST_MAIN(TestUserForm)
#include "tst_userform.moc"
