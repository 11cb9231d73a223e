/*
 * Drives the lending query window end to end against a seeded test database. Each test first
 * queues answers for the modal windows the window opens (find dialog, sort chooser, state picker,
 * progress window, report chooser), then shows or triggers the window and reads the shown query's
 * LEND_ID column and the condition caption. init fixes the clock at 2009-03-25 09:30 and seeds a
 * three-node type tree, three archives and four lendings, so every expected list traces back to
 * those rows. answer must be called before the action that opens the first modal, because each
 * answer is registered only for the next modal to appear. Messages go to a recording sink, and the
 * tests check its texts and queued answers.
 */
#include "ChooserTestSupport.h"
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/SelectArchivesDetailForm.h"
#include "gui/archive/ShowArchivesForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/forms/QnMain.h"
#include "gui/lending/QueryArchiveLendForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/QnTreeView.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/DeliveredTemplates.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>

using Modal = std::function<void(QWidget*)>;

// The lendings of all archives as a user finds them: from the main menu and from the overdue reminder at
// start-up, by the lending state, within a branch of the type tree, in each of the four orders; a search
// stopped from the progress window leaves the list and its condition as they were.
class TestQueryArchiveLendForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects the texts of the messages the window shows and supplies the answers queued with
    // queueAnswer. It is recreated in init, so texts() holds only the current test's messages.
    std::unique_ptr<RecordingSink> m_sink;

    // Answers modals in list order by chaining. Only the first answer is registered with
    // onNextModal, and the rest are registered from inside it after it returns. A modal that the
    // first answer opens itself, such as the state picker opened from the find dialog, is
    // therefore left for an answer queued within that answer. E.g. answer({allData(), order(2)})
    // clicks the find dialog's all-data button, then picks the second sort option on the window
    // that follows.
    static void answer(QList<Modal> actions)
    {
        // An empty list registers nothing, which ends the chain.
        if (actions.isEmpty())
            return;
        const Modal first = actions.takeFirst();
        // The next answer waits until this one is done: a window this one opens is its own business.
        ComponentTest::onNextModal([first, actions](QWidget* w) {
            first(w);
            answer(actions);
        });
    }
    // Answers the find dialog by asking for all data; if any other window turns up, the check
    // fails and names its class.
    static Modal allData()
    {
        return [](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->AllDataButton()->click();
        };
    }
    // The sort chooser: option n (from 1), or closed for 0.
    static Modal order(int n)
    {
        return [n](QWidget* w) {
            auto* s = qobject_cast<TSelectItemForm*>(w);
            QVERIFY2(s, qPrintable(w->metaObject()->className()));
            // Besides the class, the title must match, so an answer meant for the sort chooser
            // fails on any other TSelectItemForm.
            QCOMPARE(s->windowTitle(), QStringLiteral("排序选择窗口"));
            if (n == 0) {
                s->reject();
                return;
            }
            // Options count from 1 here and the radio group from 0, so order(2) selects index 1.
            s->RadioGroup()->setItemIndex(n - 1);
            s->okButton()->click();
        };
    }
    // The find dialog with one condition on the lending state.
    static Modal stateIs(const QString& state)
    {
        return [state](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->ComboBox1()->setCurrentIndex(f->ComboBox1()->findText(QStringLiteral("状态")));
            // setCurrentIndex does not emit activated, which Qt reserves for user choices, so the
            // signal is emitted by hand to let the dialog react to the chosen field.
            emit f->ComboBox1()->activated(f->ComboBox1()->currentIndex());
            // Queued before clickButton so that it is the next-modal answer for the window that
            // button opens; there the state is chosen in its ComboBox1 and confirmed with
            // button_ok.
            answer({[state](QWidget* m) {
                auto* combo = m->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
                combo->setCurrentIndex(combo->findText(state));
                m->findChild<QPushButton*>(QStringLiteral("button_ok"))->click();
            }});
            f->DateEdit()->clickButton();
            f->DownButton()->click();
            f->SureButton()->click();
        };
    }
    static void archive(const char* key, const char* type, const char* number, const char* name)
    {
        // Inserts one archive row. The name goes through fromUtf8 because the fixture names hold
        // non-Latin text, while key, type and number are read as Latin-1.
        TestEnv::exec(
            QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                           "ARCHIVE_ID, ARCHIVE_NAME) VALUES ('%1', '%2', '%3', '%4')")
                .arg(QLatin1String(key), QLatin1String(type), QLatin1String(number), QString::fromUtf8(name)));
    }
    static void lending(const char* archiveKey, const char* id, const char* lent, const char* limit, const char* back)
    {
        // An empty date becomes an unquoted SQL NULL and anything else a quoted literal. E.g.
        // lending("A1","L4","2009-03-10","","") stores neither a return limit nor a return date,
        // so L4 is out with no deadline.
        auto date = [](const char* d) {
            return *d ? QStringLiteral("'%1'").arg(QLatin1String(d)) : QStringLiteral("NULL");
        };
        // The borrower name is the same for every lending row; only the ids and dates vary.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE (ARCHIVE_RECORD_ID, LEND_ID, LEND_DATE, "
                                     "LEND_NAME, RETURN_LIMIT_DATE, RETURN_DATE) VALUES ('%1', '%2', %3, '李四', %4, "
                                     "%5)")
                          .arg(QLatin1String(archiveKey), QLatin1String(id), date(lent), date(limit), date(back)));
    }
    // Reads the LEND_ID of every row of the query the window shows, in the query's own order, so
    // one comparison checks both which lendings are listed and how they are ordered.
    static QStringList listed(TQueryArchiveLendForm& form)
    {
        TQnQuery* q = form.shownQuery();
        // finishCount runs before recordCount is read, the same order used for the archive
        // browser's query below, so the loop bound is taken after counting ends.
        q->finishCount();
        QStringList out;
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->valueAt(r, QStringLiteral("LEND_ID")).toString();
        return out;
    }
    // Shows the window and waits until its query is open. The queued modal answers run during this
    // wait, so by the time it returns the find and order choices have been applied. QTRY_VERIFY
    // polls up to Qt Test's default timeout.
    static void show(TQueryArchiveLendForm& form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.shownQuery()->isOpen());
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // Fixing the clock at 2009-03-25 keeps the lending states stable: L1's limit of 03-20 has
        // passed, L2's limit is that very day, L3 is returned and L4 has no limit.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("001");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = true;
        ctx.LoginDate = QStringLiteral("2009-03-25");
        ctx.DetailName = QStringLiteral("档案明细资料");
        // Grants the user the same rights on programs 1 to 7, with VERIFY_RIGHT the only one
        // refused; printTheList later withdraws the print right of program 4.
        for (int program = 1; program <= 7; ++program)
            TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                         "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                         "CURRENCY_RIGHT) VALUES ('001', 1, %1, '是', '是', '是', '是', '是', '否', "
                                         "'是')")
                              .arg(program));
        // Type tree: 001 and 002 hang under G001, and 001001 hangs under 001. The branch test
        // relies on 001 covering both A3 (type 001) and A1 (type 001001).
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1), ('001001', '001', '会议', 1), "
                                     "('002', 'G001', '科技档案', 2)"));
        // Archive numbers run A1, A2, A3 while the names sort A1, A3, A2, which is what makes the
        // third and fourth sort orders differ.
        archive("A1", "001001", "2009000001", "a计划");
        archive("A2", "002", "2009000002", "c图纸");
        archive("A3", "001", "2009000003", "b合同");
        lending("A1", "L1", "2009-03-01", "2009-03-20", ""); // overdue
        lending("A2", "L2", "2009-02-01", "2009-03-25", ""); // due today: coloured, not reminded
        // L3 came back before its limit, so it is the only lending listed as returned.
        lending("A3", "L3", "2009-01-10", "2009-01-20", "2009-01-15");
        lending("A1", "L4", "2009-03-10", "", "");
    }
    // Released in the reverse order of init, so each test starts from a fresh database, sink and
    // clock.
    void cleanup()
    {
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // The menu entry opens the window: every lending, in the order chosen.
    void fromTheMainMenu()
    {
        MainForm main;
        // First-showing work (the start-up reminders) is turned off so that only the menu entry
        // opens windows; remindersAtStartUp runs it explicitly.
        main.setFirstShowingEnabled(false);
        main.refreshEntries();
        QAction* entry = main.entry(QStringLiteral("action_LendQuery"));
        QVERIFY(entry->isEnabled());
        // Queued before trigger, because the entry opens the find dialog and then the sort chooser
        // before the window shows its list.
        answer({allData(), order(2)});
        entry->trigger();
        auto* form =
            qobject_cast<TQueryArchiveLendForm*>(main.QnMain()->openWindow(QStringLiteral("QueryArchiveLendForm")));
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_VERIFY(form->shownQuery()->isOpen());
        QCOMPARE(form->windowTitle(), QStringLiteral("档案借阅记录查询管理窗口"));
        // Option 2 orders by day lent: L3 (01-10), L2 (02-01), L1 (03-01), L4 (03-10).
        QCOMPARE(listed(*form), (QStringList{"L3", "L2", "L1", "L4"}));
        QCOMPARE(form->Qn3DLabel1()->text(), QStringLiteral("查找条件："));
        // The button caption is the DetailName set in init.
        QCOMPARE(form->SpeedButton2()->text(), QStringLiteral("档案明细资料"));
        ComponentTest::shoot(form, QStringLiteral("queryarchivelendform"));
        form->close();
    }

    // Each of the four orders of the sort chooser; closing it leaves the database's order.
    void sortOrders_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number") << 1 << QStringList{"L1", "L2", "L3", "L4"};
        QTest::newRow("day lent") << 2 << QStringList{"L3", "L2", "L1", "L4"};
        // L1 and L4 both belong to A1, whose number 2009000001 is the lowest, so they come first,
        // followed by A2's L2 and A3's L3.
        QTest::newRow("archive number") << 3 << QStringList{"L1", "L4", "L2", "L3"};
        // By archive name A1 (a…) leads, then A3 (b…), then A2 (c…), so L3 comes before L2.
        QTest::newRow("archive name") << 4 << QStringList{"L1", "L4", "L3", "L2"};
    }
    void sortOrders()
    {
        QFETCH(int, option);
        QFETCH(QStringList, expected);
        TQueryArchiveLendForm form;
        // The form is a stack object here, so deletion on close is switched off.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({allData(), order(option)});
        show(form);
        QCOMPARE(listed(form), expected);
        // The clause the form keeps is the chosen entry of the public orderClauses list, with
        // option 1 at index 0.
        QCOMPARE(form.orderClause(), TQueryArchiveLendForm::orderClauses().at(option - 1));
    }

    // The state filter of the find dialog, again from the find command (and the order asked again).
    void byState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("expected");
        // L3 is the only lending with a return date, and the others form the unreturned list.
        QTest::newRow("returned") << "已归还" << QStringList{"L3"};
        QTest::newRow("out") << "未归还" << QStringList{"L1", "L2", "L4"};
    }
    void byState()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, expected);
        TQueryArchiveLendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({allData(), order(1)});
        show(form);
        // The first search lists all four lendings, so the later list shows that the state
        // condition narrowed it.
        QCOMPARE(listed(form).size(), 4);
        // The find command asks again for both the condition and the order.
        answer({stateIs(state), order(1)});
        form.button_find()->click();
        QCOMPARE(listed(form), expected);
        QCOMPARE(form.Qn3DLabel1()->text(), QStringLiteral("查找条件： 状态 等于 ") + state);
    }

    // The tree restricts the list to a branch; the root lists all; no node lists nothing.
    void withinABranch()
    {
        TQueryArchiveLendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({allData(), order(1)});
        show(form);
        TQnTreeView* tree = form.QnTreeView();
        QTreeWidgetItem* root = tree->root();
        // Each branch is expanded, as a user would do, before its child nodes are looked up.
        root->setExpanded(true);
        // value(0) is null when no node has the key, which the following QVERIFY catches.
        QTreeWidgetItem* records = tree->nodesWithKey(QStringLiteral("001")).value(0);
        QVERIFY(records);
        tree->setCurrentItem(records);
        // Branch 001 covers A3 directly and A1 through 001001, so L1, L3 and L4 are listed, in
        // lending number order.
        QCOMPARE(listed(form), (QStringList{"L1", "L3", "L4"}));
        records->setExpanded(true);
        QTreeWidgetItem* meetings = tree->nodesWithKey(QStringLiteral("001001")).value(0);
        QVERIFY(meetings);
        tree->setCurrentItem(meetings);
        // Only A1 has type 001001, so just its two lendings remain.
        QCOMPARE(listed(form), (QStringList{"L1", "L4"}));
        tree->setCurrentItem(root);
        QCOMPARE(listed(form).size(), 4);
        tree->setCurrentItem(nullptr);
        // With no current node the form may either close its query or leave it open with no rows;
        // both are accepted.
        QVERIFY(!form.shownQuery()->isOpen() || listed(form).isEmpty());
    }

    // The overdue reminder at start-up opens the window on the lendings out past their limit (not those due
    // today), captioned with the working date; the date reminder opens the archive browser on its archives.
    void remindersAtStartUp()
    {
        // The settings read at start-up: automatic backup off, the overdue reminder on, and a date
        // reminder on DATE_FIELD1 with 10 days.
        WriteSetting(QStringLiteral("不自动数据备份"), QStringLiteral("是"));
        WriteSetting(QStringLiteral("过期未还提醒"), QStringLiteral("是"));
        WriteSetting(QStringLiteral("提醒字段"), QStringLiteral("DATE_FIELD1"));
        WriteSetting(QStringLiteral("提醒天数"), QStringLiteral("10"));
        TestEnv::exec(QStringLiteral("UPDATE QN_ARCHIVE_MASTER_TABLE SET DATE_FIELD1 = '2009-03-15' WHERE "
                                     "ARCHIVE_RECORD_ID = 'A2'"));
        TestEnv::exec(QStringLiteral("UPDATE QN_ARCHIVE_MASTER_TABLE SET DATE_FIELD1 = '2009-03-16' WHERE "
                                     "ARCHIVE_RECORD_ID = 'A3'"));
        // The archive fields and reminder settings are loaded after the settings and dates are
        // written, so the reminders see them.
        QVERIFY(ArchiveFields::ensureDefaults());
        loadReminderSettings();
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.refreshEntries();
        // Two yes answers, one for each reminder question, in the order the questions come.
        m_sink->queueAnswer(true);
        m_sink->queueAnswer(true);
        // The browser asks for its order, the lending query too.
        answer({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, order(1)});
        // The browser opens first and its order chooser is rejected; then the lending window's
        // order chooser gets option 1.
        main.runFirstShowing();
        // The overdue question counts one lending, L1: L2's limit is today, L3 was returned and L4
        // has no limit.
        QCOMPARE(m_sink->texts(),
                 (QStringList{"有 1 个档案的档案日期到了设定的提醒日\n是否去看看这些档案",
                              "今天日期：2009年03月25日\n有 1 个借阅档案过借阅期限未归还,是否显示这些借阅档案资料"}));
        auto* browser = qobject_cast<TArchiveForm*>(main.QnMain()->openWindow(QStringLiteral("ArchiveForm")));
        QVERIFY(browser);
        QTRY_VERIFY(browser->Query()->isOpen());
        browser->Query()->finishCount();
        QCOMPARE(browser->Query()->recordCount(), 1);
        QCOMPARE(browser->Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A2"));
        QCOMPARE(browser->Qn3DLabel1()->text(), QStringLiteral("查找条件：(档案日期 - 2009年03月25日) 小于等于 10"));
        auto* form =
            qobject_cast<TQueryArchiveLendForm*>(main.QnMain()->openWindow(QStringLiteral("QueryArchiveLendForm")));
        QVERIFY(form);
        QTRY_VERIFY(form->shownQuery()->isOpen());
        // L3's limit has also passed, but it was returned, so it is left out.
        QCOMPARE(listed(*form), QStringList{"L1"});
        QCOMPARE(form->Qn3DLabel1()->text(), QStringLiteral("查找条件：归还期限 小于 2009年03月25日"));
        ComponentTest::shoot(form, QStringLiteral("queryarchivelendform-overdue"));
        form->close();
        browser->close();
    }

    // The buttons under the list: the archive sheet and the detail items of the row's archive; nothing to
    // show on an empty list.
    void sheetAndDetails()
    {
        TQueryArchiveLendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // The find dialog is rejected, so the window opens with its no-data condition and an empty
        // list.
        answer({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, order(1)});
        show(form);
        QCOMPARE(form.Qn3DLabel1()->text(), QStringLiteral("查找条件：不显示资料"));
        QVERIFY(listed(form).isEmpty());
        // On an empty list both buttons give a message instead of opening a window, one message
        // each, in click order.
        form.SpeedButton1()->click();
        form.SpeedButton2()->click();
        QCOMPARE(m_sink->texts(),
                 (QStringList{"没有档案借阅记录,不能显示档案资料", "没有档案资料,不能有档案明细记录"}));
        answer({allData(), order(1)});
        form.button_find()->click();
        // Order 1 puts L1 first, so the current row belongs to A1.
        QCOMPARE(listed(form).first(), QStringLiteral("L1"));
        bool sheet = false, details = false;
        // The flags are captured by reference and checked after both clicks, which proves each
        // window was really reached and answered.
        answer({[&](QWidget* w) {
            auto* s = qobject_cast<TShowArchivesForm*>(w);
            QVERIFY2(s, qPrintable(w->metaObject()->className()));
            sheet = true;
            // While the sheet is open, the button that opened it is disabled; it is enabled again
            // once the sheet closes.
            QVERIFY(!form.SpeedButton1()->isEnabled());
            QCOMPARE(s->QyMaster()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A1"));
            s->close();
        }});
        form.SpeedButton1()->click();
        answer({[&](QWidget* w) {
            auto* d = qobject_cast<TSelectArchivesDetailForm*>(w);
            QVERIFY2(d, qPrintable(w->metaObject()->className()));
            details = true;
            // The details window opens read-only on the current row's archive.
            QVERIFY(d->isReadOnly());
            QCOMPARE(d->archiveKey(), QStringLiteral("A1"));
            d->reject();
        }});
        form.SpeedButton2()->click();
        QVERIFY(sheet);
        QVERIFY(details);
        QVERIFY(form.SpeedButton1()->isEnabled());
    }

    // 停止 in the progress window interrupts a long search: the list, its condition and caption stay.
    void stoppedSearchKeepsTheList()
    {
        // Enough lendings that a search nothing matches takes many steps of the engine.
        TestEnv::exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) INSERT INTO "
            "QN_ARCHIVE_LEND_TABLE (ARCHIVE_RECORD_ID, LEND_ID, LEND_DATE, LEND_NAME, RETURN_DATE) SELECT 'A2', "
            "'X' || i, '2008-01-01', '王五' || i, '2008-02-01' FROM n"));
        // The 40000 added lendings all belong to A2 and have a return date, so none of them
        // appears among the unreturned ones.
        TQueryArchiveLendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.setStopCheck(0, 0);
        answer({stateIs(QStringLiteral("未归还")), order(1)});
        // The first search runs before the stopper is installed, so it completes and lists the
        // three unreturned lendings.
        show(form);
        QCOMPARE(listed(form), (QStringList{"L1", "L2", "L4"}));
        // The condition and caption are saved here to show that the stopped search changes
        // neither.
        const QString condition = form.findCondition();
        const QString caption = form.Qn3DLabel1()->text();

        // The progress window's 停止 is pressed as soon as it shows.
        struct StopOnShow : QObject
        {
            // Counts the progress windows shown, which must be exactly one for the single search.
            int shown = 0;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    if (auto* t = qobject_cast<TThreadForm*>(o)) {
                        ++shown;
                        // The click is queued rather than made inside the Show event, so it runs
                        // from the event loop once the progress window is up and the search is
                        // under way.
                        QMetaObject::invokeMethod(t->stopButton(), "click", Qt::QueuedConnection);
                    }
                // Returning false lets every event, the Show included, go on to its receiver.
                return false;
            }
        } stopper;
        // Installed on the application so that it sees the progress window the search creates; it
        // is removed right after, so later windows are not stopped.
        qApp->installEventFilter(&stopper);
        answer({[](QWidget* w) {
                    auto* f = qobject_cast<TQnFindForm*>(w);
                    QVERIFY2(f, qPrintable(w->metaObject()->className()));
                    // The first row of ListBox1 is selected and cleared before the remark
                    // condition is built, so the new search rests on the remark text.
                    f->ListBox1()->setCurrentRow(0);
                    f->ClearButton()->click();
                    f->ComboBox1()->setCurrentIndex(f->ComboBox1()->findText(QStringLiteral("备注")));
                    emit f->ComboBox1()->activated(f->ComboBox1()->currentIndex());
                    f->ComboBox2()->setCurrentIndex(f->ComboBox2()->findText(QStringLiteral("相似")));
                    f->TextEdit()->setText(QStringLiteral("没有这样的备注"));
                    f->DownButton()->click();
                    f->SureButton()->click();
                },
                order(2)});
        form.button_find()->click();
        qApp->removeEventFilter(&stopper);
        QCOMPARE(stopper.shown, 1);
        // lastRunStopped tells a stopped run apart from one that found nothing, and no message is
        // shown for the stop.
        QVERIFY(form.lastRunStopped());
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        QCOMPARE(listed(form), (QStringList{"L1", "L2", "L4"}));
        QCOMPARE(form.findCondition(), condition);
        QCOMPARE(form.Qn3DLabel1()->text(), caption);
        // The order chosen for the stopped run (option 2) is not kept; the clause is still option
        // 1's.
        QCOMPARE(form.orderClause(), TQueryArchiveLendForm::orderClauses().at(0));

        // Not stopped, the same search runs to its (empty) end.
        form.setStopCheck(60000, 0);
        // SureButton alone reruns the remark search, because the dialog still holds the condition
        // entered last time, as the final findCondition check shows.
        answer({[](QWidget* w) {
                    auto* f = qobject_cast<TQnFindForm*>(w);
                    f->SureButton()->click();
                },
                order(2)});
        form.button_find()->click();
        QVERIFY(!form.lastRunStopped());
        QVERIFY(listed(form).isEmpty());
        QVERIFY(form.findCondition().contains(QStringLiteral("没有这样的备注")));
    }

    // 打印 opens the chooser on the lending query's reports with the list as found: the delivered
    // 档案借阅资料查询报表 prints exactly the listed lendings and the export holds the same rows. Without the
    // print right 打印 stays off.
    void printTheList_data()
    {
        QTest::addColumn<bool>("printRight");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("listedIds");
        QTest::addColumn<QStringList>("notListed");
        QTest::newRow("out") << true << "未归还" << QStringList{"L1", "L2", "L4"} << QStringList{"L3"};
        QTest::newRow("returned") << true << "已归还" << QStringList{"L3"} << QStringList{"L1", "L2", "L4"};
        QTest::newRow("no print right") << false << "未归还" << QStringList{} << QStringList{};
    }
    void printTheList()
    {
        QFETCH(bool, printRight);
        QFETCH(QString, state);
        QFETCH(QStringList, listedIds);
        QFETCH(QStringList, notListed);
        // Registers the delivered report templates so the chooser can offer the lending query
        // report.
        QVERIFY(DeliveredTemplates::registerAll());
        // Lending numbers that no other text on the page contains.
        TestEnv::exec(QStringLiteral("UPDATE QN_ARCHIVE_LEND_TABLE SET LEND_ID = 'LX' || LEND_ID || 'Q'"));
        // Program 4's print right is withdrawn only in the last row, where only the disabled print
        // button is checked.
        if (!printRight)
            TestEnv::exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET PRINT_RIGHT = '否' WHERE PROGRAM_ID = 4"));
        TQueryArchiveLendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({stateIs(state), order(1)});
        show(form);
        QCOMPARE(form.button_print()->isEnabled(), printRight);
        if (!printRight)
            return;
        // The current row is moved to the last record to check that printing leaves it there.
        form.shownQuery()->setCurrentRow(form.shownQuery()->recordCount() - 1);
        ChooserTest::Session session(QStringLiteral("档案借阅资料查询报表"),
                                     QStringLiteral("queryarchivelendform-print"));
        // F11 starts printing; the session collects what the chooser opened, exported and printed.
        QTest::keyClick(&form, Qt::Key_F11);
        const ChooserTest::Outcome outcome = session.collect();
        QVERIFY(outcome.opened);
        QCOMPARE(outcome.group, QStringLiteral("QueryArchiveLendForm"));
        QCOMPARE(outcome.request.newKind, 1);
        QVERIFY(outcome.request.masterBinding.isEmpty());
        QCOMPARE(outcome.titles, QStringList{"档案借阅资料查询报表"});
        // The list stays where it was.
        QCOMPARE(form.shownQuery()->currentRow(), form.shownQuery()->recordCount() - 1);
        // The export reports its path in the only message shown.
        QCOMPARE(m_sink->texts(),
                 QStringList{QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(outcome.exportPath)});
        // For the "out" row this is 4: one heading line plus L1, L2 and L4.
        QCOMPARE(outcome.sheet.size(), 1 + listedIds.size()); // the column headings, then the rows
        const QString sheet = outcome.sheet.join(QLatin1Char('\n'));
        // Ids are looked up in their renamed form, e.g. L1 as LXL1Q, so a match can only be that
        // lending's row.
        for (const QString& id : listedIds)
            QVERIFY2(sheet.contains(QStringLiteral("LX") + id + QLatin1Char('Q')), qPrintable(sheet));
        for (const QString& id : notListed)
            QVERIFY2(!sheet.contains(QStringLiteral("LX") + id + QLatin1Char('Q')), qPrintable(sheet));
        // An empty printed text is taken to mean pdftotext is missing, and the checks on the
        // printed page are skipped.
        if (outcome.printed.isEmpty())
            QSKIP("pdftotext is not there");
        QVERIFY2(outcome.printed.contains(QStringLiteral("档案借阅资料查询报表")), qPrintable(outcome.printed));
        for (const QString& id : listedIds)
            QVERIFY2(outcome.printed.contains(QStringLiteral("LX") + id + QLatin1Char('Q')),
                     qPrintable(outcome.printed));
        for (const QString& id : notListed)
            QVERIFY2(!outcome.printed.contains(QStringLiteral("LX") + id + QLatin1Char('Q')),
                     qPrintable(outcome.printed));
    }
};

QTEST_MAIN(TestQueryArchiveLendForm)
#include "tst_queryarchivelendform.moc"
