/*
 * Tests the archive detail query window through the main menu, its find modes, the type tree, its
 * buttons, the export and printing. Each test starts from a fresh database built in init: rights
 * for user 001, a three-node type tree, three archives and four detail items with page counts.
 * Before the action that opens dialogs, a test queues one answer per expected modal with answer().
 * It then reads the rows back from the form's shown query. Answers have to be queued first because
 * the mode chooser and the find dialog open while the form is shown or the find button is clicked.
 */
#include "ChooserTestSupport.h"
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "gui/archive/AttachmentListForm.h"
#include "gui/archive/ShowArchivesForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/forms/QnMain.h"
#include "gui/lending/QueryArchiveDetailForm.h"
#include "gui/platform/DesktopServices.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/QnTreeView.h"

#include "core/archive/DetailFields.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/DeliveredTemplates.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>

using Modal = std::function<void(QWidget*)>;

// The detail items of all archives as a user finds them: from the main menu, by a condition on the items or
// on their archives, within a branch of the type tree, with the footers, the archive sheet, the items'
// documents for viewing only, and the export to a workbook.
class TestQueryArchiveDetailForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Created anew in init; tests compare its texts() with the messages the form reports, in the
    // order they came.
    std::unique_ptr<RecordingSink> m_sink;
    // Collects every URL passed to the opener installed in init, so nothing really opens; the
    // export test expects exactly one.
    QList<QUrl> m_opened;

    // Registers a handler only for the next modal; that handler acts on its dialog and then
    // registers the rest, so the entries are used in order, one per modal. The list is taken by
    // value so takeFirst never touches the caller's list, and an empty list registers nothing.
    static void answer(QList<Modal> actions)
    {
        if (actions.isEmpty())
            return;
        const Modal first = actions.takeFirst();
        ComponentTest::onNextModal([first, actions](QWidget* w) {
            first(w);
            answer(actions);
        });
    }
    // The chooser of the two find modes: 1 by the items, 2 by the archives, 0 closed.
    static Modal mode(int n)
    {
        // Fails unless the modal is the selection form titled 操作选择; 0 rejects it, otherwise the
        // radio index is n - 1, so mode(2) picks index 1.
        return [n](QWidget* w) {
            auto* s = qobject_cast<TSelectItemForm*>(w);
            QVERIFY2(s, qPrintable(w->metaObject()->className()));
            QCOMPARE(s->windowTitle(), QStringLiteral("操作选择"));
            if (n == 0) {
                s->reject();
                return;
            }
            s->RadioGroup()->setItemIndex(n - 1);
            s->okButton()->click();
        };
    }
    // Clicks the find dialog's all-data button, which lists every item with no condition.
    static Modal allData()
    {
        return [](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->AllDataButton()->click();
        };
    }
    static Modal closeIt()
    {
        // Rejects whatever modal comes; the static_cast assumes it is a QDialog.
        return [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    }
    // One condition "field 相似 text" in the find dialog.
    static Modal like(const QString& field, const QString& text)
    {
        return [field, text](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            // Removes the dialog's existing conditions one by one, always from the first row, so a
            // condition from an earlier find is not combined with the new one.
            while (f->ListBox1()->count() > 0) {
                f->ListBox1()->setCurrentRow(0);
                f->ClearButton()->click();
            }
            const int i = f->ComboBox1()->findText(field);
            QVERIFY2(i >= 0, qPrintable(field));
            f->ComboBox1()->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which Qt sends only when a user picks an
            // entry, so it is emitted by hand to make the dialog react as if the field had been
            // chosen.
            emit f->ComboBox1()->activated(i);
            f->ComboBox2()->setCurrentIndex(f->ComboBox2()->findText(QStringLiteral("相似")));
            f->TextEdit()->setText(text);
            // The condition is added to the list first and then the dialog is confirmed.
            f->DownButton()->click();
            f->SureButton()->click();
        };
    }
    // Inserts one archive master row; values are spliced into the SQL text, so the test data holds
    // no quotes, and the name is read as UTF-8 because the literals are Chinese.
    static void archive(const char* key, const char* type, const char* number, const char* name)
    {
        TestEnv::exec(
            QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                           "ARCHIVE_ID, ARCHIVE_NAME) VALUES ('%1', '%2', '%3', '%4')")
                .arg(QLatin1String(key), QLatin1String(type), QLatin1String(number), QString::fromUtf8(name)));
    }
    // Inserts one detail item under an archive; pages goes unquoted into the numeric
    // DETAIL_NUMBER_FIELD1 through the second arg call, which fills %5.
    static void item(const char* archiveKey, const char* key, const char* number, const char* name, int pages)
    {
        TestEnv::exec(
            QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                           "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, DETAIL_NUMBER_FIELD1) VALUES ('%1', "
                           "'%2', '%3', '%4', %5)")
                .arg(QLatin1String(archiveKey), QLatin1String(key), QLatin1String(number), QString::fromUtf8(name))
                .arg(pages));
    }
    // Returns DETAIL_RECORD_ID for each row in the query's own order; it is empty when the query
    // is not open, which is how a find cancelled at the start appears.
    static QStringList listed(TQueryArchiveDetailForm& form)
    {
        TQnQuery* q = form.shownQuery();
        if (!q->isOpen())
            return {};
        q->finishCount();
        QStringList out;
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->valueAt(r, QStringLiteral("DETAIL_RECORD_ID")).toString();
        return out;
    }
    // The modals queued beforehand are answered while the form opens, so the open query is awaited
    // with retries after the window is exposed.
    static void show(TQueryArchiveDetailForm& form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.shownQuery()->isOpen());
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    // A fixed clock and a new TestEnv for each test keep runs independent; a failed environment
    // stops the test with its error text.
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        m_opened.clear();
        DesktopServices::setUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("001");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = true;
        ctx.LoginDate = QStringLiteral("2009-03-25");
        ctx.DetailName = QStringLiteral("档案明细资料");
        ctx.TempDir = m_env->path(QStringLiteral("tmp"));
        QDir().mkpath(ctx.TempDir);
        // Grants user 001 every right except VERIFY for programs 1 to 7; printTheList withdraws
        // the print right for program 3 only.
        for (int program = 1; program <= 7; ++program)
            TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                         "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                         "CURRENCY_RIGHT) VALUES ('001', 1, %1, '是', '是', '是', '是', '是', '否', "
                                         "'是')")
                              .arg(program));
        // Tree: 001 and 002 under G001, 001001 under 001. A1 sits in 001001, A2 in 002, A3 in 001;
        // D1 and D2 belong to A1, D3 to A2, D4 to A3, with pages 3 + 1 + 5 + 2 = 11.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1), ('001001', '001', '会议', 1), "
                                     "('002', 'G001', '科技档案', 2)"));
        archive("A1", "001001", "2009000001", "工作计划");
        archive("A2", "002", "2009000002", "设计图纸");
        archive("A3", "001", "2009000003", "年度计划");
        item("A1", "D1", "0001", "会议纪要", 3);
        item("A1", "D2", "0002", "签到表", 1);
        item("A2", "D3", "0001", "总图", 5);
        item("A3", "D4", "0001", "计划纪要", 2);
        QVERIFY(DetailFields::ensureDefaults());
        // Adds the page count as a displayed Float field named 页数 next to the defaults, which are
        // ensured first.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, "
                                     "FIELD_TYPE, FIELD_FIND_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_ORDER) "
                                     "VALUES ('DETAIL_NUMBER_FIELD1', '页数', 'Float', 'T', 0, 8, 3)"));
    }
    void cleanup()
    {
        // The sink is released before the environment it was created after.
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // The menu entry carries the detail name and opens the window on every item, with the footers.
    void fromTheMainMenu()
    {
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.refreshEntries();
        // The entry text is the detail name set in init followed by 查询管理.
        QAction* entry = main.entry(QStringLiteral("action_DetailQuery"));
        QCOMPARE(entry->text(), QStringLiteral("档案明细资料查询管理"));
        QVERIFY(entry->isEnabled());
        // Queued before trigger because the chooser and the find dialog open during it.
        answer({mode(1), allData()});
        entry->trigger();
        auto* form =
            qobject_cast<TQueryArchiveDetailForm*>(main.QnMain()->openWindow(QStringLiteral("QueryArchiveDetailForm")));
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_VERIFY(form->shownQuery()->isOpen());
        QCOMPARE(form->windowTitle(), QStringLiteral("档案明细资料查询窗口"));
        // By the item number: the three first items of their archives, then the second.
        QCOMPARE(listed(*form).last(), QStringLiteral("D2"));
        QStringList all = listed(*form);
        all.sort();
        QCOMPARE(all, (QStringList{"D1", "D2", "D3", "D4"}));
        TQnQuery* q = form->shownQuery();
        // Footers: a label under the number, the row count 4 under the name, and the page sum 11.
        QCOMPARE(q->footerText(QStringLiteral("DETAIL_ARCHIVE_ID")), QStringLiteral("合计"));
        QCOMPARE(q->footerText(QStringLiteral("DETAIL_ARCHIVE_NAME")), QStringLiteral("4"));
        QCOMPARE(q->footerValue(QStringLiteral("DETAIL_NUMBER_FIELD1")).toDouble(), 11.0);
        ComponentTest::shoot(form, QStringLiteral("queryarchivedetailform"));
        form->close();
    }

    // By a condition on the items, or on their archives within a branch of the tree.
    void byCondition_data()
    {
        QTest::addColumn<int>("findMode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("branch"); // empty: the root
        QTest::addColumn<QStringList>("expected");
        // 纪要 matches D1 会议纪要 and D4 计划纪要; branch 001001 holds only A1, leaving D1.
        QTest::newRow("item name") << 1 << "资料名称"
                                   << "纪要"
                                   << "" << QStringList{"D1", "D4"};
        QTest::newRow("item name in a branch") << 1 << "资料名称"
                                               << "纪要"
                                               << "001001" << QStringList{"D1"};
        // 计划 matches archives A1 工作计划 and A3 年度计划, so their items D1, D2 and D4; branch 001 still
        // includes A1 through its child 001001, while 002 holds only A2 and yields nothing.
        QTest::newRow("archive name") << 2 << "档案名称"
                                      << "计划"
                                      << "" << QStringList{"D1", "D2", "D4"};
        QTest::newRow("archive name in a branch") << 2 << "档案名称"
                                                  << "计划"
                                                  << "001" << QStringList{"D1", "D2", "D4"};
        QTest::newRow("archive name, other branch") << 2 << "档案名称"
                                                    << "计划"
                                                    << "002" << QStringList{};
        // A value containing quotes must match no item rather than widen the condition to every
        // row.
        QTest::newRow("quote in the value") << 1 << "资料名称"
                                            << "' OR '1'='1"
                                            << "" << QStringList{};
    }
    void byCondition()
    {
        QFETCH(int, findMode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, branch);
        QFETCH(QStringList, expected);
        TQueryArchiveDetailForm form;
        // The form lives on the stack, so it must not delete itself when closed.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({mode(findMode), like(field, text)});
        show(form);
        // The caption shows the condition as it was entered: field, 相似, text.
        QCOMPARE(form.Qn3DLabel1()->text(), QStringLiteral("查找条件： ") + field + QStringLiteral(" 相似 ") + text);
        if (!branch.isEmpty()) {
            TQnTreeView* tree = form.QnTreeView();
            tree->root()->setExpanded(true);
            // A child key's parent is its first three characters, as 001 for 001001, and it is
            // expanded before the child is looked up.
            if (branch.size() > 3)
                tree->nodesWithKey(branch.left(3)).value(0)->setExpanded(true);
            // value(0) gives null when no node has the key, which the next check reports.
            QTreeWidgetItem* node = tree->nodesWithKey(branch).value(0);
            QVERIFY(node);
            tree->setCurrentItem(node);
        }
        QStringList found = listed(form);
        found.sort(); // items with equal numbers come in any order
        QCOMPARE(found, expected);
    }

    // Closing the chooser or the dialog at the start shows nothing; later, it keeps the list as it was.
    void cancelledFinds()
    {
        TQueryArchiveDetailForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // Picking a mode and then closing the find dialog at the start leaves an empty list and
        // the 不显示资料 caption.
        answer({mode(1), closeIt()});
        show(form);
        QCOMPARE(form.Qn3DLabel1()->text(), QStringLiteral("查找条件：不显示资料"));
        QVERIFY(listed(form).isEmpty());
        // 图纸 matches only A2 设计图纸, so only D3 is listed.
        answer({mode(2), like(QStringLiteral("档案名称"), QStringLiteral("图纸"))});
        form.button_find()->click();
        QCOMPARE(listed(form), QStringList{"D3"});
        const QString caption = form.Qn3DLabel1()->text();
        // Two ways to cancel a later find, closing the chooser or closing the find dialog after a
        // mode; both must keep D3 and the caption.
        for (const QList<Modal>& cancel : {QList<Modal>{mode(0)}, QList<Modal>{mode(1), closeIt()}}) {
            answer(cancel);
            form.button_find()->click();
            QCOMPARE(listed(form), QStringList{"D3"});
            QCOMPARE(form.Qn3DLabel1()->text(), caption);
        }
    }

    // The buttons under the list: the archive sheet, the item's documents and pictures for viewing only;
    // nothing on an empty list. The list goes to a workbook.
    void buttonsAndExport()
    {
        TQueryArchiveDetailForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({mode(1), closeIt()});
        show(form);
        // The second button stays enabled on an empty list; the three clicks only report why
        // nothing can be shown.
        QVERIFY(form.SpeedButton2()->isEnabled());
        form.SpeedButton1()->click();
        form.SpeedButton2()->click();
        form.SpeedButton3()->click();
        QCOMPARE(m_sink->texts(),
                 (QStringList{"没有档案明细资料,不能显示档案资料", "没有档案明细资料,不能有档案明细资料电子文档",
                              "没有档案明细资料,不能有档案明细资料图片资料"}));
        answer({mode(1), allData()});
        form.button_find()->click();
        // The first row is D1, whose archive is A1, so the sheet is expected on A1.
        QCOMPARE(listed(form).first(), QStringLiteral("D1"));
        bool sheet = false, files = false;
        // Checked while the sheet is open: the sheet button is disabled until the sheet closes.
        answer({[&](QWidget* w) {
            auto* s = qobject_cast<TShowArchivesForm*>(w);
            QVERIFY2(s, qPrintable(w->metaObject()->className()));
            sheet = true;
            QVERIFY(!form.SpeedButton1()->isEnabled());
            QCOMPARE(s->QyMaster()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A1"));
            s->close();
        }});
        form.SpeedButton1()->click();
        // The item's attachment list opens for viewing only, with adding and deleting disabled.
        answer({[&](QWidget* w) {
            auto* a = qobject_cast<AttachmentListForm*>(w);
            QVERIFY2(a, qPrintable(w->metaObject()->className()));
            files = true;
            QVERIFY(!a->button_add()->isEnabled());
            QVERIFY(!a->button_delete()->isEnabled());
            a->reject();
        }});
        form.SpeedButton2()->click();
        QVERIFY(sheet);
        QVERIFY(files);
        m_sink->clear();
        // The export must report no message, write a non-empty file and hand exactly one URL to
        // the opener.
        form.button_check()->click();
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        QVERIFY(QFileInfo(form.lastExport()).size() > 0);
        QCOMPARE(m_opened.size(), 1);
    }

    // 打印 opens the chooser on the detail query's reports with the list as found: the delivered
    // 档案明细资料查询报表 prints exactly the items listed, by a condition on the items or on their archives,
    // and the export holds the same rows. Without the print right 打印 stays off.
    void printTheList_data()
    {
        QTest::addColumn<bool>("printRight");
        QTest::addColumn<int>("findMode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listedNames");
        QTest::addColumn<QStringList>("notListed");
        // 纪要 lists 会议纪要 and 计划纪要; 图纸 lists only 总图. Without the print right the listing is the
        // same but nothing is printed.
        QTest::newRow("by the items") << true << 1 << "资料名称"
                                      << "纪要" << QStringList{"会议纪要", "计划纪要"} << QStringList{"签到表", "总图"};
        QTest::newRow("by the archives") << true << 2 << "档案名称"
                                         << "图纸" << QStringList{"总图"}
                                         << QStringList{"会议纪要", "签到表", "计划纪要"};
        QTest::newRow("no print right") << false << 1 << "资料名称"
                                        << "纪要" << QStringList{"会议纪要", "计划纪要"} << QStringList{};
    }
    void printTheList()
    {
        QFETCH(bool, printRight);
        QFETCH(int, findMode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, listedNames);
        QFETCH(QStringList, notListed);
        QVERIFY(DeliveredTemplates::registerAll());
        if (!printRight)
            TestEnv::exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET PRINT_RIGHT = '否' WHERE PROGRAM_ID = 3"));
        TQueryArchiveDetailForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({mode(findMode), like(field, text)});
        show(form);
        QCOMPARE(listed(form).size(), listedNames.size());
        QCOMPARE(form.button_print()->isEnabled(), printRight);
        if (!printRight)
            return;
        // The session watches for the chooser on the named template and records what it does,
        // saving shots under the given name.
        ChooserTest::Session session(QStringLiteral("档案明细资料查询报表"),
                                     QStringLiteral("queryarchivedetailform-print"));
        // F11 triggers 打印; the outcome is collected afterwards.
        QTest::keyClick(&form, Qt::Key_F11);
        const ChooserTest::Outcome outcome = session.collect();
        QVERIFY(outcome.opened);
        QCOMPARE(outcome.group, QStringLiteral("QueryArchiveDetail"));
        QCOMPARE(outcome.request.newKind, 1);
        QCOMPARE(outcome.titles, QStringList{"档案明细资料查询报表"});
        QCOMPARE(outcome.request.excelName, QStringLiteral("档案明细资料查询"));
        // The only message is the export's success, naming its path in native separators.
        QCOMPARE(m_sink->texts(),
                 QStringList{QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(outcome.exportPath)});
        // The exported sheet must contain each listed item's name and none of the others.
        const QString sheet = outcome.sheet.join(QLatin1Char('\n'));
        for (const QString& name : listedNames)
            QVERIFY2(sheet.contains(name), qPrintable(sheet));
        for (const QString& name : notListed)
            QVERIFY2(!sheet.contains(name), qPrintable(sheet));
        // An empty printed text means the PDF could not be turned into text, so the printout
        // checks are skipped.
        if (outcome.printed.isEmpty())
            QSKIP("pdftotext is not there");
        // The printout must carry the report title and exactly the listed items, like the sheet.
        QVERIFY2(outcome.printed.contains(QStringLiteral("档案明细资料查询报表")), qPrintable(outcome.printed));
        for (const QString& name : listedNames)
            QVERIFY2(outcome.printed.contains(name), qPrintable(outcome.printed));
        for (const QString& name : notListed)
            QVERIFY2(!outcome.printed.contains(name), qPrintable(outcome.printed));
    }
};

QTEST_MAIN(TestQueryArchiveDetailForm)
#include "tst_queryarchivedetailform.moc"
