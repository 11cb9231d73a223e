#include "shell/ShellTestSupport.h"

#include "ComponentTestSupport.h"

#include "core/common/AppContext.h"
#include "core/db/FunLib.h"
#include "gui/maintenance/DeleteDataForm.h"
#include "gui/maintenance/YearForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnEdit.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

// The removal window from the main menu: the year window's checks, each removal with its messages.
class TestDeleteDataForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    static QString lendings()
    {
        return lookupColumn(QStringLiteral("SELECT LEND_ID FROM QN_ARCHIVE_LEND_TABLE ORDER BY 1"))
            .join(QLatin1Char(','));
    }

private slots:
    void initTestCase() { ShellTest::setUp(); }
    void init()
    {
        ShellTest::clearMessages();
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        ShellTest::addUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("abc"), true, true);
        ShellTest::grantAll(QStringLiteral("A01"), 2, 2);
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("A01");
        ctx.IsAdmin = true;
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
        QTest::newRow("lendings of 2003")
            << 0 << QStringList{"", "03", "2003"} << false
            << QStringList{"必须输入删除数据的年份", "错误的年份,正确的年份如2000年是:\"2000\"",
                           "如果借出的档案未归还，该档案借阅纪录就不能删除", "数据成功删除"}
            << "L2";
        QTest::newRow("year window closed") << 0 << QStringList() << false << QStringList() << "L1,L2";
        QTest::newRow("all data, no") << 2 << QStringList() << false
                                      << QStringList{"删除全部档案资料(包括档案电子文档资料、档案借阅资料)"} << "L1,L2";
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
        GuiMessageSink::setNextAnswer(answer);
        ShellTest::whenShown<TDeleteDataForm>([&](TDeleteDataForm* form) {
            QVERIFY(form->RadioGroup1()->isEnabled());
            QVERIFY(!form->item(1)->isEnabled());
            ShellTest::grab(form, QStringLiteral("delete-data-form"));
            if (item >= 0)
                form->item(item)->setChecked(true);
            if (item == 0) {
                ComponentTest::onNextModal([&](QWidget* m) {
                    auto* year = qobject_cast<TYearForm*>(m);
                    QVERIFY(year);
                    ShellTest::grab(year, QStringLiteral("year-form"));
                    for (const QString& y : std::as_const(years)) {
                        year->YearEdit()->setText(y);
                        year->Button_ok()->click();
                    }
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

    void withoutTheAddRightTheOptionsAreDisabled()
    {
        TestEnv::exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET ADD_RIGHT='否'"));
        TDeleteDataForm form;
        form.show();
        QVERIFY(!form.RadioGroup1()->isEnabled());
    }
};

QTEST_MAIN(TestDeleteDataForm)
#include "tst_deletedataform.moc"
