/*
 * Drives the detail window's Excel import from the button click to the stored rows, with a fresh
 * database for each data row. init fixes the clock, resets the key generator, signs in an
 * administrator, writes the default detail fields and seeds two archives A1 and A2 with one item
 * each, numbered 0001 and 0003. importItems builds the detail window over an owner query of the
 * archives and queues one handler per expected modal through answer before clicking, because the
 * click runs every dialog in turn and returns only when they are closed. It then compares the
 * recorded messages, the item count of each archive, the grid and the import report.
 */
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "gui/archive/SelectArchivesDetailForm.h"
#include "gui/archive/SelectExcelFieldForm.h"
#include "gui/archive/SelectExcelIntoForm.h"
#include "gui/dialogs/MessageForm.h"

#include "core/archive/DetailFields.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using Modal = std::function<void(QWidget*)>;

// The detail window's 导入Excel: the rows of a workbook become items of the current archive at once; a
// number the archive already has is refused and listed, the other rows stay imported.
class TestDetailImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Records every message shown and replies to yes/no questions with the answers queued on it;
    // it is created after the environment in init and released before it in cleanup.
    std::unique_ptr<RecordingSink> m_sink;

    // Registers a handler only for the next modal window; that handler queues the rest of the list
    // before it runs its own action, so a dialog opened from inside that action already finds its
    // handler. Example: with [import, mapping], the import handler queues mapping and then clicks
    // start, which opens the mapping form.
    static void answer(QList<Modal> actions)
    {
        // An empty list registers nothing, which ends the chain.
        if (actions.isEmpty())
            return;
        // The list is taken by value, so removing the first entry here leaves the caller's list as
        // it was; the lambda keeps its own copy of what remains.
        const Modal first = actions.takeFirst();
        ComponentTest::onNextModal([first, actions](QWidget* w) {
            answer(actions);
            first(w);
        });
    }
    // where is appended to the query unquoted, so callers pass a whole condition with its literals
    // already quoted, such as ARCHIVE_RECORD_ID = 'A1'.
    static int count(const QString& where)
    {
        return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") + where).toInt();
    }
    // Checks that the modal is the import form with its detail title, that Edit_Type() is false,
    // and that the workbook under test data opens; start then clicks Button_Start, which leads on
    // to the field mapping, while false rejects the form.
    static Modal importDialog(const QString& file, bool start = true)
    {
        return [file, start](QWidget* w) {
            auto* d = qobject_cast<TSelectExcelIntoForm*>(w);
            // On a wrong dialog the failure prints the class that actually came up, and the
            // handler returns without acting on it.
            QVERIFY2(d, qPrintable(w->metaObject()->className()));
            QCOMPARE(d->windowTitle(), QStringLiteral("档案明细资料从Excel文件导入窗口"));
            QVERIFY(!d->Edit_Type());
            QVERIFY(d->openFile(testData(file)));
            ComponentTest::shoot(d, QStringLiteral("detail-excelintoform"));
            if (start)
                d->Button_Start()->click();
            else
                d->reject();
        };
    }
    // Pairs each of the three sheet headings in ComboBox1 with the detail field of the same
    // caption in ComboBox2 and adds the pair. confirm clicks ok, which lets the import go on;
    // false closes the form, and in that row no question is asked and nothing is imported.
    static Modal mapping(bool confirm)
    {
        return [confirm](QWidget* w) {
            auto* f = qobject_cast<TSelectExcelFieldForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            QCOMPARE(f->ComboBox2()->accessibleName(), QStringLiteral("档案明细资料字段"));
            for (const char* h : {"资料编号", "资料名称", "备注"}) {
                // findText gives -1 for a caption that is absent, which clears the selection; the
                // three-pair count checked below then fails.
                f->ComboBox1()->setCurrentIndex(f->ComboBox1()->findText(QString::fromUtf8(h)));
                f->ComboBox2()->setCurrentIndex(f->ComboBox2()->findText(QString::fromUtf8(h)));
                f->Button_Add()->click();
            }
            QCOMPARE(f->ListBox1()->count(), 3);
            ComponentTest::shoot(f, QStringLiteral("detail-excelfieldform"));
            if (confirm)
                f->okButton()->click();
            else
                f->closeButton()->click();
        };
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // A fixed date and time make any date the import stores the same on every run.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        // Each data row starts from the same key generator state, since every row gets a fresh
        // database.
        KeyGenerator::reset();
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        AppContext& ctx = AppContext::instance();
        // An administrator with an id, a name and a login date, as the window expects of a
        // signed-in user.
        ctx.UserId = QStringLiteral("001");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = true;
        ctx.LoginDate = QStringLiteral("2009-03-25");
        // The detail name is also the opening of the expected completion message.
        ctx.DetailName = QStringLiteral("档案明细资料");
        // Without the default detail fields the mapping form would have no 资料编号, 资料名称 or 备注 to
        // choose.
        QVERIFY(DetailFields::ensureDefaults());
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1)"));
        // Archives A1 and A2 use the same value as record key and as number; %1 is filled in
        // twice.
        for (const char* k : {"A1", "A2"})
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                         "ARCHIVE_ID, ARCHIVE_NAME) VALUES (%1, '001', %1, '档案')")
                              .arg(Sql::quote(QString::fromLatin1(k))));
        // A1 already holds number 0001, so a sheet row with that number must be refused.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES ('A1', 'C01', '0001', '已有')"));
        // The other archive may hold the same numbers.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES ('A2', 'C02', '0003', '别的')"));
    }
    // Closes any message window the last row left visible, so the search for a visible report in
    // the next row cannot find it, then drops the sink before the environment it records for.
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MessageForm*>(w))
                w->close();
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // items is A1's item count after the click, starting from its one item; "imported" ends with
    // 3, so two sheet rows are stored and the others are refused. messages lists, in order, every
    // message the sink recorded; a closed mapping form records none, so no question is asked at
    // all.
    void importItems_data()
    {
        QTest::addColumn<QString>("how"); // import, no, unmapped
        QTest::addColumn<int>("items");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("imported") << "import" << 3 << QStringList{"是否开始导入", "档案明细资料导入完成"};
        QTest::newRow("not started") << "no" << 1 << QStringList{"是否开始导入"};
        QTest::newRow("mapping closed") << "unmapped" << 1 << QStringList{};
    }
    void importItems()
    {
        QFETCH(QString, how);
        QFETCH(int, items);
        QFETCH(QStringList, messages);
        // Ordered by number, the owner's current row is A1, the archive whose items the window
        // shows.
        TQnQuery owner;
        owner.setSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE "
                                    "ORDER BY ARCHIVE_ID"));
        QVERIFY(owner.OpenQuery());
        TSelectArchivesDetailForm form(&owner);
        // With every right granted, the import button is enabled.
        form.setRights(true, true, true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.Query()->isOpen());
        QVERIFY(form.button_find()->isEnabled());
        QCOMPARE(form.button_find()->text(), QStringLiteral("导入Excel"));
        // Only the "import" row answers yes to the question whether to start importing.
        m_sink->queueAnswer(how == QLatin1String("import"));
        QList<Modal> modals{importDialog(QStringLiteral("import/details.xlsx"))};
        modals << mapping(how != QLatin1String("unmapped"));
        // After a "no", a further modal comes up; this handler rejects it so the click can return.
        if (how == QLatin1String("no"))
            modals << [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
        // Handlers are queued before the click, because the click does not return until the modal
        // chain has ended.
        answer(modals);
        if (how == QLatin1String("no")) {
            // A "no" leaves the dialog open with its sheet: it is closed by the test.
        }
        form.button_find()->click();
        // The order matters: the question comes before the completion notice.
        QCOMPARE(m_sink->texts(), messages);
        QCOMPARE(count(QStringLiteral("ARCHIVE_RECORD_ID = 'A1'")), items);
        // A2 keeps its single item whatever the import does, since the import fills only the
        // owner's current archive.
        QCOMPARE(count(QStringLiteral("ARCHIVE_RECORD_ID = 'A2'")), 1);
        // The grid is read again after the import and shows the same count as the table.
        QCOMPARE(form.Query()->recordCount(), items);
        if (how != QLatin1String("import"))
            return;
        // Four distinct keys in all: C01, C02 and one new key for each of the two imported items.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(DISTINCT DETAIL_RECORD_ID) FROM QN_ARCHIVE_DETAIL_TABLE")),
                 QStringLiteral("4"));
        // If several message windows are visible, the last one found is kept.
        MessageForm* report = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MessageForm*>(w); m && m->isVisible())
                report = m;
        QVERIFY(report);
        const QString text = report->lines().join(QLatin1Char('\n'));
        // This report entry carries a CRLF inside one line, so it is matched as a whole string.
        QVERIFY2(text.contains(QStringLiteral("档案明细:重复的编号\r\n该档案明细导入过程发生错误，没能导入到数据库中")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("档案明细:编号在表格中重复")), qPrintable(text));
        ComponentTest::shoot(report, QStringLiteral("detail-messageform"));
    }
};

QTEST_MAIN(TestDetailImport)
#include "tst_detailimport.moc"
