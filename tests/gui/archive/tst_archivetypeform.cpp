/*
 * Drives the archive-type window and its picker through real key presses, mouse clicks and
 * input-method commits, then checks both the widgets and the rows stored in the test database.
 * Each test gets a fresh TestEnv and RecordingSink from init(), seeds rows with the static
 * helpers, builds a form on the stack and waits for it to be active before sending keys. Shown
 * messages are read back from the sink rather than from dialogs, and answers to confirmations are
 * queued on it ahead of time. The fixed clock set in init() is what makes the stored create and
 * edit dates comparable to a literal.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "gui/archive/ArchiveTypeForm.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnDBEdit.h"
#include "gui/forms/QnMain.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/Startup.h"
#include "gui/widgets/QnTreeView.h"

#include <QAccessible>
#include <QDir>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The archive-type window driven as a user drives it: keys and order numbers of new types, the five-level
// limit, every refusal, renaming, and the picker.
class TestArchiveTypeForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects every message the code under test shows. Tests check it is empty after a successful
    // action, or compare its last text to the expected refusal.
    std::unique_ptr<RecordingSink> m_sink;

    // Inserts one archive-type row straight into the table, bypassing the form. Keys follow the
    // tree: a top-level type such as 001 has the root key G001 as its parent, and each deeper
    // level appends three digits to its parent's key.
    static void type(const QString& key, const QString& parent, const QString& name, int order)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES (%1, %2, %3, %4)")
                          .arg(Sql::quote(key), Sql::quote(parent), Sql::quote(name))
                          .arg(order));
    }
    // Adds the single rights row for user 001 on program 1. The add argument fills the add, edit
    // and delete rights together, so one value turns all three on or off. The print right is
    // always the yes value.
    static void grant(const QString& add, const QString& browse = QStringLiteral("是"))
    {
        TestEnv::exec(
            QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                           "DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES "
                           "('001', 1, 1, %1, %1, %1, %2, '是', '否', '否')")
                .arg(Sql::quote(add), Sql::quote(browse)));
    }
    // Returns the first value of an SQL query as text. This lets tests compare concatenated
    // columns in one string.
    static QString stored(const QString& sql) { return TestEnv::value(sql); }
    // Counts the stored types, so a test can prove that a refused action wrote nothing.
    static int types() { return stored("SELECT COUNT(*) FROM QN_ARCHIVE_TYPE_TABLE").toInt(); }
    // Delivers text as an input method would, by committing the whole string in one event rather
    // than as key presses. This is how the Chinese names reach the edits. The widget is focused
    // first, as it would be when the user types.
    static void commit(QWidget* w, const QString& text)
    {
        w->setFocus();
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(w, &e);
    }
    // Finds a tree item by its key anywhere in the tree, including under collapsed nodes. It
    // returns null when the key is absent, which tests use to prove a node was removed.
    static QTreeWidgetItem* node(TArchiveTypeForm& form, const QString& key)
    {
        const auto nodes = form.QnTreeView()->nodesWithKey(key);
        return nodes.isEmpty() ? nullptr : nodes.first();
    }
    // QVERIFY2 only returns from this helper on failure. The calling test is already marked failed
    // but keeps running its next lines.
    static void select(TArchiveTypeForm& form, const QString& key)
    {
        QTreeWidgetItem* n = node(form, key);
        QVERIFY2(n, qPrintable(key));
        form.QnTreeView()->setCurrentItem(n);
    }
    // Adds a child of the selected node with this name, as the user does: F5, type the name, F8.
    static void addChild(TArchiveTypeForm& form, const QString& name)
    {
        QTest::keyClick(&form, Qt::Key_F5);
        // Confirms that F5 really entered insert mode before typing. Otherwise the name would land
        // in a browsing form and F8 would save nothing.
        QCOMPARE(form.Query()->state(), TQnQuery::Insert);
        commit(form.editName(), name);
        QTest::keyClick(&form, Qt::Key_F8);
    }
    // A double click as the window system delivers it: press, release, then the double click.
    static void doubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        // Aims at the centre of the item's visible rectangle. The item must already be scrolled
        // into view for the click to hit it.
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    static void grab(QWidget* w, const QString& name)
    {
        // Screenshots are written only when this environment variable names a directory. Otherwise
        // the call does nothing, and test results never depend on it.
        const QString dir = qEnvironmentVariable("VUZAZO_GRAB_DIR");
        if (!dir.isEmpty()) {
            // Lets pending paint and layout events run so the grabbed image shows the current
            // state.
            QApplication::processEvents();
            w->grab().save(QDir(dir).filePath(name + ".png"));
        }
    }

private slots:
    // Runs once before all tests to give the application the same setup the real program uses.
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // Pins the clock so the create and edit dates the form stamps on saved rows are known in
        // advance.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        // Stops the test if the database could not be prepared, and prints the reason.
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        // Every test starts with add, edit, delete and browse allowed. withoutAddRight replaces
        // this row.
        grant(QStringLiteral("是"));
    }
    void cleanup()
    {
        // Teardown runs in reverse order of init(). The fixed clock is cleared so it cannot leak
        // into whatever runs next.
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    void keysAndOrderNumbers()
    {
        TArchiveTypeForm form;
        // The form lives on the stack, so it must not delete itself when closed.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // A freshly opened form has the root as its current node. Adding straight away therefore
        // creates a top-level type.
        QVERIFY(form.currentNode() == form.QnTreeView()->root());
        QVERIFY(form.editName()->text().isEmpty()); // the root has no row
        addChild(form, QStringLiteral("文书档案"));
        // The new type is selected: the next one goes under the root again once the root is chosen.
        QCOMPARE(form.currentNode(), node(form, QStringLiteral("001")));
        // G001 is the root's key, so this goes back to the root before adding the second top-level
        // type.
        select(form, QStringLiteral("G001"));
        addChild(form, QStringLiteral("科技档案"));
        // Each entry is key, order and parent. Keys 001 and 002 got order numbers 1 and 2 in the
        // order they were added, both under G001.
        QCOMPARE(stored("SELECT group_concat(ARCHIVE_TYPE_ID || ':' || ORDER_ID || ':' || PRIOR_ID, ' ') FROM "
                        "(SELECT * FROM QN_ARCHIVE_TYPE_TABLE ORDER BY ARCHIVE_TYPE_ID)"),
                 QStringLiteral("001:1:G001 002:2:G001"));
        // The create name and date are concatenated into one string, and the date comes from the
        // fixed clock.
        QCOMPARE(stored("SELECT CREATE_NAME || CREATE_DATE FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID='001'"),
                 QStringLiteral("管理员2009-03-25"));
        // The new types are in the tree under the root.
        QVERIFY(form.QnTreeView()->root()->isExpanded());
        QCOMPARE(form.QnTreeView()->root()->childCount(), 2);
        QCOMPARE(form.QnTreeView()->root()->child(1)->text(0), QStringLiteral("科技档案"));
        select(form, QStringLiteral("002"));
        QCOMPARE(form.editName()->text(), QStringLiteral("科技档案"));
        // A child of 002 takes key 002001, its parent's key plus the first three-digit suffix.
        addChild(form, QStringLiteral("图纸"));
        // Order number 1 concatenated with parent key 002 gives 1002. Numbering restarts at 1
        // under each parent.
        QCOMPARE(stored("SELECT ORDER_ID || PRIOR_ID FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID='002001'"),
                 QStringLiteral("1002"));
        QVERIFY(node(form, QStringLiteral("002001")));
        grab(&form, "archive-type");
        // The whole sequence of adds must finish without a single message being shown.
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
    }

    // 序号 is an integer column: typing stops at its range, and a number past it left by an earlier release
    // does not make the next new type's number wrap round.
    void orderNumberStaysInRange_data()
    {
        // Holds an order number written straight into the table before the form opens. Empty means
        // none is written.
        QTest::addColumn<QString>("stray");
        // Holds the digits typed into the order edit after F5. Empty means the suggested number is
        // kept.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Ten nines would exceed the largest int, 2147483647, so the edit stops after nine digits.
        QTest::newRow("forty nines") << "" << QString(40, '9') << "999999999";
        // Typing the final 8 would make 2147483648, one past the int limit, so that last digit is
        // refused and nine digits remain.
        QTest::newRow("one past the top") << ""
                                          << "2147483648"
                                          << "214748364";
        QTest::newRow("the top") << ""
                                 << "2147483647"
                                 << "2147483647";
        // The existing type has order 2. Even with a stray row holding 1e40 or the int maximum,
        // the suggested number is 3, not a wrapped or overflowed value.
        QTest::newRow("after a stray number") << "1e40"
                                              << ""
                                              << "3";
        QTest::newRow("after the top") << "2147483647"
                                       << ""
                                       << "3";
    }
    void orderNumberStaysInRange()
    {
        QFETCH(QString, stray);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        type("001", "G001", "文书档案", 2);
        // The stray value is pasted into the SQL unquoted, so it is stored as a numeric literal
        // such as 1e40.
        if (!stray.isEmpty())
            TestEnv::exec("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, ORDER_ID) "
                          "VALUES ('002', 'G001', '旧', " +
                          stray + ")");
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        commit(form.editName(), QStringLiteral("新类别"));
        if (!typed.isEmpty()) {
            form.editOrder()->setFocus();
            // Selecting all and then pressing Backspace empties the edit, so the typed digits
            // replace the suggestion rather than append to it.
            form.editOrder()->selectAll();
            QTest::keyClick(form.editOrder(), Qt::Key_Backspace);
            QTest::keyClicks(form.editOrder(), typed);
        }
        // Checks what the edit holds before saving. The stored value must then match it exactly.
        QCOMPARE(form.editOrder()->text(), expected);
        QTest::keyClick(&form, Qt::Key_F8);
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        QCOMPARE(stored("SELECT ORDER_ID FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME = '新类别'"), expected);
    }

    // A double click on a type that was not selected opens it, at every level.
    void doubleClickOpensAnUnselectedType_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("first level") << "001";
        QTest::newRow("third level") << "001001001";
        QTest::newRow("fourth level") << "001001001001";
    }
    void doubleClickOpensAnUnselectedType()
    {
        QFETCH(QString, key);
        // Builds a chain five levels deep, one type per level, so every tested node has exactly
        // one child below it.
        type("001", "G001", "文书档案", 1);
        type("001001", "001", "永久", 1);
        type("001001001", "001001", "卷一", 1);
        type("001001001001", "001001001", "册一", 1);
        type("001001001001001", "001001001001", "件一", 1);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TQnTreeView* tree = form.QnTreeView();
        // Opens each ancestor of the target. A nine-character key, for example, has length 9
        // divided by 3 equals 3 levels, so the loop opens 001 and 001001.
        for (int n = 1; n < key.size() / 3; ++n) {
            tree->root()->setExpanded(true);
            node(form, key.left(3 * n))->setExpanded(true);
        }
        tree->root()->setExpanded(true);
        QTreeWidgetItem* target = node(form, key);
        // The target must start collapsed and not current. That way the double click alone has to
        // both select it and open it.
        QVERIFY(target && !target->isExpanded());
        QVERIFY(tree->currentItem() != target);
        tree->scrollToItem(target);
        QTest::qWait(50); // the view lays the opened levels out
        doubleClick(tree, target);
        QCOMPARE(form.currentNode(), target);
        QVERIFY(target->isExpanded());
        // Opening loads the single child that was seeded one level further down.
        QCOMPARE(target->childCount(), 1);
    }

    // A type added under a closed node comes into sight, selected, with its row in the edits.
    void newTypeIsShown_data()
    {
        QTest::addColumn<bool>("openedBefore");
        QTest::newRow("root never opened") << false;
        QTest::newRow("root opened and closed") << true;
    }
    void newTypeIsShown()
    {
        QFETCH(bool, openedBefore);
        // Thirty top-level types make the list taller than the viewport. The visibility check
        // below is therefore only met if the view scrolls to the new item.
        for (int i = 1; i <= 30; ++i)
            type(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), "G001", QStringLiteral("类别%1").arg(i), i);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TQnTreeView* tree = form.QnTreeView();
        if (openedBefore) {
            tree->root()->setExpanded(true);
            tree->root()->setExpanded(false);
        }
        QVERIFY(!tree->root()->isExpanded());
        addChild(form, QStringLiteral("科技档案"));
        // With keys 001 through 030 taken, the added type gets 031.
        QTreeWidgetItem* added = node(form, QStringLiteral("031"));
        QVERIFY(added);
        QVERIFY(tree->root()->isExpanded());
        QTest::qWait(50);
        // The new item's rectangle must lie inside the visible area, which means the tree scrolled
        // to it.
        QVERIFY(tree->viewport()->rect().contains(tree->visualItemRect(added)));
        QCOMPARE(form.currentNode(), added);
        QCOMPARE(tree->currentItem(), added);
        QCOMPARE(form.editName()->text(), QStringLiteral("科技档案"));
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        grab(&form, "archive-type-added");
    }

    // A screen reader hears the fields that cannot be typed into as read-only, in every state.
    void readOnlyFieldsAreAnnouncedSo_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QStringList>("writable");
        QTest::newRow("browsing") << false << QStringList{};
        QTest::newRow("adding") << true << QStringList{"EditOrder", "EditName", "EditNote"};
    }
    void readOnlyFieldsAreAnnouncedSo()
    {
        QFETCH(bool, adding);
        QFETCH(QStringList, writable);
        type("001", "G001", "文书档案", 1);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.QnTreeView()->root()->setExpanded(true);
        select(form, QStringLiteral("001"));
        if (adding)
            QTest::keyClick(&form, Qt::Key_F5);
        // Covers every line edit on the form. The audit columns are read-only in every state, and
        // only order, name and note open up while adding.
        const QStringList fields{"EditOrder",      "EditName",     "EditNote",    "EditCreateName",
                                 "EditCreateDate", "EditEditName", "EditEditDate"};
        for (const QString& name : fields) {
            auto* edit = form.findChild<QLineEdit*>(name);
            QVERIFY2(edit, qPrintable(name));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(a);
            const bool canType = writable.contains(name);
            // Read-only and editable must be reported as opposites for each field.
            QCOMPARE(a->state().readOnly, !canType);
            QCOMPARE(a->state().editable, canType);
        }
    }

    void gapsAreNeverFilled()
    {
        type("001", "G001", "文书档案", 1);
        type("001001", "001", "永久", 1);
        type("001003", "001", "长期", 3);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.QnTreeView()->root()->setExpanded(true);
        select(form, QStringLiteral("001"));
        QTest::keyClick(&form, Qt::Key_F5);
        // The existing children are 001001 and 001003. The next key follows the highest one,
        // 001003, giving 001004, and the gap at 001002 is left alone.
        QCOMPARE(form.Query()->text("ARCHIVE_TYPE_ID"), QStringLiteral("001004"));
        QCOMPARE(form.editOrder()->text(), QStringLiteral("4"));
        // F9 cancels the insert, so no row is saved.
        QTest::keyClick(&form, Qt::Key_F9);
        // After the highest sibling goes, the next key follows the new highest.
        node(form, "001")->setExpanded(true);
        select(form, QStringLiteral("001003"));
        // Queues a yes for the delete confirmation that F7 shows.
        m_sink->queueAnswer(true);
        QTest::keyClick(&form, Qt::Key_F7);
        QCOMPARE(types(), 2);
        QVERIFY(!node(form, QStringLiteral("001003")));
        select(form, QStringLiteral("001"));
        // With 001003 gone the highest child is 001001, so the new key is 001002. That is how the
        // gap ends up being used here.
        addChild(form, QStringLiteral("短期"));
        QCOMPARE(stored("SELECT ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID='001002'"),
                 QStringLiteral("短期"));
    }

    void fiveLevels()
    {
        type("001", "G001", "一级", 1);
        type("001001", "001", "二级", 1);
        type("001001001", "001001", "三级", 1);
        type("001001001001", "001001001", "四级", 1);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.QnTreeView()->root()->setExpanded(true);
        for (const char* key : {"001", "001001", "001001001"}) {
            // A collapsed node with children carries only a placeholder until it is opened, so
            // each level is opened in turn.
            QVERIFY(TQnTreeView::holdsOnlyPlaceholder(node(form, key)));
            node(form, key)->setExpanded(true);
        }
        select(form, QStringLiteral("001001001001"));
        addChild(form, QStringLiteral("五级"));
        // Fifteen characters means five levels of three digits.
        const QString fifth = QStringLiteral("001001001001001");
        QCOMPARE(stored("SELECT PRIOR_ID FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID='" + fifth + "'"),
                 QStringLiteral("001001001001"));
        // A fifth-level type shows no expansion mark and takes no children.
        type("0010010010019", fifth, "在表中", 1); // a child in the table is never looked for
        // Collapsing the root does not stop lookups, because node() searches collapsed branches
        // too.
        form.QnTreeView()->root()->setExpanded(false);
        QTreeWidgetItem* four = node(form, QStringLiteral("001001001001"));
        QVERIFY(four);
        QTreeWidgetItem* five = node(form, fifth);
        QVERIFY(five);
        QCOMPARE(five->childCount(), 0);
        // Root children count as level 1, so this key's five segments make level 5.
        QCOMPARE(TQnTreeView::level(five), 5);
        form.QnTreeView()->setCurrentItem(five);
        const int before = types();
        m_sink->clear();
        QTest::keyClick(&form, Qt::Key_F5);
        // F5 on a fifth-level node is refused with the five-level message. The form stays in
        // browse mode and no row is written.
        QCOMPARE(m_sink->last(), QStringLiteral("挡案类别只能有5级"));
        QCOMPARE(form.Query()->state(), TQnQuery::Browse);
        QCOMPARE(types(), before);
        // Reading the level-4 children afresh gives no placeholder to the fifth level either.
        TArchiveTypeForm again;
        again.setAttribute(Qt::WA_DeleteOnClose, false);
        // The second form is never shown. Items are opened directly, which still makes the tree
        // read children on demand.
        again.QnTreeView()->root()->setExpanded(true);
        for (const char* key : {"001", "001001", "001001001", "001001001001"})
            node(again, key)->setExpanded(true);
        QCOMPARE(node(again, fifth)->childCount(), 0);
    }

    void refusals()
    {
        type("001", "G001", "文书档案", 1);
        type("001001", "001", "永久", 1);
        type("002", "G001", "会计档案", 2);
        TestEnv::exec("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) VALUES "
                      "('A090325000001', '002', '2009000001')");
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Each case picks a node, or none, presses one function key and names the one message
        // expected.
        struct Case
        {
            QString key; // empty: no node selected
            Qt::Key fkey;
            QString message;
        };
        // F5, F6 and F7 all need a selected node, so each of them is refused while nothing is
        // current.
        const QList<Case> cases = {
            {QString(), Qt::Key_F5, QStringLiteral("必须选择一个节点")},
            {QString(), Qt::Key_F6, QStringLiteral("必须选择一个节点")},
            {QString(), Qt::Key_F7, QStringLiteral("必须选择一个节点")},
            {QStringLiteral("G001"), Qt::Key_F7, QStringLiteral("根节点不能删除")},
            // 001 is not expanded: its placeholder stands for the child in the table.
            {QStringLiteral("001"), Qt::Key_F7, QStringLiteral("请先删除该挡案类别的下级档案类别")},
            {QStringLiteral("002"), Qt::Key_F7,
             QStringLiteral("档案数据库中有对该档案类别的档案记录，该档案类别不能删除")},
        };
        form.QnTreeView()->root()->setExpanded(true);
        for (const Case& c : cases) {
            // Clearing the current item leaves the form with no node selected.
            if (c.key.isEmpty())
                form.QnTreeView()->setCurrentItem(nullptr);
            else
                select(form, c.key);
            m_sink->clear();
            QTest::keyClick(&form, c.fkey);
            // Exactly one message must be shown, and it must be the expected one. On failure the
            // key and all shown texts are printed.
            QVERIFY2(m_sink->texts() == QStringList{c.message},
                     qPrintable(c.key + QLatin1Char(' ') + m_sink->texts().join('|')));
            // A refusal never leaves an insert or edit pending. The query is back in browse mode,
            // or closed if it was never opened.
            QCOMPARE(form.Query()->state(), form.Query()->isOpen() ? TQnQuery::Browse : TQnQuery::Closed);
            // The three seeded types must all survive every refused action.
            QCOMPARE(types(), 3);
        }
        // Editing the root does nothing.
        select(form, QStringLiteral("G001"));
        m_sink->clear();
        // F6 on the root neither changes state nor shows a message.
        QTest::keyClick(&form, Qt::Key_F6);
        QCOMPARE(form.Query()->state(), TQnQuery::Browse);
        QVERIFY(m_sink->texts().isEmpty());
    }

    void duplicateOrderNumber()
    {
        type("001", "G001", "文书档案", 1);
        type("002", "G001", "科技档案", 2);
        type("001001", "001", "永久", 1);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.QnTreeView()->root()->setExpanded(true);
        select(form, QStringLiteral("002"));
        QTest::keyClick(&form, Qt::Key_F6);
        form.editOrder()->setFocus();
        form.editOrder()->selectAll();
        // The selection made just before is replaced by 1, which is already the order number of
        // sibling 001.
        QTest::keyClicks(form.editOrder(), "1");
        QTest::keyClick(&form, Qt::Key_F8);
        QCOMPARE(m_sink->last(), QStringLiteral("序号重复"));
        // A save rejected for a duplicate order number keeps the form in edit mode and puts focus
        // back on the order edit.
        QCOMPARE(form.Query()->state(), TQnQuery::Edit);
        QVERIFY(form.editOrder()->hasFocus());
        QTest::keyClick(&form, Qt::Key_F9);
        // The same order number under another parent is allowed.
        node(form, "002")->setExpanded(true);
        select(form, QStringLiteral("002"));
        m_sink->clear();
        // Order number 1 is free under 002 even though 001 uses it, because uniqueness is checked
        // only among siblings.
        addChild(form, QStringLiteral("图纸"));
        QCOMPARE(stored("SELECT ORDER_ID FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID='002001'"),
                 QStringLiteral("1"));
        QVERIFY(m_sink->texts().isEmpty());
    }

    void renameFollowsTree()
    {
        type("001", "G001", "文书档案", 1);
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.QnTreeView()->root()->setExpanded(true);
        select(form, QStringLiteral("001"));
        QTest::keyClick(&form, Qt::Key_F6);
        // The tree's container is disabled while editing, so the selection cannot change under a
        // pending edit.
        QVERIFY(!form.QnTreeView()->parentWidget()->isEnabled()); // the tree rests while editing
        form.editName()->selectAll();
        commit(form.editName(), QStringLiteral("文书类"));
        QTest::keyClick(&form, Qt::Key_F8);
        // The saved name shows at once in the tree item for key 001.
        QCOMPARE(node(form, "001")->text(0), QStringLiteral("文书类"));
        // The edit name and date are stamped on save and read back concatenated.
        QCOMPARE(stored("SELECT EDIT_NAME || EDIT_DATE FROM QN_ARCHIVE_TYPE_TABLE"),
                 QStringLiteral("管理员2009-03-25"));
        QVERIFY(form.QnTreeView()->parentWidget()->isEnabled());
        // A failed save leaves the tree as it was.
        QTest::keyClick(&form, Qt::Key_F6);
        form.editName()->selectAll();
        // An empty name fails validation on save.
        QTest::keyClick(form.editName(), Qt::Key_Delete);
        QTest::keyClick(&form, Qt::Key_F8);
        QCOMPARE(m_sink->last(), QStringLiteral("档案类别必须有一个值"));
        // The tree keeps the last saved name after the failed save.
        QCOMPARE(node(form, "001")->text(0), QStringLiteral("文书类"));
        QTest::keyClick(&form, Qt::Key_F9);
    }

    void withoutAddRight()
    {
        TestEnv::exec("DELETE FROM SYS_RIGHT_TABLE");
        // Denies add, edit and delete together while keeping browse.
        grant(QStringLiteral("否"));
        TArchiveTypeForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(!form.button_add()->isEnabled());
        QVERIFY(!form.button_edit()->isEnabled());
        QVERIFY(!form.button_delete()->isEnabled());
        QVERIFY(form.button_print()->isEnabled()); // printing asks for the print right only
        // The find button is hidden in this form whatever the rights are.
        QVERIFY(form.button_find()->isHidden());
        // Even the key stroke is ignored without the add right, so the query stays in browse mode.
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(form.Query()->state(), TQnQuery::Browse);
    }

    void picker()
    {
        type("001", "G001", "文书档案", 1);
        type("001001", "001", "永久", 1);
        TSelectArchivesTypeForm picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Makes the root current. The root is not an archive type and cannot be chosen.
        picker.QnTreeView()->setCurrentItem(picker.QnTreeView()->root());
        picker.Button_ok()->click();
        QCOMPARE(m_sink->last(), QStringLiteral("必须选择一个档案类别节点"));
        // A refused choice leaves the picker open with nothing accepted.
        QVERIFY(picker.isVisible());
        QVERIFY(!picker.Accepted());
        // A double click on the root is refused the same way.
        m_sink->clear();
        TQnTreeView* tree = picker.QnTreeView();
        doubleClick(tree, tree->root());
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("必须选择一个档案类别节点")});
        QVERIFY(picker.isVisible());
        tree->root()->setExpanded(true);
        QTreeWidgetItem* docs = tree->root()->child(0);
        docs->setExpanded(true);
        // Selects 001001, the second-level type under 001.
        tree->setCurrentItem(docs->child(0));
        grab(&picker, "select-archive-type");
        // F3 accepts the current type and hides the picker.
        QTest::keyClick(&picker, Qt::Key_F3);
        QVERIFY(picker.Accepted());
        QCOMPARE(picker.selectedKey(), QStringLiteral("001001"));
        QCOMPARE(picker.selectedName(), QStringLiteral("永久"));
        QVERIFY(!picker.isVisible());
        // Shown again it keeps the last selection; 关闭 accepts nothing.
        picker.show();
        // Showing the picker again does not reset the tree, so the earlier choice is still
        // current.
        QCOMPARE(picker.QnTreeView()->currentItem(), docs->child(0));
        picker.Button_Close()->click();
        QVERIFY(!picker.Accepted());
        // A double click on a type chooses it.
        picker.show();
        // A double click both selects a type and accepts it, closing the picker in one step.
        doubleClick(tree, docs);
        QVERIFY(picker.Accepted());
        QCOMPARE(picker.selectedKey(), QStringLiteral("001"));
        QVERIFY(!picker.isVisible());
    }

    void openedFromTheMainMenu()
    {
        MainForm main;
        // Keeps the main window from running its first-show behaviour, so the menu entry is
        // triggered from a known state.
        main.setFirstShowingEnabled(false);
        main.show();
        QAction* entry = main.entry(QStringLiteral("action_ArchiveType"));
        QVERIFY(entry->isEnabled());
        entry->trigger();
        // Asks the main area for the window of this name and checks it is the archive-type form.
        QWidget* form = main.QnMain()->openWindow(QStringLiteral("ArchiveTypeForm"));
        QVERIFY(qobject_cast<TArchiveTypeForm*>(form));
        QVERIFY(form->isVisible());
        // Triggering the entry again reuses the open window, so the count stays at one.
        entry->trigger(); // brought forward, not opened twice
        QCOMPARE(main.QnMain()->openWindowCount(), 1);
        form->close();
        // The closed window is removed only once the event loop has run, so the count is polled
        // until it reaches zero.
        QTRY_COMPARE(main.QnMain()->openWindowCount(), 0);
        // Without the browse right it does not open.
        TestEnv::exec("UPDATE SYS_RIGHT_TABLE SET BROWSE_RIGHT = '否'");
        entry->trigger();
        QCOMPARE(main.QnMain()->openWindowCount(), 0);
        QCOMPARE(m_sink->last(), QStringLiteral("您没有在程序\"档案类别资料录入编辑\"中的权限"));
    }
};

// Creates the application, runs every private slot in order with init and cleanup around each one,
// and returns the failure count.
QTEST_MAIN(TestArchiveTypeForm)
#include "tst_archivetypeform.moc"
