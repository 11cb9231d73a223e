#include "ShellTestSupport.h"

#include "core/db/Sql.h"
#include "gui/forms/QnMain.h"
#include "gui/shell/MainForm.h"

#include <QAction>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// Program windows stay above the main window, and boxes above their window, under a real window manager:
// the program runs at an Xvfb display with openbox, and the manager's own stacking list is read back.
class TestStacking : public QObject
{
    Q_OBJECT

    struct Display
    {
        QProcess server;
        QProcess manager;
        QProcessEnvironment env;
        QString managerOutput;
        ~Display()
        {
            // Terminated, not killed: Xvfb then removes its lock and socket for the next run.
            for (QProcess* p : {&manager, &server}) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    };
    std::unique_ptr<Display> m_display;
    QString m_xprop;

    bool managerUp() const
    {
        QProcess p;
        p.setProcessEnvironment(m_display->env);
        p.start(m_xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
        p.waitForFinished();
        return p.readAllStandardOutput().contains("window id");
    }

    // The manager is up once it has set its check window on the root. On a loaded machine it may fail to
    // come up at the first try; it is started again then.
    bool startManager(const QString& openbox)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcess& manager = m_display->manager;
            if (manager.state() != QProcess::NotRunning) {
                manager.kill();
                manager.waitForFinished();
            }
            manager.setProcessEnvironment(m_display->env);
            manager.setProcessChannelMode(QProcess::MergedChannels);
            manager.start(openbox, {"--sm-disable"});
            if (!manager.waitForStarted())
                continue;
            for (int i = 0; i < 300 && manager.state() == QProcess::Running; ++i) {
                if (managerUp())
                    return true;
                QTest::qWait(100);
            }
            m_display->managerOutput += QString::fromLocal8Bit(manager.readAll());
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString openbox = QStandardPaths::findExecutable("openbox");
        m_xprop = QStandardPaths::findExecutable("xprop");
        if (xvfb.isEmpty() || openbox.isEmpty() || m_xprop.isEmpty())
            QSKIP("needs Xvfb, openbox and xprop (scripts/install-deps installs them)");
        m_display = std::make_unique<Display>();
        QProcess& server = m_display->server;
        server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        QVERIFY(server.waitForStarted());
        while (!server.canReadLine())
            QVERIFY2(server.waitForReadyRead(20000), "Xvfb did not start");
        m_display->env = QProcessEnvironment::systemEnvironment();
        m_display->env.insert("DISPLAY", ":" + QString::fromLatin1(server.readLine().trimmed()));
        m_display->env.insert("QT_QPA_PLATFORM", "xcb");
        QVERIFY2(startManager(openbox), qPrintable("openbox did not come up: " + m_display->managerOutput));
    }
    void cleanupTestCase() { m_display.reset(); }

    void programWindowsStayInFront_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::newRow("type window") << "action_ArchiveType"
                                     << "ArchiveTypeForm";
        QTest::newRow("organisation window") << "action_Company"
                                             << "CompanyForm";
    }
    void programWindowsStayInFront()
    {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        const QProcessEnvironment& env = m_display->env;
        QVERIFY2(managerUp(), qPrintable("openbox went away: " + m_display->managerOutput +
                                         QString::fromLocal8Bit(m_display->manager.readAll())));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--child", entry, window});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains("window above main: yes"), qPrintable(out));
        QVERIFY2(out.contains("box above window: yes"), qPrintable(out));
    }
};

namespace {

// The manager's stacking order, bottom first.
QList<quint64> stacking()
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    p.waitForFinished();
    QList<quint64> ids;
    const QString text = QString::fromLatin1(p.readAllStandardOutput());
    for (QString part : text.mid(text.indexOf('#') + 1).split(',')) {
        part = part.trimmed();
        bool ok = false;
        const quint64 id = part.toULongLong(&ok, 16);
        if (ok)
            ids << id;
    }
    return ids;
}

bool above(QWidget* upper, QWidget* lower)
{
    const QList<quint64> ids = stacking();
    const qsizetype u = ids.indexOf(upper->winId());
    const qsizetype l = ids.indexOf(lower->winId());
    return u >= 0 && l >= 0 && u > l;
}

// Waits for the manager to act on what was asked of it.
bool settle(const std::function<bool()>& done)
{
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(50);
        if (done())
            return true;
    }
    return false;
}

// The program at the display: the main window, a program window from its menu, then the main window brought
// forward as a click on its background does; the program window must stay above it.
int runChild(const QString& entry, const QString& windowName)
{
    ShellTest::setUp();
    TestEnv env;
    if (!env.ok())
        return 2;
    TestEnv::exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DELETE_RIGHT, "
                  "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) SELECT '001', COMPOSE_ID, PROGRAM_ID, "
                  "'是', '是', '是', '是', '是', '是', '是' FROM SYS_PROGRAM_TABLE");
    MainForm main;
    main.setFirstShowingEnabled(false);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        return 3;
    main.entry(entry)->trigger();
    QWidget* form = main.QnMain()->openWindow(windowName);
    if (!form || !QTest::qWaitForWindowExposed(form))
        return 4;
    if (!settle([&] { return above(form, &main); }))
        std::printf("window above main at first: no\n");
    main.raise();
    main.activateWindow();
    QTest::qWait(300);
    std::printf("window above main: %s\n", settle([&] { return above(form, &main); }) ? "yes" : "no");
    // A box over the program window stays above it too, with the main window raised meanwhile.
    bool boxAbove = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box) {
            if (!QTest::qWaitForWindowExposed(box))
                std::printf("box not shown\n");
            main.raise();
            QTest::qWait(300);
            boxAbove = settle([&] { return above(box, form) && above(form, &main); });
            if (const QString shot = qEnvironmentVariable("VUZAZO_STACKING_SHOT"); !shot.isEmpty())
                QProcess::execute("import", {"-window", "root", shot + "-" + windowName + ".png"});
            box->close();
        }
    });
    GuiMessageSink::setTestMode(false);
    QnMessageBox::warning(form, QStringLiteral("档案类别名称必须有一个值"));
    std::printf("box above window: %s\n", boxAbove ? "yes" : "no");
    std::fflush(stdout);
    form->close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestStacking test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stacking.moc"
