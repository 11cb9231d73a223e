/*
 * Qt Test suite that drives the staging-archive browser and its dialogs end to end, against a
 * fresh test database for every test. Each test seeds types, permanent archives and staged rows
 * through the static helpers, then opens a form and answers every modal dialog in advance through
 * answer(). answer() chains handlers through ComponentTest::onNextModal, so the nth modal opened
 * gets the nth handler. Texts shown to the user are captured by the RecordingSink in m_sink, and
 * its queued answers reply to confirmation questions. Outcomes are checked through the form's
 * query and through direct COUNT queries on the tables.
 */
#include "ChooserTestSupport.h"
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/archive/SelectExcelFieldForm.h"
#include "gui/archive/SelectExcelIntoForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/MessageForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/import/EditIntoArchivesForm.h"
#include "gui/import/IntoArchiveForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnTreeView.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/import/ImportMapping.h"
#include "core/query/QnQuery.h"
#include "core/report/TemplateStore.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Modal = std::function<void(QWidget*)>;

// The staging browser and its dialogs driven as a user drives them: reached from the main menu, a workbook
// imported through the mapping, staged archives verified one by one, from the staging editor and in a
// batch, refusals listed in the message window, moved and deleted.
class TestIntoArchiveForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Created in init and reset in cleanup before the environment goes; tests read what was shown
    // through texts() and last() and queue yes/no replies with queueAnswer().
    std::unique_ptr<RecordingSink> m_sink;

    // Inserts one node of the type tree, whose keys grow by three characters per level.
    static void type(const QString& key, const QString& name)
    {
        // A three-character key hangs under G001, and a longer key under its key minus the last
        // three characters. For example, "001002" gets parent "001" and ORDER_ID 2, taken from its
        // last three characters "002".
        const QString parent = key.size() == 3 ? QStringLiteral("G001") : key.left(key.size() - 3);
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, "
                                     "ARCHIVE_TYPE_NAME, ORDER_ID) VALUES (%1, %2, %3, %4)")
                          .arg(Sql::quote(key), Sql::quote(parent), Sql::quote(name))
                          .arg(key.right(3).toInt()));
    }
    // Puts a row into the permanent archive table with a fixed name, so that staged rows carrying
    // the same number collide with it on verification.
    static void archive(const QString& key, const QString& typeKey, const QString& number)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME) VALUES (%1, %2, %3, '已有')")
                          .arg(Sql::quote(key), Sql::quote(typeKey), Sql::quote(number)));
    }
    // Stages one row with a fixed creator and creation date; these rows are what the browser lists
    // and what verification, move and delete act on.
    static void staged(const QString& key, const QString& typeKey, const QString& number, const QString& name)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME, CREATE_NAME, CREATE_DATE) VALUES (%1, %2, %3, %4, "
                                     "'李四', '2009-03-01')")
                          .arg(Sql::quote(key), Sql::quote(typeKey), Sql::quote(number), Sql::quote(name)));
    }
    // The where clause is appended unquoted, so callers pass literal SQL; the default 1=1 counts
    // every row of the table.
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
            .toInt();
    }
    // An empty list registers nothing, so a later modal gets no answer from here. For example,
    // {allData(), option(2)} answers the first modal with allData and the second with option(2).
    static void answer(QList<Modal> actions)
    {
        if (actions.isEmpty())
            return;
        const Modal first = actions.takeFirst();
        ComponentTest::onNextModal([first, actions](QWidget* w) {
            // The rest of the list is registered before this handler runs, so a modal opened from
            // inside first(w) already finds its answer waiting.
            answer(actions);
            first(w);
        });
    }
    // Answers the search dialog that opens with the browser by choosing all data, which lets the
    // query open unfiltered.
    static Modal allData()
    {
        return [](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            // A failed QVERIFY2 returns only from this lambda; it fails the test and names the
            // class of the dialog that opened instead.
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->AllDataButton()->click();
        };
    }
    // n is one-based and becomes radio index n - 1. The meaning depends on the dialog: before F8,
    // option(1) leads to batch verification in verifyMany and option(2) to deletion in
    // batchDelete.
    static Modal option(int n)
    {
        return [n](QWidget* w) {
            auto* f = qobject_cast<TSelectItemForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->RadioGroup()->setItemIndex(n - 1);
            f->okButton()->click();
        };
    }
    // The whole tree is expanded so that nodesWithKey can reach nodes at any depth; the first
    // match is taken, and the test fails if the key is absent.
    static Modal pickType(const QString& key)
    {
        return [key](QWidget* w) {
            auto* f = qobject_cast<TSelectArchivesTypeForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->QnTreeView()->expandAll();
            const auto nodes = f->QnTreeView()->nodesWithKey(key);
            QVERIFY(!nodes.isEmpty());
            f->QnTreeView()->setCurrentItem(nodes.first());
            f->Button_ok()->click();
        };
    }
    // Making a node current is what changes the listed rows; callers then wait on listed() with
    // QTRY_ because the list follows asynchronously.
    static void select(TIntoArchiveForm& form, const QString& key)
    {
        form.QnTreeView()->expandAll();
        const auto nodes = form.QnTreeView()->nodesWithKey(key);
        QVERIFY2(!nodes.isEmpty(), qPrintable(key));
        form.QnTreeView()->setCurrentItem(nodes.first());
    }
    // Opens a browser that lives on the caller's stack, answering the search dialog and waiting
    // until its query is open before taking a screenshot.
    static void show(TIntoArchiveForm& form)
    {
        answer({allData()});
        // The form is a stack object, so deleting it on close would destroy it a second time when
        // the test function returns.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.Query()->isOpen());
        ComponentTest::shoot(&form, QStringLiteral("intoarchiveform"));
    }
    // Collects ARCHIVE_RECORD_ID in the query's row order; finishCount is called before
    // recordCount is read.
    static QStringList listed(TIntoArchiveForm& form)
    {
        form.Query()->finishCount();
        QStringList out;
        for (int r = 0; r < form.Query()->recordCount(); ++r)
            out << form.Query()->valueAt(r, QStringLiteral("ARCHIVE_RECORD_ID")).toString();
        return out;
    }
    // The mapping dialog: pairs chosen from its drop-downs, then 确定.
    static Modal mapping(const QList<QPair<QString, QString>>& pairs, const QString& shot = {})
    {
        // Each pair picks a heading in ComboBox1 and a field in ComboBox2 by their visible text,
        // then clicks Add. findText gives -1 for a missing text, which leaves that combo with no
        // selection. A screenshot is taken only when shot is non-empty.
        return [pairs, shot](QWidget* w) {
            auto* f = qobject_cast<TSelectExcelFieldForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            for (const auto& p : pairs) {
                f->ComboBox1()->setCurrentIndex(f->ComboBox1()->findText(p.first));
                f->ComboBox2()->setCurrentIndex(f->ComboBox2()->findText(p.second));
                f->Button_Add()->click();
            }
            if (!shot.isEmpty())
                ComponentTest::shoot(f, shot);
            f->okButton()->click();
        };
    }

private slots:
    // Runs once for the whole suite, before any test's init.
    void initTestCase() { Startup::setUpApplication(*qApp); }
    // Builds the same starting state for every test: fixed clock, key generator reset, new
    // database, an admin user "001", one rights row, the default archive fields and a four-node
    // type tree.
    void init()
    {
        // The fixed time matches LoginDate below, so dates written during a test are predictable.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        KeyGenerator::reset();
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("001");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = true;
        ctx.LoginDate = QStringLiteral("2009-03-25");
        ctx.NumberingScheme = 0;
        // Every right is '是' except VERIFY_RIGHT; printTheStagedRows later sets PRINT_RIGHT of
        // this same row to '否'.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                     "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                     "CURRENCY_RIGHT) VALUES ('001', 1, 5, '是', '是', '是', '是', '是', '否', '是')"));
        // The defaults must exist before the UPDATE below, which only changes their rows.
        QVERIFY(ArchiveFields::ensureDefaults());
        // Only the number offered for sorting: no sort chooser.
        TestEnv::exec(QStringLiteral("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ORDER_TYPE = '否' WHERE FIELD_NAME <> "
                                     "'ARCHIVE_ID'"));
        // Tree: 001 and 002 under G001, with 001001 and 001002 under 001.
        type(QStringLiteral("001"), QStringLiteral("文书档案"));
        type(QStringLiteral("001001"), QStringLiteral("永久"));
        type(QStringLiteral("001002"), QStringLiteral("长期"));
        type(QStringLiteral("002"), QStringLiteral("会计档案"));
    }
    // Message windows are top-level and would otherwise outlive the test. The sink goes before the
    // environment, and the clock is released last.
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MessageForm*>(w))
                w->close();
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // The main menu's entry opens the staging browser.
    void reachedFromMainWindow()
    {
        // B1 sits under 001001, yet selecting its parent 001 lists it, so a parent node shows the
        // rows of its whole subtree.
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("待审档案"));
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.refreshEntries();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QAction* entry = main.entry(QStringLiteral("action_Import"));
        QVERIFY(entry->isEnabled());
        // Registered before the trigger, because the search dialog opens inside trigger() while
        // the browser is being shown.
        answer({allData()});
        entry->trigger();
        // The browser is created by the main window and keeps delete-on-close, so after close()
        // the QPointer turns null, which the last line waits for.
        QPointer<TIntoArchiveForm> form = main.findChild<TIntoArchiveForm*>();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("EXCEL资料导入管理窗口"));
        select(*form, QStringLiteral("001"));
        QTRY_COMPARE(listed(*form), QStringList{QStringLiteral("B1")});
        QVERIFY(form->button_check()->isEnabled());
        QCOMPARE(form->button_add()->text(), QStringLiteral("导入F5"));
        ComponentTest::shoot(form, QStringLiteral("intoarchiveform"));
        form->close();
        QTRY_VERIFY(!form);
    }

    // The list sorts by the column chosen, names in the order users expect.
    void sortedByName()
    {
        // Making ARCHIVE_NAME sortable as well as ARCHIVE_ID gives two sort fields, so a sort
        // chooser now opens after the search dialog.
        TestEnv::exec(QStringLiteral("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ORDER_TYPE = '是' WHERE FIELD_NAME = "
                                     "'ARCHIVE_NAME'"));
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("中"));
        staged(QStringLiteral("B2"), QStringLiteral("001001"), QStringLiteral("S-2"), QStringLiteral("阿"));
        // In pinyin, 阿 (a), 白 (bai) and 中 (zhong) give the expected B2, B3, B1, which differs from
        // both key order and number order.
        staged(QStringLiteral("B3"), QStringLiteral("001001"), QStringLiteral("S-3"), QStringLiteral("白"));
        TIntoArchiveForm form;
        // The first modal is the search dialog and the second the sort chooser, answered with its
        // second entry.
        answer({allData(), option(2)});
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        select(form, QStringLiteral("001001"));
        QTRY_COMPARE(listed(form), (QStringList{"B2", "B3", "B1"}));
    }

    // 导入F5 on a type: the workbook's rows go into staging under it through the mapping; the rows staged
    // before under the same first-level type go, others stay; the cell that did not fit is reported.
    void importWorkbook()
    {
        // B0 shares first-level type 001 with the target 001001, so the import removes it; B9 sits
        // under 002 and must stay.
        staged(QStringLiteral("B0"), QStringLiteral("001002"), QStringLiteral("OLD"), QStringLiteral("旧的"));
        staged(QStringLiteral("B9"), QStringLiteral("002"), QStringLiteral("KEEP"), QStringLiteral("别的类别"));
        TIntoArchiveForm form;
        show(form);
        select(form, QStringLiteral("001001"));
        // Queued yes replies to the confirmation asked before the import starts.
        m_sink->queueAnswer(true); // 是否开始导入
        bool shown = false;
        // Two modals in order: the import dialog, then the mapping dialog that its Start button
        // opens.
        answer({[&](QWidget* w) {
                    auto* d = qobject_cast<TSelectExcelIntoForm*>(w);
                    QVERIFY2(d, qPrintable(w->metaObject()->className()));
                    QCOMPARE(d->windowTitle(), QStringLiteral("档案资料从Excel文件导入临时中转库窗口"));
                    QCOMPARE(d->Edit_Type()->text(), TypePath(QStringLiteral("001001")));
                    ComponentTest::shoot(d, QStringLiteral("selectexcelintoform-empty"));
                    QVERIFY(d->openFile(testData(QStringLiteral("import/archives.xlsx"))));
                    // The grid shows six rows for this workbook; five end up staged under 001001,
                    // and the report names a date cell on row 5.
                    QCOMPARE(d->DBGrid1()->model()->rowCount(), 6);
                    ComponentTest::shoot(d, QStringLiteral("selectexcelintoform"));
                    shown = true;
                    d->Button_Start()->click();
                },
                mapping({{QStringLiteral("档案编号"), QStringLiteral("档案编号")},
                         {QStringLiteral("档案名称"), QStringLiteral("档案名称")},
                         {QStringLiteral("档案日期"), QStringLiteral("档案日期")},
                         {QStringLiteral("档案备注"), QStringLiteral("档案备注")}},
                        QStringLiteral("selectexcelfieldform"))});
        // The whole modal chain runs inside this key press, so when it returns, shown tells
        // whether the import dialog's handler ran.
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(shown);
        QVERIFY2(m_sink->texts().contains(QStringLiteral("档案资料导入完成")), qPrintable(m_sink->texts().join('|')));
        // The first text names the first-level type 文书档案, although 001001 was the node selected.
        QVERIFY(m_sink->texts().first().startsWith(QStringLiteral("档案类别: 文书档案\n\r导入新的EXCEL文件")));
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID = '001001'")), 5);
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID = 'B0'")), 0);
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID = 'B9'")), 1);
        QCOMPARE(listed(form).size(), 5);
        // Scans top-level widgets for a visible message window; if several are visible, the last
        // one found is kept.
        MessageForm* report = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MessageForm*>(w); m && m->isVisible())
                report = m;
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), QStringLiteral("信息显示窗口"));
        QVERIFY2(report->lines().join(QString()).contains(QStringLiteral("第 5 行 \"档案日期\" 列")),
                 qPrintable(report->lines().join('\n')));
        ComponentTest::shoot(report, QStringLiteral("messageform-import"));
        // The mapping is stored: reading it back for the four target fields finds four entries,
        // which a later import can reuse.
        const auto stored = ImportMapping::read(ImportMapping::ArchiveTable,
                                                {QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME"),
                                                 QStringLiteral("DATE_FIELD1"), QStringLiteral("TEXT_NOTE")});
        QVERIFY(stored);
        QCOMPARE(stored->size(), 4);
        ComponentTest::shoot(&form, QStringLiteral("intoarchiveform-imported"));
    }

    // The dialog's refusals before anything is imported; closing the mapping ends the dialog unimported.
    void importRefusals_data()
    {
        // An empty message means no refusal is expected; in that row the mapping dialog is
        // rejected instead.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << ""
                                 << "必须选择要导入档案资料的Excel文件";
        QTest::newRow("not a workbook") << "import/make-fixtures.sh"
                                        << "该文件打开过程发生错误,数据不能导入";
        QTest::newRow("mapping closed") << "import/archives.xlsx"
                                        << "";
    }
    void importRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        staged(QStringLiteral("B0"), QStringLiteral("001002"), QStringLiteral("OLD"), QStringLiteral("旧的"));
        // The import dialog is driven on its own, without the browser, with its type set directly.
        TSelectExcelIntoForm d(TSelectExcelIntoForm::Kind::Archive);
        d.setType(QStringLiteral("001001"), QStringLiteral("永久"));
        d.show();
        // An empty file leaves the dialog without a workbook, which is the first refusal.
        if (!file.isEmpty())
            d.openFile(testData(file));
        if (message.isEmpty())
            answer({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
        d.Button_Start()->click();
        // A rejected mapping closes the import dialog silently, while a refusal keeps it open with
        // its message.
        if (message.isEmpty()) {
            QVERIFY(!d.isVisible());
            QVERIFY(m_sink->texts().isEmpty());
        } else {
            QVERIFY2(m_sink->texts().join('|').contains(message), qPrintable(m_sink->texts().join('|')));
            QVERIFY(d.isVisible());
        }
        // In every row, B0 is still the only staged row, so the removal of earlier rows never
        // starts before these checks pass.
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE")), 1);
    }

    // The mapping dialog refuses a heading or a field twice and an empty mapping.
    void mappingRefusals_data()
    {
        // Flat list read two at a time as a heading and its field.
        QTest::addColumn<QStringList>("pairs"); // heading, field, heading, field...
        QTest::addColumn<QString>("message");
        QTest::newRow("heading twice") << QStringList{"档案编号", "档案编号", "档案编号", "档案名称"}
                                       << "已有此项EXCEL导入字段";
        QTest::newRow("field twice") << QStringList{"档案编号", "档案编号", "档案名称", "档案编号"}
                                     << "已有此项档案导入字段";
        QTest::newRow("nothing") << QStringList{} << "没有设置要导入的字段";
    }
    void mappingRefusals()
    {
        QFETCH(QStringList, pairs);
        QFETCH(QString, message);
        // Two headings, and two fields given as name and caption; the combos are matched by the
        // visible texts.
        TSelectExcelFieldForm f(TSelectExcelFieldForm::Kind::Archive);
        f.setUp({QStringLiteral("档案编号"), QStringLiteral("档案名称")},
                {{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号")},
                 {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称")}});
        f.show();
        // The loop stops at the last complete pair, so an odd trailing entry would be ignored.
        for (int i = 0; i + 1 < pairs.size(); i += 2) {
            f.ComboBox1()->setCurrentIndex(f.ComboBox1()->findText(pairs[i]));
            f.ComboBox2()->setCurrentIndex(f.ComboBox2()->findText(pairs[i + 1]));
            f.Button_Add()->click();
        }
        // With no pairs, OK is pressed on an empty mapping to draw its refusal.
        if (pairs.isEmpty())
            f.okButton()->click();
        QCOMPARE(m_sink->last(), message);
        // Only the first pair is added before the duplicate is refused: qMin(1, 4) gives one line,
        // and qMin(1, 0) gives none for the empty row.
        QCOMPARE(f.ListBox1()->count(), qMin(1, int(pairs.size())));
        // The two lists stay parallel: choosing a line in one chooses it in the other.
        if (f.ListBox1()->count() > 0) {
            f.ListBox2()->setCurrentRow(0);
            QCOMPARE(f.ListBox1()->currentRow(), 0);
        }
    }

    // 审核 moves the current row; a refused row stays with the check's message and the failure.
    void verifyOne_data()
    {
        // existing is the number given to permanent archive A1 under 002; "S-1" collides with B1
        // even though the types differ.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("archives");
        QTest::newRow("accepted") << "OTHER" << QStringList{} << 2;
        // On a collision, the duplicate message is followed by the save failure, and A1 stays the
        // only archive.
        QTest::newRow("number taken") << "S-1" << QStringList{"档案编号重复", "数据保存过程发生错误"} << 1;
    }
    void verifyOne()
    {
        QFETCH(QString, existing);
        QFETCH(QStringList, messages);
        QFETCH(int, archives);
        archive(QStringLiteral("A1"), QStringLiteral("002"), existing);
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("待审档案"));
        staged(QStringLiteral("B2"), QStringLiteral("001001"), QStringLiteral("S-2"), QStringLiteral("第二份"));
        TIntoArchiveForm form;
        show(form);
        select(form, QStringLiteral("001001"));
        QTRY_COMPARE(listed(form).size(), 2);
        // Row 0 is B1, as the name read back from the permanent table confirms when the row is
        // accepted.
        form.Query()->setCurrentRow(0);
        form.button_check()->click();
        QCOMPARE(m_sink->texts(), messages);
        QCOMPARE(count(QStringLiteral("QN_ARCHIVE_MASTER_TABLE")), archives);
        // 3 - archives gives one listed row left when B1 is accepted and both rows when it is
        // refused.
        QCOMPARE(listed(form).size(), 3 - archives);
        if (archives == 2)
            QCOMPARE(TestEnv::value(QStringLiteral("SELECT ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE WHERE "
                                                   "ARCHIVE_RECORD_ID = 'B1'")),
                     QStringLiteral("待审档案"));
    }

    // 批处理 / 批量导入审核 goes over the list once; the refusals go to the message window, one line each,
    // and the closing box names each cause once.
    void verifyMany()
    {
        // S-2 and S-4 are taken, so of the five rows staged under 001001, three move and two stay;
        // B9 under 002 lies outside the selected subtree.
        archive(QStringLiteral("A1"), QStringLiteral("002"), QStringLiteral("S-2"));
        archive(QStringLiteral("A2"), QStringLiteral("002"), QStringLiteral("S-4"));
        for (int i = 1; i <= 5; ++i)
            staged(QStringLiteral("B%1").arg(i), QStringLiteral("001001"), QStringLiteral("S-%1").arg(i),
                   QStringLiteral("第%1份").arg(i));
        staged(QStringLiteral("B9"), QStringLiteral("002"), QStringLiteral("S-9"), QStringLiteral("别的类别"));
        TIntoArchiveForm form;
        // A batch chunk of 2 is smaller than the five listed rows, so the batch run has to cross
        // chunk boundaries.
        form.setBatchChunk(2);
        show(form);
        select(form, QStringLiteral("001"));
        QTRY_COMPARE(listed(form).size(), 5);
        // F8 opens the batch chooser; its first entry starts verification.
        answer({option(1)});
        QTest::keyClick(&form, Qt::Key_F8);
        QCOMPARE(m_sink->last(), QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复"));
        // Two existing archives plus the three accepted rows make five.
        QCOMPARE(count(QStringLiteral("QN_ARCHIVE_MASTER_TABLE")), 5);
        QCOMPARE(listed(form).size(), 2);
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID = 'B9'")), 1);
        QVERIFY(form.messageWindow());
        const QStringList lines = form.messageWindow()->lines();
        // The two refusals fill four lines; the first line holds the number, the name and the
        // cause.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), QStringLiteral("档案编号:S-2  档案名称:第2份\r\n档案编号重复"));
        ComponentTest::shoot(form.messageWindow(), QStringLiteral("messageform-verify"));
    }

    // 批量删除 asks with the count and removes the listed rows only, even with a quote in the search.
    void batchDelete()
    {
        // The apostrophe in the name checks that deleting the listed rows is not broken by a
        // quote.
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("O'Brien"));
        staged(QStringLiteral("B2"), QStringLiteral("001002"), QStringLiteral("S-2"), QStringLiteral("第二份"));
        staged(QStringLiteral("B9"), QStringLiteral("002"), QStringLiteral("S-9"), QStringLiteral("别的类别"));
        TIntoArchiveForm form;
        show(form);
        select(form, QStringLiteral("001"));
        QTRY_COMPARE(listed(form).size(), 2);
        // Queued yes replies to the question that states the count; option(2) picks deletion in
        // the F8 chooser.
        m_sink->queueAnswer(true);
        answer({option(2)});
        QTest::keyClick(&form, Qt::Key_F8);
        QCOMPARE(m_sink->texts(), (QStringList{QStringLiteral("将删除临时中转库中列表里的 2 条档案记录,是否删除"),
                                               QStringLiteral("数据删除完成")}));
        // Only B9, outside the selected subtree, remains.
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE")), 1);
        QVERIFY(listed(form).isEmpty());
    }

    // 移动 puts the current row under the chosen type.
    void move()
    {
        // A single staged row, so the SELECT below can only return its type.
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("待审"));
        TIntoArchiveForm form;
        show(form);
        select(form, QStringLiteral("001"));
        QTRY_COMPARE(listed(form).size(), 1);
        answer({pickType(QStringLiteral("001002"))});
        // F9 opens the type picker, answered with 001002.
        QTest::keyClick(&form, Qt::Key_F9);
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM QN_TARCHIVE_MASTER_TABLE")),
                 QStringLiteral("001002"));
    }

    // The staging editor: a double click shows the row, 审核[F3] verifies it and shows the next one; while
    // the row is being edited 审核 is off.
    void stagingEditor()
    {
        // B1 and B2 sit under different children of 001, so after B1 is verified, the editor's
        // type path shows where the next row came from.
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("待审档案"));
        staged(QStringLiteral("B2"), QStringLiteral("001002"), QStringLiteral("S-2"), QStringLiteral("第二份"));
        TIntoArchiveForm form;
        show(form);
        select(form, QStringLiteral("001"));
        QTRY_COMPARE(listed(form).size(), 2);
        // The editor opens on this current row, B1.
        form.Query()->setCurrentRow(0);
        bool ran = false;
        answer({[&](QWidget* w) {
            auto* e = qobject_cast<TEditIntoArchivesForm*>(w);
            QVERIFY2(e, qPrintable(w->metaObject()->className()));
            QCOMPARE(e->EditSet()->state(), TQnQuery::Browse);
            QCOMPARE(e->button_Ok()->text(), QStringLiteral("审核[F3]"));
            QVERIFY(!e->Button_Copy()->isVisible());
            QVERIFY(e->button_Ok()->isEnabled());
            ComponentTest::shoot(e, QStringLiteral("editintoarchivesform"));
            // After F3 the editor holds one record, the next row B2, with 001002's path.
            QTest::keyClick(e, Qt::Key_F3);
            QCOMPARE(e->EditSet()->recordCount(), 1);
            QCOMPARE(e->typePathLabel()->text(), TypePath(QStringLiteral("001002")));
            // Entering edit must turn verification off; the edit is then cancelled so nothing is
            // saved before close.
            e->button_edit()->click();
            QVERIFY(e->EditSet()->isEditing());
            QVERIFY(!e->button_Ok()->isEnabled());
            e->EditSet()->CancelRecord();
            ran = true;
            e->close();
        }});
        // Emitting the grid's signal stands for the double click; the editor is modal, so the
        // handler has run before emit returns.
        emit form.DBGrid1()->rowDoubleClicked(0);
        QVERIFY(ran);
        QCOMPARE(count(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID = 'B1'")), 1);
        QCOMPARE(listed(form), QStringList{QStringLiteral("B2")});
    }

    // 打印 opens the chooser on the staging browser's own reports, kept in its template table and bound to
    // the staged rows: a list template prints exactly the rows of the chosen type, and the export holds the
    // same rows. Without the print right 打印 stays off; without a type node it says so.
    void printTheStagedRows_data()
    {
        // Three ways in: with the print right, without it, and with no type node selected.
        QTest::addColumn<QString>("how");
        QTest::newRow("print right") << "right";
        QTest::newRow("no print right") << "no right";
        QTest::newRow("no node") << "no node";
    }
    void printTheStagedRows()
    {
        QFETCH(QString, how);
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("S-1"), QStringLiteral("待审甲档案"));
        staged(QStringLiteral("B2"), QStringLiteral("001002"), QStringLiteral("S-2"), QStringLiteral("待审乙档案"));
        staged(QStringLiteral("B3"), QStringLiteral("002"), QStringLiteral("S-3"), QStringLiteral("会计丙档案"));
        // Revokes printing only through the rights row added in init.
        if (how == QLatin1String("no right"))
            TestEnv::exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET PRINT_RIGHT = '否' WHERE PROGRAM_ID = 5"));
        // A list template of the staging browser, kept in its template table.
        QByteArray stream;
        QString error;
        TemplatePlace folder;
        folder.folder = AppContext::instance().DatabaseDir;
        // The template stream is read from the database folder by its id, then stored in the
        // staging browser's own template table under group IntoArchiveForm with the title that the
        // chooser is expected to list.
        QVERIFY2(TemplateStore::readStream(folder, QStringLiteral("200700000007"), &stream, &error), qPrintable(error));
        TemplatePlace table;
        table.table = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
        QString id;
        QVERIFY2(TemplateStore::addTemplate(table,
                                            {QStringLiteral("IntoArchiveForm"), QString(),
                                             QStringLiteral("临时档案清单"), QStringLiteral("M")},
                                            stream, &id, &error),
                 qPrintable(error));

        TIntoArchiveForm form;
        show(form);
        QVERIFY(form.button_print()->isVisible());
        // With no current node, F11 must refuse with a message. The timer rejects a print chooser
        // if one still opens, so the test cannot hang on it.
        if (how == QLatin1String("no node")) {
            form.QnTreeView()->setCurrentItem(nullptr);
            QTimer::singleShot(300, [] {
                if (auto* c = qobject_cast<TSelectPrintTableForm*>(QApplication::activeModalWidget()))
                    c->reject();
            });
            QTest::keyClick(&form, Qt::Key_F11);
            QCOMPARE(m_sink->texts(), QStringList{"必须选择一个档案类别节点"});
            return;
        }
        select(form, QStringLiteral("001"));
        QTRY_COMPARE(listed(form), (QStringList{"B1", "B2"}));
        // The button is visible in both cases; only the right decides whether it is enabled.
        QCOMPARE(form.button_print()->isEnabled(), how == QLatin1String("right"));
        if (how != QLatin1String("right"))
            return;
        // The session is set up before F11, so it can pick the template by its title and collect
        // the chooser's outcome under the given name.
        ChooserTest::Session session(QStringLiteral("临时档案清单"), QStringLiteral("intoarchiveform-print"));
        QTest::keyClick(&form, Qt::Key_F11);
        const ChooserTest::Outcome outcome = session.collect();
        QVERIFY(outcome.opened);
        QCOMPARE(outcome.group, QStringLiteral("IntoArchiveForm"));
        QCOMPARE(outcome.request.place.table, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"));
        QCOMPARE(outcome.request.masterBinding, QStringLiteral("M,IntoArchiveForm.Query"));
        QCOMPARE(outcome.titles, QStringList{"临时档案清单"});
        QCOMPARE(m_sink->texts(),
                 QStringList{QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(outcome.exportPath)});
        // The export holds the rows of 001's subtree and their type names, and not the row under
        // 002.
        const QString sheet = outcome.sheet.join(QLatin1Char('\n'));
        for (const char* text : {"待审甲档案", "待审乙档案", "永久", "长期"})
            QVERIFY2(sheet.contains(QString::fromUtf8(text)), qPrintable(sheet));
        QVERIFY2(!sheet.contains(QStringLiteral("会计丙档案")), qPrintable(sheet));
        // printed stays empty when pdftotext cannot be run, so only the printed-text checks are
        // skipped.
        if (outcome.printed.isEmpty())
            QSKIP("pdftotext is not there");
        for (const char* text : {"档案资料", "待审甲档案", "待审乙档案", "S-1", "S-2"})
            QVERIFY2(outcome.printed.contains(QString::fromUtf8(text)), qPrintable(outcome.printed));
        QVERIFY2(!outcome.printed.contains(QStringLiteral("会计丙档案")), qPrintable(outcome.printed));
    }
};

// QTEST_MAIN creates the application and runs each slot with init and cleanup around it; the moc
// include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestIntoArchiveForm)
#include "tst_intoarchiveform.moc"
