/*
 * Drives TQnThread, the progress window for long loops, only through its public calls. ShowWindow
 * makes one TThreadForm visible, sets an override cursor and makes the form the application's
 * active modal widget; HideWindow releases the form, so form() turns null, and removes the cursor.
 * Caption, maximum, bar visibility, kind and stop button are given before ShowWindow and applied
 * to the new form, while SetPosition and SetMax keep acting on it afterwards. The loop polls
 * Stopped(), which the stop button sets and the next ShowWindow clears.
 */
#include "gui/dialogs/QnThread.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The progress window of long loops: one window however often it is shown, the stop flag polled by the loop,
// and no other window of the program taking input while it is up.
class TestQnThread : public QObject
{
    Q_OBJECT

private slots:
    void stoppedWithoutWindow()
    {
        // A fresh object has no form yet, so both flags must read false with no window to ask.
        TQnThread thread;
        QVERIFY(!thread.Stopped());
        QVERIFY(!thread.Active());
    }

    void showTwiceShowsOne()
    {
        TQnThread thread;
        thread.setCaption(QStringLiteral("正在备份数据....."));
        thread.ShowWindow();
        thread.ShowWindow();
        // Only visible TThreadForm top-level widgets are counted, so the second ShowWindow must
        // reuse the first window rather than add another visible one.
        const QWidgetList tops = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(tops.begin(), tops.end(),
                               [](QWidget* w) { return qobject_cast<TThreadForm*>(w) && w->isVisible(); }),
                 1);
        QVERIFY(thread.Active());
        QCOMPARE(thread.form()->windowTitle(), QStringLiteral("正在备份数据....."));
        // The override cursor belongs to the shown state; it must be gone after HideWindow, or the
        // whole application would keep the overridden cursor.
        QVERIFY(QApplication::overrideCursor());
        thread.HideWindow();
        QVERIFY(!thread.Active());
        QVERIFY(!thread.form());
        QVERIFY(!QApplication::overrideCursor());
    }

    void barsAndHeights_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("height");
        // The rows differ only in the stop button, and only the expected height changes with it;
        // the width checked below is the same in both rows.
        QTest::newRow("with stop") << true << 194;
        QTest::newRow("without stop") << false << 158;
    }
    void barsAndHeights()
    {
        QFETCH(bool, stop);
        QFETCH(int, height);
        TQnThread thread;
        thread.setShowStopButton(stop);
        thread.SetMax(40); // remembered before the window exists
        thread.setProgressBar1(true);
        thread.setKind(crDelete);
        thread.ShowWindow();
        TThreadForm* form = thread.form();
        QVERIFY(form);
        QCOMPARE(form->width(), 355);
        QCOMPARE(form->height(), height);
        QCOMPARE(form->ProgressBar1()->maximum(), 40);
        QVERIFY(form->ProgressBar1()->isVisible());
        QVERIFY(!form->ProgressBar2()->isVisible());
        QVERIFY(!form->ProgressBar3()->isVisible());
        // The animation runs with the kind given to setKind before showing, passed through
        // unchanged.
        QVERIFY(form->animate()->isRunning());
        QCOMPARE(form->animate()->kind(), crDelete);
        // Without the stop button it lies outside the visible area: the user cannot stop the loop.
        const bool reachable = form->stopButton()->geometry().bottom() < form->height();
        QCOMPARE(reachable, stop);
        thread.SetPosition(12);
        QCOMPARE(form->ProgressBar1()->value(), 12);
        // Lowering the maximum below the current position, 12 against a new maximum of 10, resets
        // the bar to 0 instead of clamping it to 10.
        thread.SetMax(10);
        QCOMPARE(form->ProgressBar1()->value(), 0);
        thread.HideWindow();
    }

    // The caption stands over the highest bar shown, the bars stack down to 停止, nothing overlaps.
    void barsStackUnderTheCaption_data()
    {
        QTest::addColumn<int>("bars");
        QTest::newRow("one bar") << 1;
        QTest::newRow("two bars") << 2;
        QTest::newRow("three bars") << 3;
    }
    void barsStackUnderTheCaption()
    {
        QFETCH(int, bars);
        TQnThread thread;
        thread.setShowStopButton(true);
        thread.setCaption(QStringLiteral("正在备份数据....."));
        // Bars are switched on from 1 upward, so the rows cover the layout for one, two and three
        // bars.
        for (int b = 1; b <= bars; ++b)
            thread.setBarShown(b, true);
        thread.ShowWindow();
        TThreadForm* form = thread.form();
        QCOMPARE(form->captionLabel()->text(), QStringLiteral("正在备份数据....."));
        QRect above = form->captionLabel()->geometry();
        QVERIFY(form->animate()->geometry().bottom() < above.top());
        // Walks from the highest-numbered bar down to bar 1, each rectangle required to start
        // below the previous one; with three bars the order from the top is caption, bar 3, bar 2,
        // bar 1, then the stop button.
        for (int b = bars; b >= 1; --b) {
            const QRect r = form->bar(b)->geometry();
            // The bar number is the failure message, so a report names the bar that overlaps.
            QVERIFY2(above.bottom() < r.top(), qPrintable(QString::number(b)));
            above = r;
        }
        QVERIFY(above.bottom() < form->stopButton()->geometry().top());
        // Pictures are written only when VUZAZO_GRAB_DIR is set; the position of 40 just fills the
        // bars for the picture, and each bar count gets its own file.
        if (qEnvironmentVariableIsSet("VUZAZO_GRAB_DIR")) {
            thread.SetPosition(40);
            form->grab().save(qEnvironmentVariable("VUZAZO_GRAB_DIR") + QStringLiteral("/thread-%1.png").arg(bars));
        }
        thread.HideWindow();
    }

    void stopPressedEndsLoop()
    {
        TQnThread thread;
        thread.setShowStopButton(true);
        thread.setCaption(QStringLiteral("正在删除....."));
        thread.SetMax(1000);
        thread.setProgressBar1(true);
        thread.ShowWindow();
        int done = 0;
        // Stopped() is polled before each step, as a real loop would; the click comes after the
        // sixth SetPosition at i == 5, so the check at i == 6 breaks and done stays at 6.
        for (int i = 0; i < 1000; ++i) {
            if (thread.Stopped())
                break;
            thread.SetPosition(i + 1);
            ++done;
            if (i == 5)
                QTest::mouseClick(thread.form()->stopButton(), Qt::LeftButton);
        }
        QCOMPARE(done, 6);
        thread.HideWindow();
        // Showing again resets the flag.
        thread.ShowWindow();
        QVERIFY(!thread.Stopped());
        thread.HideWindow();
    }

    void otherWindowsTakeNoInput()
    {
        QWidget other;
        auto* button = new QPushButton(QStringLiteral("关闭F12"), &other);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        button->setGeometry(10, 10, 100, 30);
        other.resize(200, 60);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // Clicks go through the window system, where a modal window blocks the others.
        const auto click = [&] { QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25)); };
        click();
        QCOMPARE(clicks, 1);

        TQnThread thread;
        thread.setShowStopButton(true);
        thread.ShowWindow();
        // The progress form is the active modal widget, which is what makes the window system drop
        // the click on the other window below.
        QCOMPARE(QApplication::activeModalWidget(), thread.form());
        click();
        QCOMPARE(clicks, 1);
        // Neither the user nor Escape closes it.
        thread.form()->close();
        QVERIFY(thread.form()->isVisible());
        QTest::keyClick(thread.form(), Qt::Key_Escape);
        QVERIFY(thread.form()->isVisible());
        thread.HideWindow();
        // Once the form is hidden the other window takes clicks again, so the counter moves from 1
        // to 2.
        click();
        QCOMPARE(clicks, 2);
    }
};

QTEST_MAIN(TestQnThread)
#include "tst_qnthread.moc"
