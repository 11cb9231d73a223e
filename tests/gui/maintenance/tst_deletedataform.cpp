/*
 * Tests the data removal window opened from the main menu's action_RemoveOld entry, with the
 * message sink recording every message and answering its question with a preset value. Each test
 * queues its window handlers first and then triggers the menu entry, so the handlers run while
 * those windows are up: whenShown for the removal window, and onNextModal or the polling whenModal
 * for the windows opened on top of it. Afterwards the recorded messages and the rows left in the
 * lending, archive, detail, file and picture tables are compared with the data columns, along with
 * the stored attachment copies.
 */
#include "shell/ShellTestSupport.h"

#include "ComponentTestSupport.h"

#include "core/common/AppContext.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/maintenance/DeleteArchivesForm.h"
#include "gui/maintenance/DeleteDataForm.h"
#include "gui/maintenance/YearForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/QnTreeView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// The removal window from the main menu: the year window's checks, each removal with its messages.
class TestDeleteDataForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Lists the lending ids that remain, sorted and comma-joined, e.g. "L1,L2" straight after
    // init.
    static QString lendings()
    {
        return lookupColumn(QStringLiteral("SELECT LEND_ID FROM QN_ARCHIVE_LEND_TABLE ORDER BY 1"))
            .join(QLatin1Char(','));
    }

    // Runs action once a window of type T is the active modal one (several windows open on top of each other).
    template <class T> static void whenModal(std::function<void(T*)> action)
    {
        // The timer has no parent and is freed with deleteLater on either exit. Polling every 10
        // ms lets handlers for several window types wait at the same time.
        auto* timer = new QTimer;
        timer->setInterval(10);
        // The elapsed count is shared through a shared_ptr because the lambda is copied into the
        // connection. After more than 10000 ms the timer stops without calling action, so a window
        // that never appears leaves the test to fail on its own checks.
        auto waited = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, action, waited] {
            *waited += 10;
            // Only the active modal window counts, and only once it is visible, so a window of
            // type T lying under another modal one is not answered until it is on top.
            if (auto* t = qobject_cast<T*>(QApplication::activeModalWidget()); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(t);
            } else if (*waited > 10000) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }

private slots:
    void initTestCase() { ShellTest::setUp(); }
    void init()
    {
        ShellTest::clearMessages();
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        // User A01 is created, granted rights and made the current admin user, so the menu entry
        // and the removal options are enabled.
        ShellTest::addUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("abc"), true, true);
        ShellTest::grantAll(QStringLiteral("A01"), 2, 2);
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("A01");
        ctx.IsAdmin = true;
        // One archive with L1, lent and returned in 2003, and L2, lent in 2003 and not returned; a
        // removal by year may take L1 only.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID) "
                                     "VALUES('A1','001')"));
        TestEnv::exec(
            QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE(ARCHIVE_RECORD_ID,LEND_ID,LEND_DATE,RETURN_DATE) "
                           "VALUES('A1','L1','2003-05-01','2003-06-01')"));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE(ARCHIVE_RECORD_ID,LEND_ID,LEND_DATE) "
                                     "VALUES('A1','L2','2003-07-01')"));
    }
    void cleanup()
    {
        // Any main window still open is deleted before the test database is dropped.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MainForm*>(w))
                delete w;
        m_env.reset();
    }

    void removals_data()
    {
        QTest::addColumn<int>("item");          // -1: none chosen
        QTest::addColumn<QStringList>("years"); // typed into the year window, one try each
        QTest::addColumn<bool>("answer");       // to the question of item 3
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("lendingsLeft");
        QTest::newRow("nothing chosen") << -1 << QStringList() << false << QStringList{"必须选择删除选项"} << "L1,L2";
        // The empty year and "03" are refused with a message each; "2003" is accepted, L2 stays
        // because it is not returned, and L1 is removed.
        QTest::newRow("lendings of 2003")
            << 0 << QStringList{"", "03", "2003"} << false
            << QStringList{"必须输入删除数据的年份", "错误的年份,正确的年份如2000年是:\"2000\"",
                           "如果借出的档案未归还，该档案借阅纪录就不能删除", "数据成功删除"}
            << "L2";
        // With no years the year window is closed, so nothing is removed and no message is shown.
        QTest::newRow("year window closed") << 0 << QStringList() << false << QStringList() << "L1,L2";
        QTest::newRow("all data, no") << 2 << QStringList() << false
                                      << QStringList{"删除全部档案资料(包括档案电子文档资料、档案借阅资料)"} << "L1,L2";
        // Item 2 asks first, and a yes removes every lending.
        QTest::newRow("all data, yes") << 2 << QStringList() << true
                                       << QStringList{"删除全部档案资料(包括档案电子文档资料、档案借阅资料)",
                                                      "数据成功删除"}
                                       << "";
    }
    void removals()
    {
        QFETCH(int, item);
        QFETCH(QStringList, years);
        QFETCH(bool, answer);
        QFETCH(QString, lendingsLeft);
        MainForm main;
        main.setFirstShowingEnabled(false);
        // The answer is set before the trigger because the question comes up while the menu entry
        // runs.
        GuiMessageSink::setNextAnswer(answer);
        ShellTest::whenShown<TDeleteDataForm>([&](TDeleteDataForm* form) {
            QVERIFY(form->RadioGroup1()->isEnabled());
            QVERIFY(form->item(1)->isEnabled());
            ShellTest::grab(form, QStringLiteral("delete-data-form"));
            if (item >= 0)
                form->item(item)->setChecked(true);
            if (item == 0) {
                // Registered before Button_ok, which opens the year window for item 0.
                ComponentTest::onNextModal([&](QWidget* m) {
                    auto* year = qobject_cast<TYearForm*>(m);
                    QVERIFY(year);
                    ShellTest::grab(year, QStringLiteral("year-form"));
                    // Each year is tried in turn; a refused one leaves the window open for the
                    // next try.
                    for (const QString& y : std::as_const(years)) {
                        year->YearEdit()->setText(y);
                        year->Button_ok()->click();
                    }
                    // If no year was accepted the window is still up, and closing it cancels the
                    // removal.
                    if (year->isVisible())
                        year->Button_Close()->click();
                });
            }
            form->Button_ok()->click();
            form->Button_Close()->click();
        });
        main.entry(QStringLiteral("action_RemoveOld"))->trigger();
        QTEST(ShellTest::messages(), "messages");
        QCOMPARE(lendings(), lendingsLeft);
    }

    // 删除指定条件的档案纪录: the archives the search in 档案删除窗口 lists go with their details, attachments
    // (rows and stored copies) and lendings; every other archive stays whole; the tables are not packed.
    void chosenArchives_data()
    {
        QTest::addColumn<QString>("search"); // cancel, all, name, type
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("left");
        const QString these = QStringLiteral("是否要删除这些档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先"
                                             "做个数据备份,在删除了不该删除的资料有用刚做的数据备份恢复)");
        const QString all = QStringLiteral("是否要删除全部档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先"
                                           "做个数据备份,在删除了不该删除的资料有用刚做的数据备份恢复)");
        QTest::newRow("search cancelled") << "cancel" << true << QStringList{"没有要被删除的档案记录"} << "A1,A2,A3";
        QTest::newRow("by name, no") << "name" << false << QStringList{these} << "A1,A2,A3";
        // "合同" as a similar name matches only A2 (财务合同).
        QTest::newRow("by name") << "name" << true << QStringList{these, "数据成功删除"} << "A1,A3";
        // Type 001 and below covers A1 (001) and A2 (001001), leaving A3 of type 002.
        QTest::newRow("by type and below") << "type" << true << QStringList{these, "数据成功删除"} << "A3";
        QTest::newRow("all data") << "all" << true << QStringList{all, "数据成功删除"} << "";
        // The quote-laden text is matched as plain text and finds no archive, so all three stay.
        QTest::newRow("hostile text") << "hostile" << true << QStringList{"没有要被删除的档案记录"} << "A1,A2,A3";
    }
    void chosenArchives()
    {
        QFETCH(QString, search);
        QFETCH(bool, answer);
        QFETCH(QString, left);
        // The archives and lendings from init are removed, so only the three built here exist.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE"));
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_LEND_TABLE"));
        // Each type's parent is G001 for three-character ids and the first three characters
        // otherwise, e.g. 001001 under 001; each name is 类 followed by the id.
        for (const QString& t : {QStringLiteral("001"), QStringLiteral("001001"), QStringLiteral("002")})
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, "
                                         "ARCHIVE_TYPE_NAME, ORDER_ID) VALUES ('%1', '%2', '类%1', 1)")
                              .arg(t, t.size() == 3 ? QStringLiteral("G001") : t.left(3)));
        const QString dataFile = AppContext::instance().InstallDir + QStringLiteral("/DataFile/");
        QDir().mkpath(dataFile);
        // Names and types pair by index: A1 工作计划/001, A2 财务合同/001001, A3 工程图纸/002.
        const QStringList names{"工作计划", "财务合同", "工程图纸"};
        const QStringList types{"001", "001001", "002"};
        // Enough rows of text that the removed ones leave free pages behind.
        const QString padding = QString(200, QChar(0x6863));
        for (int i = 0; i < 3; ++i) {
            const QString key = QStringLiteral("A%1").arg(i + 1);
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                         "ARCHIVE_ID, ARCHIVE_NAME) VALUES ('%1', '%2', '%3', %4)")
                              .arg(key, types[i], QString::number(2009000001 + i), Sql::quote(names[i])));
            // Forty detail rows of 80 characters each for every archive.
            for (int d = 0; d < 40; ++d)
                TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, "
                                             "DETAIL_RECORD_ID, DETAIL_ARCHIVE_NAME) VALUES ('%1', '%1D%2', %3)")
                                  .arg(key)
                                  .arg(d)
                                  .arg(Sql::quote(padding.left(80))));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID, "
                                         "ARCHIVE_RECORD_ID, FILE_TITLE_NAME) VALUES ('%1F', '%1', 'a.doc')")
                              .arg(key));
            // The picture row hangs on the archive's first detail, e.g. A1D0, so it reaches its
            // archive only through the detail id.
            TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID, "
                                         "DETAIL_RECORD_ID, PICTURE_TITLE_NAME) VALUES ('%1DP', '%1D0', 'd.bmp')")
                              .arg(key));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE (ARCHIVE_RECORD_ID, LEND_ID) VALUES "
                                         "('%1', '%1L')")
                              .arg(key));
            // Each attachment row also has a stored copy named after its record id, e.g. A1F and
            // A1DP, which must go with the row.
            for (const QString& copy : {key + "F", key + "DP"}) {
                QFile f(dataFile + copy);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("x");
            }
        }
        MainForm main;
        main.setFirstShowingEnabled(false);
        GuiMessageSink::setNextAnswer(answer);
        bool listed = false;
        ShellTest::whenShown<TDeleteDataForm>([&](TDeleteDataForm* form) {
            form->item(1)->setChecked(true);
            form->Button_ok()->click();
            form->Button_Close()->click();
        });
        // The chooser opens on its find dialog, then asks for the order of the list.
        whenModal<TQnFindForm>([&](TQnFindForm* find) {
            if (search == QLatin1String("cancel")) {
                find->reject();
                return;
            }
            if (search == QLatin1String("all")) {
                find->AllDataButton()->click();
                return;
            }
            if (search == QLatin1String("type")) {
                find->ComboBox1()->setCurrentIndex(find->ComboBox1()->findText(QStringLiteral("档案类别")));
                // fieldChanged is called directly so the dialog reacts to the field just selected.
                find->fieldChanged();
                // Registered before clickButton, which opens the type chooser; node 001 is picked,
                // and the edit then shows its name.
                whenModal<TSelectArchivesTypeForm>([](TSelectArchivesTypeForm* chooser) {
                    chooser->QnTreeView()->expandAll();
                    const auto nodes = chooser->QnTreeView()->nodesWithKey(QStringLiteral("001"));
                    QVERIFY(!nodes.isEmpty());
                    chooser->QnTreeView()->setCurrentItem(nodes.first());
                    chooser->Button_ok()->click();
                });
                find->DateEdit()->clickButton();
                QCOMPARE(find->DateEdit()->text(), QStringLiteral("类001"));
            } else {
                find->ComboBox1()->setCurrentIndex(find->ComboBox1()->findText(QStringLiteral("档案名称")));
                find->fieldChanged();
                find->ComboBox2()->setCurrentIndex(find->ComboBox2()->findText(QStringLiteral("相似")));
                ComponentTest::commitText(find->TextEdit(), search == QLatin1String("hostile")
                                                                ? QStringLiteral("' OR '1'='1")
                                                                : QStringLiteral("合同"));
            }
            find->DownButton()->click();
            find->SureButton()->click();
        });
        whenModal<TSelectItemForm>([](TSelectItemForm* order) {
            order->RadioGroup()->setItemIndex(1); // 按档案名称排序
            order->okButton()->click();
        });
        whenModal<TDeleteArchivesForm>([&](TDeleteArchivesForm* chooser) {
            listed = true;
            QCOMPARE(chooser->orderClause(), QStringLiteral(" ORDER BY ARCHIVE_NAME"));
            ShellTest::grab(chooser, QStringLiteral("delete-archives-form-") + search);
            chooser->button_Ok()->click();
            // If the window is still open after OK, it is closed so the entry can finish.
            if (chooser->isVisible())
                chooser->button_close()->click();
        });
        main.entry(QStringLiteral("action_RemoveOld"))->trigger();
        // listed proves that the chooser window was reached in every row, the cancelled search
        // included.
        QVERIFY(listed);
        QTEST(ShellTest::messages(), "messages");
        QCOMPARE(lookupColumn(QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE ORDER BY 1"))
                     .join(QLatin1Char(',')),
                 left);
        // Whatever hung on a removed archive went with it, and nothing of the others.
        const QStringList kept = left.isEmpty() ? QStringList() : left.split(QLatin1Char(','));
        // Every child table must hold exactly the owners left, e.g. "A1,A3" after the name search
        // removed A2.
        const auto owners = [](const QString& sql) { return lookupColumn(sql).join(QLatin1Char(',')); };
        QCOMPARE(owners("SELECT DISTINCT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_DETAIL_TABLE ORDER BY 1"), left);
        QCOMPARE(owners("SELECT ARCHIVE_RECORD_ID FROM QN_MARCHIVE_MASTER_FILE_TABLE ORDER BY 1"), left);
        QCOMPARE(owners("SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_LEND_TABLE ORDER BY 1"), left);
        // Picture rows are owned through their detail id, whose first two characters are the
        // archive key.
        QCOMPARE(owners("SELECT substr(DETAIL_RECORD_ID, 1, 2) FROM QN_DARCHIVE_MASTER_PICTURE_TABLE ORDER BY 1"),
                 left);
        for (int i = 1; i <= 3; ++i) {
            const QString key = QStringLiteral("A%1").arg(i);
            // Both stored copies exist exactly when their archive is kept.
            QCOMPARE(QFile::exists(dataFile + key + "F"), kept.contains(key));
            QCOMPARE(QFile::exists(dataFile + key + "DP"), kept.contains(key));
        }
        // This removal leaves the space of the removed rows to the next packing.
        if (kept.size() < 3)
            QVERIFY(TestEnv::value(QStringLiteral("PRAGMA freelist_count")).toInt() > 0);
    }

    void withoutTheAddRightTheOptionsAreDisabled()
    {
        // Withdrawing the add right from every row disables the whole option group.
        TestEnv::exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET ADD_RIGHT='否'"));
        TDeleteDataForm form;
        form.show();
        QVERIFY(!form.RadioGroup1()->isEnabled());
    }
};

QTEST_MAIN(TestDeleteDataForm)
#include "tst_deletedataform.moc"
