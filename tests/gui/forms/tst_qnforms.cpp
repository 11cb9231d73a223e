/*
 * Drives the data-entry window bases the way a user does, by function keys, typing, clicks and
 * closing, against a test database. LendForm builds a TQnDForm on QN_ARCHIVE_LEND_TABLE with
 * labelled data controls and a grid, gives its query field definitions and insert data, and opens
 * it in the constructor. The tests check how the query's state (browse, insert, edit) switches
 * buttons, colours, read-only flags and focus, how rights rows and window tags restrict controls,
 * and how the pop-up list, the pop-up editor, the page control and the menu lock react.
 * RecordingSink takes the messages and queued answers that would otherwise be dialogs.
 */
#include "TestSupport.h"

#include "gui/data/QnDBComboBox.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDBLookup.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/data/QnPageControl.h"
#include "gui/forms/QnAppPopForm.h"
#include "gui/forms/QnBasePopEditShowForm.h"
#include "gui/forms/QnDForm.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/WindowTag.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QGridLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// A data-entry window of the kind every screen is: a TQnDForm on the lending table with a few fields and
// a grid.
class LendForm : public TQnDForm
{
public:
    // All controls are parented to Panel1() and bound to DS(); the query gets its table,
    // statement, field definitions, insert data and active control before OpenQuery, which comes
    // last.
    explicit LendForm(const QString& compose = {}, const QString& program = {}) : TQnDForm(nullptr)
    {
        setObjectName(QStringLiteral("LendForm"));
        setWindowTitle(QStringLiteral("借阅测试窗口"));
        setComposeName(compose);
        setProgramName(program);
        auto* grid = new QGridLayout(Panel1());
        id = field<TQnDBEdit>("EditLendId", "借阅编号", "LEND_ID", grid, 0);
        name = field<TQnDBEdit>("EditLendName", "借阅人员", "LEND_NAME", grid, 1);
        date = field<TQnDBComboEdit>("EditLendDate", "借阅日期", "LEND_DATE", grid, 2);
        date->setEditType(etDate);
        note = field<TQnDBEdit>("EditNote", "备注", "NOTE", grid, 3);
        setQnTag(note, WindowTag::DisplayOnly); // display only
        list = new TQnNDBGrid(Panel1());
        list->setObjectName(QStringLiteral("DBGrid1"));
        list->setDataSource(DS());
        grid->addWidget(list, 4, 0, 1, 2);

        Query()->setTableName(QStringLiteral("QN_ARCHIVE_LEND_TABLE"));
        Query()->setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_LEND_TABLE ORDER BY LEND_ID"));
        TFieldsDataArray fields;
        // Each tuple is column, caption and kind code; only LEND_ID is required, which is why an
        // empty save in addSaveCancelDelete fails with the 借阅编号 message.
        for (const auto& [n, c, k] : {std::tuple{"LEND_ID", "借阅编号", "C"},
                                      {"LEND_NAME", "借阅人员", "C"},
                                      {"LEND_DATE", "借阅日期", "D"},
                                      {"NOTE", "备注", "C"}}) {
            TFieldsData f;
            f.fieldName = QString::fromLatin1(n);
            f.caption = QString::fromUtf8(c);
            f.valueKind = fieldKindFromCode(QString::fromLatin1(k));
            f.required = f.fieldName == QLatin1String("LEND_ID");
            fields << f;
        }
        Query()->SetFieldsData(fields);
        // The insert data pairs ARCHIVE_RECORD_ID with A1, the same key the tests' direct INSERT
        // statements use.
        TInsertData key;
        key.fieldName = QStringLiteral("ARCHIVE_RECORD_ID");
        key.value = QStringLiteral("A1");
        Query()->SetInsertData({key});
        // The active control is named by object name, so it must match EditLendId given to the id
        // field; addSaveCancelDelete checks that this field gets the focus when an insert starts.
        Query()->setActiveControl(QStringLiteral("EditLendId"));
        Query()->OpenQuery();
    }
    // Control must offer setDataSource and setDataField; the label becomes its buddy and the
    // caption its accessible name, and both go into the given row of the grid, label in column 0.
    template <typename Control>
    Control* field(const char* objectName, const char* caption, const char* column, QGridLayout* grid, int row)
    {
        auto* label = new QLabel(QString::fromUtf8(caption), Panel1());
        auto* c = new Control(Panel1());
        c->setObjectName(QString::fromLatin1(objectName));
        c->setDataSource(DS());
        c->setDataField(QString::fromLatin1(column));
        label->setBuddy(c);
        c->setAccessibleName(QString::fromUtf8(caption));
        grid->addWidget(label, row, 0);
        grid->addWidget(c, row, 1);
        return c;
    }
    TQnDBEdit* id;
    TQnDBEdit* name;
    TQnDBComboEdit* date;
    TQnDBEdit* note;
    TQnNDBGrid* list;
};

// Delivers the text as a committed input-method event, so Chinese text enters the control through
// the input-method path rather than as key events.
void commit(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

int lendRows()
{
    // Counts rows in the database, not in the form's query, so it shows what a save or delete
    // actually wrote.
    return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE")).toInt();
}

// Adds one rights row for the user with compose and program id 1: add also sets edit and delete,
// browse is always 是, and print defaults to 否.
void grant(const QString& user, const QString& add, const QString& print = QStringLiteral("否"))
{
    TestEnv::exec(
        QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                       "DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES (%1, 1, 1, "
                       "%2, %2, %2, '是', %3, '否', '否')")
            .arg(Sql::quote(user), Sql::quote(add), Sql::quote(print)));
}

bool enabled(QAbstractButton* b)
{
    return b->isEnabled();
}

} // namespace

// The window bases and their state machine, driven as a user drives them: function keys, typing, the
// close button.
class TestQnForms : public QObject
{
    Q_OBJECT

private slots:
    void addSaveCancelDelete()
    {
        TestEnv env;
        RecordingSink sink;
        // Created on the heap and watched by a QPointer because F12 at the end closes the form and
        // it is deleted then, which alive shows.
        auto* form = new LendForm;
        QPointer<LendForm> alive = form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->width(), 758);
        // Without ComposeName: add, edit and delete on; print and confirm off; save and cancel off.
        QVERIFY(enabled(form->button_add()) && enabled(form->button_edit()) && enabled(form->button_delete()));
        QVERIFY(!enabled(form->button_print()));
        QVERIFY(!enabled(form->button_save()) && !enabled(form->button_cancel()));
        QVERIFY(form->button_check()->isHidden());
        // While browsing the data controls are read-only and painted in the data source's browse
        // colour.
        const QColor browse = form->DS()->BrowseColor();
        QCOMPARE(form->name->shownColor(), browse);
        QVERIFY(form->name->isReadOnly());

        // F5 starts an insert: buttons that would leave the record, and the grid, go off; save and
        // cancel come on.
        QTest::keyClick(form, Qt::Key_F5);
        QCOMPARE(form->Query()->state(), TQnQuery::Insert);
        QVERIFY(form->Adding());
        for (QToolButton* b : {form->button_add(), form->button_edit(), form->button_delete(), form->button_find()})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(form->button_save()->isEnabled() && form->button_cancel()->isEnabled());
        QVERIFY(form->button_close()->isEnabled()); // not linked
        QVERIFY(!form->list->isEnabled());
        // The query's ActiveControl has the focus, in the focus colour; the others show the edit colour.
        QTRY_VERIFY(form->id->hasFocus());
        QCOMPARE(form->id->shownColor(), form->DS()->ColorOnFocus());
        QCOMPARE(form->name->shownColor(), form->DS()->EditColor());
        QVERIFY(form->note->isReadOnly()); // tag 2
        // The date's button is enabled only while editing; after the save it is off again.
        QVERIFY(form->date->ButtonEnabled());

        QTest::keyClicks(form->id, "L0001");
        QTest::keyClick(form->id, Qt::Key_Return); // Enter moves on
        QTRY_VERIFY(form->name->hasFocus());
        commit(form->name, QStringLiteral("张三"));
        QTest::keyClick(form->name, Qt::Key_Return);
        QTRY_VERIFY(form->date->hasFocus());
        // The x is not kept: the stored date is 2009-03-05, so the date control does not accept a
        // character that does not fit its date type.
        QTest::keyClicks(form->date, "2009x-03-05");
        QTest::keyClick(form, Qt::Key_F8);
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        QCOMPARE(lendRows(), 1);
        QCOMPARE(TestEnv::value("SELECT LEND_NAME || '/' || LEND_DATE FROM QN_ARCHIVE_LEND_TABLE"),
                 QStringLiteral("张三/2009-03-05"));
        QVERIFY(form->list->isEnabled());
        QVERIFY(form->button_add()->isEnabled() && !form->button_save()->isEnabled());
        QCOMPARE(form->name->shownColor(), browse);
        QVERIFY(!form->date->ButtonEnabled());

        // Cancel drops the new record.
        QTest::keyClick(form, Qt::Key_F5);
        QTest::keyClicks(form->id, "L0002");
        // F9 cancels the insert: the query is back in browse state with its one record, and the
        // table still has one row.
        QTest::keyClick(form, Qt::Key_F9);
        QCOMPARE(form->Query()->state(), TQnQuery::Browse);
        QCOMPARE(form->Query()->recordCount(), 1);
        QCOMPARE(lendRows(), 1);

        // Edit and save.
        QTest::keyClick(form, Qt::Key_F6);
        QCOMPARE(form->Query()->state(), TQnQuery::Edit);
        form->name->setFocus();
        // Selecting all first makes the committed text replace 张三 instead of being added to it.
        form->name->selectAll();
        commit(form->name, QStringLiteral("李四"));
        QTest::keyClick(form, Qt::Key_F8);
        QCOMPARE(TestEnv::value("SELECT LEND_NAME FROM QN_ARCHIVE_LEND_TABLE"), QStringLiteral("李四"));

        // A required field refuses the save and keeps the record in edit.
        QTest::keyClick(form, Qt::Key_F5);
        QTest::keyClick(form, Qt::Key_F8);
        QCOMPARE(sink.last(), QStringLiteral("借阅编号必须有一个值"));
        QCOMPARE(form->Query()->state(), TQnQuery::Insert);
        // The window does not close while a record is being added.
        sink.clear();
        form->close();
        QVERIFY(alive && form->isVisible());
        QCOMPARE(sink.last(), QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        // F9 cancels the empty insert so the delete steps below start from browse state.
        QTest::keyClick(form, Qt::Key_F9);

        // Delete asks; "no" keeps the row.
        sink.queueAnswer(false);
        QTest::keyClick(form, Qt::Key_F7);
        QCOMPARE(lendRows(), 1);
        sink.queueAnswer(true);
        QTest::keyClick(form, Qt::Key_F7);
        QCOMPARE(lendRows(), 0);
        // The question was asked both times, whatever the answer.
        QCOMPARE(sink.texts().count(QStringLiteral("请确认是否删除")), 2);

        QTest::keyClick(form, Qt::Key_F12);
        // With delete-on-close the closed form is destroyed, which QTRY_VERIFY waits for through
        // the QPointer.
        QTRY_VERIFY(!alive);
    }

    void navigationMessages()
    {
        TestEnv env;
        RecordingSink sink;
        LendForm form;
        // The form lives on the stack, so deletion on close is turned off.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        // Empty: edit and delete do nothing, the navigation says so.
        QTest::keyClick(&form, Qt::Key_F6);
        QCOMPARE(form.Query()->state(), TQnQuery::Browse);
        for (QToolButton* b : {form.button_First(), form.button_Prior(), form.button_next(), form.button_Last()}) {
            sink.clear();
            b->click();
            QCOMPARE(sink.last(), QStringLiteral("没有数据记录"));
        }
        // The rows are written straight to the table, so the query is closed and reopened to see
        // them.
        for (int i = 1; i <= 3; ++i)
            TestEnv::exec(
                QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID) VALUES ('L%1', 'A1')")
                    .arg(i));
        form.Query()->CloseQuery();
        form.Query()->OpenQuery();
        sink.clear();
        // The end message comes when a move lands on the last row: from row 1 the first next
        // reaches row 2 without a message, the second reaches row 3 and posts it.
        form.button_next()->click();
        QVERIFY(sink.texts().isEmpty());
        form.button_next()->click();
        QCOMPARE(sink.last(), QStringLiteral("已到最后一个纪录"));
        form.button_First()->click();
        form.button_next()->click();
        sink.clear();
        // First then next leaves row 2 current, so Prior lands on row 1 and posts the first-record
        // message.
        form.button_Prior()->click();
        QCOMPARE(sink.last(), QStringLiteral("已到第一个纪录"));
        // F6 does nothing when the edit button is hidden.
        TQnAppForm::setButtonShown(form.button_edit(), false);
        QTest::keyClick(&form, Qt::Key_F6);
        QCOMPARE(form.Query()->state(), TQnQuery::Browse);
    }

    void rights_data()
    {
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("print");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("printing");
        // The add column sets add, edit and delete alike through grant; print is granted
        // separately.
        QTest::newRow("full rights") << "是"
                                     << "是" << true << true;
        QTest::newRow("browse only") << "否"
                                     << "否" << false << false;
        QTest::newRow("print only") << "否"
                                    << "是" << false << true;
    }
    void rights()
    {
        QFETCH(QString, add);
        QFETCH(QString, print);
        QFETCH(bool, editing);
        QFETCH(bool, printing);
        TestEnv env;
        RecordingSink sink;
        // The grant goes to the current user from AppContext, so the rights row matches the one
        // logged in.
        grant(AppContext::instance().UserId, add, print);
        TestEnv::exec("INSERT INTO QN_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID) VALUES ('L1', 'A1')");
        // With compose and program names given, the rights row decides which buttons may be
        // enabled.
        LendForm form(QStringLiteral("档案管理"), QStringLiteral("档案类别资料录入编辑"));
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QCOMPARE(form.EditRight(), editing);
        // The second round runs after an EditRecord and CancelRecord, so leaving edit state must
        // bring back the same rights-limited buttons.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(form.button_add()->isEnabled(), editing);
            QCOMPARE(form.button_edit()->isEnabled(), editing);
            QCOMPARE(form.button_delete()->isEnabled(), editing);
            QCOMPARE(form.button_print()->isEnabled(), printing);
            QVERIFY(form.button_find()->isEnabled());
            // Rights never enable: the same after the data set went through edit and back.
            form.Query()->EditRecord();
            QVERIFY(!form.button_add()->isEnabled());
            form.Query()->CancelRecord();
        }
        // F5 starts an insert only with the add right; without it the query stays in browse state.
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(form.Query()->state() == TQnQuery::Insert, editing);
        form.Query()->CancelRecord();
        // No message is posted in any row, a refused F5 included.
        QVERIFY(sink.texts().isEmpty());
    }

    void enterAndOnSelect()
    {
        TestEnv env;
        LendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        // Waits for activation, not just exposure, so focus changes and key clicks reach the form.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        QTRY_VERIFY(form.id->hasFocus());
        int selects = 0;
        // The callback gets a bool by reference; setting it true tells the control that Return was
        // handled.
        form.name->setOnSelect([&](bool& value) {
            ++selects;
            value = true; // consumed: the focus stays
        });
        // Down moves to the next field like Return, and Up below moves back.
        QTest::keyClick(form.id, Qt::Key_Down);
        QTRY_VERIFY(form.name->hasFocus());
        QTest::keyClick(form.name, Qt::Key_Return);
        QCOMPARE(selects, 1);
        QVERIFY(form.name->hasFocus());
        QTest::keyClick(form.name, Qt::Key_Up);
        QTRY_VERIFY(form.id->hasFocus());
        // Cancelling leaves insert state before the stack form goes away.
        form.Query()->CancelRecord();
    }

    void mainWindowLock()
    {
        TestEnv env;
        QMainWindow main;
        QMenu* archive = main.menuBar()->addMenu(QStringLiteral("档案管理"));
        QAction* types = archive->addAction(QStringLiteral("档案类别资料录入编辑"));
        QAction* archives = archive->addAction(QStringLiteral("档案资料录入编辑管理"));
        // Actions with these two tags are the ones disabled while any form holds the lock; the
        // untagged types action stays enabled.
        setQnTag(archives, WindowTag::AlwaysEditable);
        QMenu* system = main.menuBar()->addMenu(QStringLiteral("系统管理"));
        QAction* numbering = system->addAction(QStringLiteral("编号方式设置修改"));
        setQnTag(numbering, WindowTag::LockedSetting);
        QPointer<LendForm> first = new LendForm;
        QPointer<LendForm> second = new LendForm;
        for (LendForm* f : {first.data(), second.data()}) {
            f->setLockMenu(main.menuBar());
            f->show();
        }
        // lockCount is static and counts shown forms holding the lock; each of the two forms added
        // one.
        QCOMPARE(TQnBaseForm::lockCount(), 2);
        QVERIFY(!archives->isEnabled() && !numbering->isEnabled());
        QVERIFY(types->isEnabled());
        first->close();
        QTRY_VERIFY(!first);
        // With one form still open the actions stay disabled; they come back only when the count
        // returns to zero.
        QVERIFY(!archives->isEnabled() && !numbering->isEnabled());
        second->close();
        QTRY_VERIFY(!second);
        QCOMPARE(TQnBaseForm::lockCount(), 0);
        QVERIFY(archives->isEnabled() && numbering->isEnabled());
    }

    void masterAndDetailTags()
    {
        TestEnv env;
        QWidget window;
        TQnQuery query(&window);
        query.setTableName(QStringLiteral("QN_ARCHIVE_LEND_TABLE"));
        query.OpenQuery();
        TQnDataSource ds(&window);
        ds.setDataSet(&query);
        auto* plain = new TQnEdit(&window);
        auto* tag2 = new TQnEdit(&window);
        setQnTag(tag2, WindowTag::DisplayOnly);
        auto* tag502 = new TQnEdit(&window);
        setQnTag(tag502, WindowTag::DetailDisplayOnly);
        auto* keep = new TQnEdit(&window);
        setQnTag(keep, WindowTag::AlwaysEditable);
        auto* list = new TQnComboBox(&window);
        // The detail flag is set before the hook and the insert, so this state change applies the
        // detail rules.
        ds.setIS_DETAIL_CHANGE(true);
        ds.HookStateChange();
        query.AppendRecord();
        // Detail mode: controls below 500 are left alone, 502 is a display-only detail field.
        QVERIFY(!tag2->isReadOnly());
        QVERIFY(tag502->isReadOnly());
        QVERIFY(list->isEnabled());
        query.CancelRecord();
        // The hook is not called again: the flag is read at each state change, so the next
        // AppendRecord applies whole-window rules.
        ds.setIS_DETAIL_CHANGE(false);
        query.AppendRecord();
        // Whole-window mode: tag 2 is display-only, 100 untouched, list boxes off while editing.
        QVERIFY(tag2->isReadOnly());
        QVERIFY(!plain->isReadOnly());
        QVERIFY(!keep->isReadOnly());
        QVERIFY(!list->isEnabled());
        // Back in browse state the plain edit is read-only and the list box enabled again.
        query.CancelRecord();
        QVERIFY(plain->isReadOnly());
        QVERIFY(list->isEnabled());
    }

    // Each kind of control under the data source's tag rules: read-only state (and the combo edit's button),
    // or enabled state for list and combo boxes, while browsing and while adding.
    void controlStates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("state");
        // Each state string lists what the test reads below: ro or rw for read-only, then out when
        // a data edit has only click focus and button when a combo edit's button is enabled; the
        // other controls give on or off.
        QTest::newRow("edit browsing") << "edit" << 0 << "whole" << false << "ro";
        QTest::newRow("edit editing") << "edit" << 0 << "whole" << true << "rw";
        QTest::newRow("edit display-only") << "edit" << 2 << "whole" << true << "ro";
        QTest::newRow("edit label-like untouched") << "edit" << 3 << "whole" << false << "rw";
        QTest::newRow("data edit editing") << "dbedit" << 0 << "whole" << true << "rw";
        QTest::newRow("data edit label-like") << "dbedit" << 3 << "whole" << true << "ro out";
        QTest::newRow("data edit out of tab order") << "dbedit" << 4 << "whole" << true << "ro out";
        QTest::newRow("data edit detail 504") << "dbedit" << 504 << "detail" << true << "ro out";
        QTest::newRow("data edit master 502 untouched") << "dbedit" << 502 << "master" << false << "rw";
        QTest::newRow("combo edit browsing") << "combo" << 0 << "whole" << false << "ro";
        QTest::newRow("combo edit editing") << "combo" << 0 << "whole" << true << "rw button";
        QTest::newRow("combo edit display-only") << "combo" << 2 << "whole" << true << "ro";
        QTest::newRow("combo edit pick while browsing") << "combo" << 6 << "whole" << false << "ro button";
        QTest::newRow("combo edit pick while browsing, editing") << "combo" << 6 << "whole" << true << "rw";
        QTest::newRow("combo edit 7 editing") << "combo" << 7 << "whole" << true << "ro";
        QTest::newRow("combo edit master 5 untouched") << "combo" << 5 << "master" << false << "rw button";
        QTest::newRow("data combo edit editing") << "dbcombo" << 0 << "whole" << true << "rw button";
        QTest::newRow("data combo edit detail 507") << "dbcombo" << 507 << "detail" << false << "ro button";
        QTest::newRow("label combo edit editing") << "lcombo" << 0 << "whole" << true << "rw";
        QTest::newRow("label combo edit 7") << "lcombo" << 7 << "whole" << true << "ro";
        QTest::newRow("lookup list browsing") << "lookuplist" << 0 << "whole" << false << "ro";
        QTest::newRow("lookup list editing") << "lookuplist" << 0 << "whole" << true << "rw";
        QTest::newRow("lookup list always usable") << "lookuplist" << 200 << "whole" << false << "rw";
        QTest::newRow("lookup list detail 502") << "lookuplist" << 502 << "detail" << true << "ro";
        QTest::newRow("lookup combo detail 502") << "lookupcombo" << 502 << "detail" << false << "rw";
        QTest::newRow("lookup combo browsing") << "lookupcombo" << 0 << "whole" << false << "ro";
        QTest::newRow("list box editing") << "listbox" << 0 << "whole" << true << "off";
        QTest::newRow("list box always usable") << "listbox" << 2 << "whole" << true << "on";
        QTest::newRow("combo box editing") << "combobox" << 0 << "whole" << true << "off";
        QTest::newRow("data combo box editing") << "dbcombobox" << 0 << "whole" << true << "rw";
        QTest::newRow("data combo box display-only") << "dbcombobox" << 2 << "whole" << true << "ro";
    }

    void controlStates()
    {
        QFETCH(QString, kind);
        QFETCH(int, tag);
        QFETCH(QString, mode);
        QFETCH(bool, editing);
        QFETCH(QString, state);
        TestEnv env;
        QWidget window;
        TQnQuery query(&window);
        query.setTableName(QStringLiteral("QN_ARCHIVE_LEND_TABLE"));
        QVERIFY(query.OpenQuery());
        TQnDataSource ds(&window);
        ds.setDataSet(&query);
        // mode sets one of the two change flags; whole sets neither.
        ds.setIS_MASTER_CHANGE(mode == QLatin1String("master"));
        ds.setIS_DETAIL_CHANGE(mode == QLatin1String("detail"));
        QWidget* w = nullptr;
        if (kind == QLatin1String("edit"))
            w = new TQnEdit(&window);
        else if (kind == QLatin1String("dbedit"))
            w = new TQnDBEdit(&window);
        else if (kind == QLatin1String("combo"))
            w = new TQnComboEdit(&window);
        else if (kind == QLatin1String("dbcombo"))
            w = new TQnDBComboEdit(&window);
        else if (kind == QLatin1String("lcombo"))
            w = new TQnLComboEdit(&window);
        else if (kind == QLatin1String("lookuplist"))
            w = new TQnDBLookupListBox(&window);
        else if (kind == QLatin1String("lookupcombo"))
            w = new TQnDBLookupComboBox(&window);
        else if (kind == QLatin1String("listbox"))
            w = new TQnListBox(&window);
        else if (kind == QLatin1String("combobox"))
            w = new TQnComboBox(&window);
        else if (kind == QLatin1String("dbcombobox"))
            w = new TQnDBComboBox(&window);
        // A kind not listed leaves w null and fails here.
        QVERIFY(w);
        // The raw number from the row is cast, so numbers such as 504 or 507 are used as they
        // stand.
        setQnTag(w, WindowTag(tag));
        // The tag is set before the hook and the insert follows it, so the state change applies
        // the tag rules to the control.
        ds.HookStateChange();
        if (editing)
            QVERIFY(query.AppendRecord());

        QStringList shown;
        auto readOnly = [&](bool on) { shown << (on ? "ro" : "rw"); };
        // The specific casts come before the QLineEdit one, so a control matching several is read
        // through the first match.
        if (auto* e = qobject_cast<TQnDBEdit*>(w)) {
            readOnly(e->ReadOnly());
            // ClickFocus is what the out marker stands for: the control is out of the Tab order.
            if (e->focusPolicy() == Qt::ClickFocus)
                shown << "out";
        } else if (auto* c = qobject_cast<ComboEditBase*>(w)) {
            readOnly(c->ReadOnly());
            if (auto* b = qobject_cast<TQnCustomComboEdit*>(w); b && b->button()->isEnabled())
                shown << "button";
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            readOnly(line->isReadOnly());
        } else if (auto* list = qobject_cast<TQnDBLookupListBox*>(w)) {
            readOnly(list->ReadOnly());
        } else if (auto* lookup = qobject_cast<TQnDBLookupComboBox*>(w)) {
            readOnly(lookup->ReadOnly());
        } else if (auto* b = qobject_cast<TQnDBComboBox*>(w)) {
            readOnly(b->ReadOnly());
        } else {
            // The remaining kinds, list and combo boxes, are judged by isEnabled.
            shown << (w->isEnabled() ? "on" : "off");
        }
        QCOMPARE(shown.join(u' '), state);
    }

    void popListWindow()
    {
        TestEnv env;
        RecordingSink sink;
        TQnAppPopForm pop;
        pop.Query()->setTableName(QStringLiteral("QN_LEND_NAME_TABLE"));
        TFieldsData f;
        f.fieldName = QStringLiteral("LEND_NAME");
        f.caption = QStringLiteral("借阅人员");
        f.required = true;
        pop.Query()->SetFieldsData({f});
        pop.Query()->OpenQuery();
        pop.show();
        // F3 accepts only with a current record; on the empty table it posts a message instead.
        QTest::keyClick(&pop, Qt::Key_F3);
        QCOMPARE(sink.last(), QStringLiteral("必须选择一个记录"));
        QTest::keyClick(&pop, Qt::Key_F5);
        QCOMPARE(pop.Query()->state(), TQnQuery::Insert);
        // While inserting, close and OK are both off and a close request is refused with the
        // save-or-cancel message.
        QVERIFY(!pop.button_close()->isEnabled());
        QVERIFY(!pop.button_Ok()->isEnabled());
        sink.clear();
        pop.close();
        QVERIFY(pop.isVisible());
        QCOMPARE(sink.last(), QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        // The value is set on the query directly, so the window needs no editor control; F8 saves
        // it as the only row.
        pop.Query()->setValue(QStringLiteral("LEND_NAME"), QStringLiteral("王五"));
        QTest::keyClick(&pop, Qt::Key_F8);
        QCOMPARE(TestEnv::value("SELECT LEND_NAME FROM QN_LEND_NAME_TABLE"), QStringLiteral("王五"));
        // With a record present F3 accepts the dialog and hides it.
        QTest::keyClick(&pop, Qt::Key_F3);
        QCOMPARE(pop.result(), int(QDialog::Accepted));
        QVERIFY(!pop.isVisible());
    }

    void popEditor()
    {
        TestEnv env;
        RecordingSink sink;
        TQnQuery list; // the caller's list
        list.setTableName(QStringLiteral("QN_LEND_NAME_TABLE"));
        list.OpenQuery();
        TQnBasePopEditShowForm editor;
        auto* edit = new TQnDBEdit(editor.Panel1());
        edit->setObjectName(QStringLiteral("EditName"));
        edit->setDataSource(editor.DS());
        edit->setDataField(QStringLiteral("LEND_NAME"));
        // The editor works on the caller's query: the insert state and the saved row show up in
        // list itself.
        editor.setEditSet(&list);
        // The edit right is given directly, so add is on while print stays off.
        editor.setEditRight(true);
        editor.show();
        QVERIFY(editor.Button_add()->isEnabled());
        QVERIFY(!editor.Button_Print()->isEnabled());
        // 确定 on an empty list chooses nothing.
        QTest::keyClick(&editor, Qt::Key_F3);
        QCOMPARE(sink.last(), QStringLiteral("必须选择一个记录"));
        QVERIFY(editor.isVisible());
        QTest::keyClick(&editor, Qt::Key_F5);
        QVERIFY(editor.Added());
        QCOMPARE(list.state(), TQnQuery::Insert);
        editor.close();
        QVERIFY(editor.isVisible());
        QCOMPARE(sink.last(), QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        edit->setFocus();
        // Latin text, so plain key clicks suffice; F8 then saves it into the caller's list.
        QTest::keyClicks(edit, "Zhao");
        QTest::keyClick(&editor, Qt::Key_F8);
        QCOMPARE(list.recordCount(), 1);
        QCOMPARE(TestEnv::value("SELECT LEND_NAME FROM QN_LEND_NAME_TABLE"), QStringLiteral("Zhao"));
        // Navigation at the ends.
        sink.clear();
        // With a single row, next lands on the last row and posts the end message.
        editor.button1_next()->click();
        QCOMPARE(sink.last(), QStringLiteral("已到最后一个纪录"));
        QTest::keyClick(&editor, Qt::Key_F12);
        QVERIFY(!editor.isVisible());
        // The caller's list stays open after the editor closed.
        QVERIFY(list.isOpen());
    }

    void pageGuard()
    {
        TestEnv env;
        RecordingSink sink;
        TQnQuery master;
        master.setTableName(QStringLiteral("QN_LEND_NAME_TABLE"));
        master.OpenQuery();
        TQnDataSource ds;
        ds.setDataSet(&master);
        TQnPageControl pages;
        pages.addTab(new QWidget, QStringLiteral("主档"));
        pages.addTab(new QWidget, QStringLiteral("从档"));
        // Page 1 is tied to ds, and setQyMaster names the query whose state decides whether pages
        // may change.
        pages.setDataSource(1, &ds);
        pages.setQyMaster(&master);
        pages.show();
        // PageChanging returns false to refuse: first because the master has no record, then
        // because a record is being appended.
        QVERIFY(!pages.PageChanging(1));
        QCOMPARE(sink.last(), QStringLiteral("没有主档数据记录，不能改变页面"));
        master.AppendRecord();
        QVERIFY(!pages.PageChanging(1));
        QCOMPARE(sink.last(), QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        master.setValue(QStringLiteral("LEND_NAME"), QStringLiteral("x"));
        master.SaveRecord();
        // A saved master record in browse state lets the page change.
        QVERIFY(pages.PageChanging(1));
        // A click on the tab that is refused keeps the page.
        master.AppendRecord();
        // A real click on tab 1 goes through the same guard, so the refused click keeps page 0;
        // after the cancel the master is back in browse with its saved record and the same click
        // succeeds.
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(1).center());
        QCOMPARE(pages.currentIndex(), 0);
        master.CancelRecord();
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(1).center());
        QCOMPARE(pages.currentIndex(), 1);
    }

    void grabWindows()
    {
        // Only saves pictures for a person to look at and checks nothing, so it is skipped unless
        // VUZAZO_GRAB_DIR is set.
        if (!qEnvironmentVariableIsSet("VUZAZO_GRAB_DIR"))
            QSKIP("set VUZAZO_GRAB_DIR to look at the windows");
        TestEnv env;
        TestEnv::exec("INSERT INTO QN_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, NOTE) "
                      "VALUES ('L1', 'A1', '张三', '2009-03-01', '按时归还')");
        LendForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        // The short waits let the window paint before it is grabbed.
        QTest::qWait(50);
        form.grab().save(qEnvironmentVariable("VUZAZO_GRAB_DIR") + "/dform-browse.png");
        // F6 puts the record in edit state, so the second picture shows the editing look.
        QTest::keyClick(&form, Qt::Key_F6);
        QTest::qWait(50);
        form.grab().save(qEnvironmentVariable("VUZAZO_GRAB_DIR") + "/dform-edit.png");
        form.Query()->CancelRecord();
        // The bare tool bar with all fourteen buttons shown.
        TQnAppForm app;
        app.setWindowTitle(QStringLiteral("工具栏"));
        for (QToolButton* b : app.toolButtons())
            TQnAppForm::setButtonShown(b, true);
        app.resize(758, 500);
        app.show();
        QTest::qWait(50);
        app.grab().save(qEnvironmentVariable("VUZAZO_GRAB_DIR") + "/appform-14-buttons.png");
    }
};

QTEST_MAIN(TestQnForms)
#include "tst_qnforms.moc"
