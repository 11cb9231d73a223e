/*
 * Tests two paths into the archive type tree: printing the type list from the archive type window,
 * and picking a type as a search condition through PickTypeCondition. For each test, init builds a
 * fresh TestEnv and RecordingSink, fixes the clock and writes four types: 文书档案 and 会计档案 under
 * G001, and 永久 and 长期 under 001. cleanup tears these down in reverse order. Dialogs are answered
 * through onNextModal, which has to be armed before the key press or call that opens the dialog,
 * because that call blocks in the dialog's own loop until the dialog closes. grant writes the one
 * rights row whose print flag decides whether 打印F11 is enabled.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"
#include "gui/archive/ArchiveTypeForm.h"
#include "gui/archive/PickTypeCondition.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/dialogs/PrevForm.h"
#include "gui/forms/QnMain.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/Startup.h"
#include "gui/widgets/QnTreeView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The type list printed as a user reaches it (main menu, archive type window, 打印F11, the choice, the
// preview), and the type choice that searches use.
class TestArchiveTypePrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects the messages the code under test shows, so a test can require that none appeared or
    // check the last one.
    std::unique_ptr<RecordingSink> m_sink;

    // Writes one archive type row with NOTE fixed. The multi-string arg fills %1 to %3 with the
    // quoted key, parent and name; the second arg fills the remaining %4 with the order as a plain
    // number.
    static void type(const QString& key, const QString& parent, const QString& name, int order)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID, NOTE) VALUES (%1, %2, %3, %4, '备注')")
                          .arg(Sql::quote(key), Sql::quote(parent), Sql::quote(name))
                          .arg(order));
    }
    // Gives user 001 every right on program 1 except verify and currency, which are refused; the
    // print right takes the value passed, 是 or 否.
    static void grant(const QString& print)
    {
        TestEnv::exec(
            QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                           "DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES "
                           "('001', 1, 1, '是', '是', '是', '是', %1, '否', '否')")
                .arg(Sql::quote(print)));
    }
    // A picture for a person to look at, when VUZAZO_SHOTS names a folder.
    static void shoot(QWidget* w, const QString& name)
    {
        // With the variable unset or empty nothing is written, so shots cost nothing in normal
        // runs.
        const QString dir = qEnvironmentVariable("VUZAZO_SHOTS");
        if (!dir.isEmpty()) {
            // Pending paint events are handled first, so the grab shows the widget's current
            // state.
            QApplication::processEvents();
            w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
    // Runs action on the next modal window from within its own loop (gives up after a few seconds).
    static void onNextModal(std::function<void(QWidget*)> action)
    {
        // The modal already active at call time is remembered, so it is not mistaken for the one
        // the next step opens.
        QWidget* before = QApplication::activeModalWidget();
        // The timer and the tick counter live on the heap because the lambda outlives this call;
        // whichever branch ends the polling frees both.
        auto* timer = new QTimer;
        auto* waited = new int(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != before && modal->isVisible()) {
                timer->stop();
                timer->deleteLater();
                delete waited;
                // The timer is stopped before action runs, so an action that spins its own event
                // loop cannot fire this handler a second time.
                action(modal);
            } else if (++*waited > 500) {
                timer->stop();
                timer->deleteLater();
                delete waited;
                // After 500 ticks of 10 ms, about five seconds, the active modal is rejected if it
                // is a QDialog, so the blocked test step returns instead of hanging.
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
            }
        });
        timer->start(10);
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // The clock is fixed before the environment is built, so anything that reads the time
        // during setup sees the same moment.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        // 001 gets two children, so selecting 001 prints its own row followed by 永久 and 长期
        // indented.
        type("001", "G001", "文书档案", 1);
        type("001001", "001", "永久", 1);
        type("001002", "001", "长期", 2);
        type("002", "G001", "会计档案", 2);
    }
    void cleanup()
    {
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // The choice picks RadioButton1 or RadioButton2 in the print choice window; only 2 gives a
    // preview with row numbers.
    void printFromTheMainMenu_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("outline numbers") << 1;
        QTest::newRow("row numbers") << 2;
    }
    void printFromTheMainMenu()
    {
        QFETCH(int, choice);
        // With the print right granted, the print button is expected to be enabled once a node is
        // current.
        grant(QStringLiteral("是"));
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.show();
        main.entry(QStringLiteral("action_ArchiveType"))->trigger();
        auto* form = qobject_cast<TArchiveTypeForm*>(main.QnMain()->openWindow(QStringLiteral("ArchiveTypeForm")));
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        // From the type 文书档案: its own row first, then its children indented.
        TQnTreeView* tree = form->QnTreeView();
        // The root is expanded so the nodes under it exist; the first node carrying key 001 is
        // made current as the print source.
        tree->root()->setExpanded(true);
        const auto nodes = tree->nodesWithKey(QStringLiteral("001"));
        QVERIFY(!nodes.isEmpty());
        tree->setCurrentItem(nodes.first());
        QVERIFY(form->button_print()->isEnabled());
        QCOMPARE(form->button_print()->text(), QStringLiteral("打印F11"));
        shoot(form, QStringLiteral("archivetypeform"));

        QString title;
        // Armed before the F11 press, because that press blocks until the choice window closes;
        // title is set inside the handler and read after the press returns.
        onNextModal([&](QWidget* m) {
            title = m->windowTitle();
            shoot(m, QStringLiteral("typelist-choice"));
            m->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(choice))->setChecked(true);
            m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click();
        });
        QTest::keyClick(form, Qt::Key_F11);
        QCOMPARE(title, QStringLiteral("打印选择窗口"));
        QPointer<TPrevForm> prev = TPrevForm::current();
        QVERIFY(prev);
        QCOMPARE(prev->windowTitle(), QStringLiteral("打印预览窗口"));
        // The four types fit on a single page.
        QCOMPARE(prev->statusText(), QStringLiteral("总共1页,第1页"));
        QVERIFY(prev->button(QStringLiteral("Button_Excel"))->isVisible());
        QVERIFY(prev->button(QStringLiteral("Button_Pdf"))->isVisible());
        // Row numbers appear only for choice 2; choice 1 gives outline numbers.
        QCOMPARE(prev->rowNumbers(), choice == 2);
        QVERIFY(m_sink->texts().isEmpty());
        shoot(prev, QStringLiteral("typelist-preview-%1").arg(choice));
        prev->close();
        // The QPointer turns null once the preview is deleted; QTRY polls until that happens.
        QTRY_VERIFY(prev.isNull());

        // Closing the choice prints nothing.
        onNextModal([](QWidget* m) { m->findChild<QPushButton*>(QStringLiteral("Button_Close"))->click(); });
        QTest::keyClick(form, Qt::Key_F11);
        QVERIFY(!TPrevForm::current());
        form->close();
        // Every window opened through the main form has to be gone before the test ends.
        QTRY_COMPARE(main.QnMain()->openWindowCount(), 0);
    }

    void noPrintRight()
    {
        // With print refused, the button starts disabled even though the window opens normally.
        grant(QStringLiteral("否"));
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.show();
        main.entry(QStringLiteral("action_ArchiveType"))->trigger();
        auto* form = qobject_cast<TArchiveTypeForm*>(main.QnMain()->openWindow(QStringLiteral("ArchiveTypeForm")));
        QVERIFY(form);
        QVERIFY(!form->button_print()->isEnabled());
        form->close();
        QTRY_COMPARE(main.QnMain()->openWindowCount(), 0);
    }

    // Both rows expect A1 and A2: type 001 covers itself and its child 001002, but not 002, so A3
    // is left out.
    void pickTypeCondition_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("rows");
        QTest::newRow("no alias") << QString() << "A1,A2";
        QTest::newRow("alias") << QStringLiteral("M") << "A1,A2";
    }
    void pickTypeCondition()
    {
        QFETCH(QString, alias);
        QFETCH(QString, rows);
        TestEnv::exec("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID) VALUES "
                      "('A1', '001'), ('A2', '001002'), ('A3', '002')");
        TSelectArchivesTypeForm window;
        QString name = QStringLiteral("before");
        QString condition = QStringLiteral("before");
        // Closed without a choice: true, and nothing handed back.
        onNextModal([](QWidget* m) { m->findChild<QPushButton*>(QStringLiteral("Button_Close"))->click(); });
        // A true result means no type was chosen; name keeps its previous value.
        QVERIFY(PickTypeCondition(&window, &name, &condition, alias));
        QCOMPARE(name, QStringLiteral("before"));

        onNextModal([](QWidget* m) {
            auto* tree = m->findChild<TQnTreeView*>();
            tree->root()->setExpanded(true);
            tree->setCurrentItem(tree->nodesWithKey(QStringLiteral("001")).first());
            m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click();
        });
        // A false result follows a choice, and name receives the chosen type's name.
        QVERIFY(!PickTypeCondition(&window, &name, &condition, alias));
        QCOMPARE(name, QStringLiteral("文书档案"));
        // With an alias, the condition's columns are written as M.; without one, the bare
        // ARCHIVE_TYPE_ID column appears.
        QVERIFY(condition.contains(alias.isEmpty() ? QStringLiteral("ARCHIVE_TYPE_ID") : QStringLiteral("M.")));
        // The condition is joined right after WHERE with no separator added here, and the alias
        // directly follows the table name.
        auto q = OpenSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE ") +
                         (alias.isEmpty() ? QString() : alias) + QStringLiteral(" WHERE") + condition +
                         QStringLiteral(" ORDER BY ARCHIVE_RECORD_ID"));
        QVERIFY(q);
        QStringList got;
        while (q->next())
            got << q->value(0).toString();
        QCOMPARE(got.join(','), rows);
    }
};

QTEST_MAIN(TestArchiveTypePrint)
#include "tst_archivetypeprint.moc"
