/*
 * Drives the small modal pickers and editors through their public helpers, then checks what each
 * one returns, shows and reports. A test that opens a modal window first registers a handler with
 * ComponentTest::onNextModal. That handler acts on the window while the helper's call is still
 * blocked, and it captures values by reference so they can be checked after the call returns.
 * init() fixes the clock at 2009-03-25 10:00 for every test and cleanup() releases it, which the
 * date tests rely on. Messages shown to the user are observed through a RecordingSink.
 */
#include "ComponentTestSupport.h"

#include "TestSupport.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "gui/dialogs/DateForm.h"
#include "gui/dialogs/OpenDirDialog.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/SetTitleNameForm.h"
#include "gui/dialogs/ShowPictureForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

// The small shared windows: the date window, the option choosers, the sort chooser, the folder picker, the
// picture viewer and the detail title editor.
class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    // Every test sees 2009-03-25 10:00 as now, and the "nothing" row of pickDateStart expects
    // exactly this date; cleanup() drops the fixed time again so it does not carry over.
    void init() { Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(10, 0))); }
    void cleanup() { Clock::clearFixed(); }

    // A plain date parses directly and a trailing time is ignored. Empty text falls back to the
    // second argument. Text that does not parse, with no fallback, gives today from the fixed
    // clock.
    void pickDateStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QDate>("date");
        QTest::newRow("date") << "2008-11-05"
                              << "" << QDate(2008, 11, 5);
        QTest::newRow("with time") << "2008-11-05 10:30"
                                   << "" << QDate(2008, 11, 5);
        QTest::newRow("fallback") << ""
                                  << "2001-02-03" << QDate(2001, 2, 3);
        QTest::newRow("nothing") << "abc"
                                 << "" << QDate(2009, 3, 25);
    }
    void pickDateStart()
    {
        QFETCH(QString, text);
        QFETCH(QString, fallback);
        QFETCH(QDate, date);
        // The :: reaches the free function under test, since this slot has the same name.
        QCOMPARE(::pickDateStart(text, fallback), date);
    }

    void pickDate()
    {
        QString title, label;
        // The handler runs while PickDate is blocked in the modal window, so title and label are
        // only compared after PickDate returns.
        ComponentTest::onNextModal([&](QWidget* m) {
            auto* form = qobject_cast<TDateForm*>(m);
            QVERIFY(form);
            title = form->windowTitle();
            label = form->TitleLabel()->text();
            // Prior year and then prior month from 2008-11-05 give 2007-10-05 in the label, which
            // uses dashes, while PickDate returns the same date with slashes.
            form->findChild<QAbstractButton*>(QStringLiteral("button_PriorYear"))->click();
            form->findChild<QAbstractButton*>(QStringLiteral("button_PriorMonth"))->click();
            QCOMPARE(form->TitleLabel()->text(), QStringLiteral("2007-10-05"));
            // F3 accepts the shown date.
            QTest::keyClick(form, Qt::Key_F3);
        });
        QCOMPARE(PickDate(QStringLiteral("2008-11-05"), QString()), QStringLiteral("2007/10/05"));
        QCOMPARE(title, QStringLiteral("日期选择窗口"));
        QCOMPARE(label, QStringLiteral("2008-11-05"));
        // F4 closes without a choice, so PickDate returns an empty string; empty arguments still
        // open the window.
        ComponentTest::onNextModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_F4); });
        QVERIFY(PickDate(QString(), QString()).isEmpty());
    }

    // Expected group heights for two, three and four options step by 24 and then by 16 pixels, so
    // they are listed per row rather than computed.
    void choosers_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("height");
        QTest::newRow("two") << 2 << 89;
        QTest::newRow("three") << 3 << 113;
        QTest::newRow("four") << 4 << 129;
    }
    void choosers()
    {
        QFETCH(int, options);
        QFETCH(int, height);
        TSelectItemForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("打印选择窗口"));
        QStringList items;
        for (int i = 0; i < options; ++i)
            items << QStringLiteral("选项%1").arg(i + 1);
        form.RadioGroup()->setItems(items);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.RadioGroup()->height(), height);
        // itemIndex() is zero-based and chosen() one-based: the first option, index 0, is reported
        // as 1 once OK accepts.
        QCOMPARE(form.RadioGroup()->itemIndex(), 0);
        ComponentTest::shoot(&form, QStringLiteral("chooser-%1").arg(options));
        form.okButton()->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.chosen(), 1);
    }

    void chooseFunctions()
    {
        ComponentTest::onNextModal([](QWidget* m) {
            QCOMPARE(m->windowTitle(), QStringLiteral("选择"));
            m->findChild<QRadioButton*>(QStringLiteral("RadioButton3"))->setChecked(true);
            m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click();
        });
        // ChooseOne4 returns the one-based number of the checked option, 3 for RadioButton3.
        QCOMPARE(ChooseOne4("a", "b", "c", "d", QStringLiteral("选择")), 3);

        ComponentTest::onNextModal([](QWidget* m) {
            // The leading 2 passed to ChooseOne2 pre-checks RadioButton2, and OK then returns that
            // same 2.
            QVERIFY(m->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->isChecked());
            m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click();
        });
        QCOMPARE(ChooseOne2(2, "a", "b", "t"), 2);

        ComponentTest::onNextModal([](QWidget* m) {
            // ChooseQuery2's window stays on top, and closing it without OK yields 0.
            QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);
            m->findChild<QPushButton*>(QStringLiteral("Button_Close"))->click();
        });
        QCOMPARE(ChooseQuery2("a", "b", "t"), 0);

        // ChooseQuery2Pre with 2 returns the pre-selected option when OK is pressed with nothing
        // changed.
        ComponentTest::onNextModal(
            [](QWidget* m) { m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click(); });
        QCOMPARE(ChooseQuery2Pre(2, "a", "b", "t"), 2);
    }

    void noOptions()
    {
        RecordingSink sink;
        TSelectItemForm form;
        form.show();
        // With no items set, OK only reports the message and leaves the form open instead of
        // accepting.
        form.okButton()->click();
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("必须选择一个选项")}));
        QVERIFY(form.isVisible());
    }

    void sortOrder()
    {
        // Nine columns, each paired with the caption at the same index; each option's text wraps
        // its caption, so the first reads 按档案编号排序.
        const QStringList columns = {"ARCHIVE_ID",  "ARCHIVE_NAME", "DATE_FIELD1", "TEXT_FIELD1", "TEXT_FIELD2",
                                     "TEXT_FIELD3", "TEXT_FIELD4",  "TEXT_FIELD5", "TEXT_FIELD6"};
        const QStringList captions = {"档案编号", "档案名称", "归档日期", "a", "b", "c", "d", "e", "f"};
        QString orderBy;
        int windowHeight = 0, groupHeight = 0;
        QString first;
        ComponentTest::onNextModal([&](QWidget* m) {
            windowHeight = m->height();
            groupHeight = m->findChild<QWidget*>(QStringLiteral("RadioGroup"))->height();
            first = m->findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->text();
            ComponentTest::shoot(m, QStringLiteral("sortorder"));
            m->findChild<QRadioButton*>(QStringLiteral("RadioButton3"))->setChecked(true);
            m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click();
        });
        // The third argument is put before the column with a dot: the third option is DATE_FIELD1,
        // so with M the result is " ORDER BY M.DATE_FIELD1".
        QVERIFY(ChooseSortOrder(columns, captions, QStringLiteral("M"), &orderBy, QStringLiteral("排序")));
        QCOMPARE(first, QStringLiteral("按档案编号排序"));
        // Window and group heights expected for nine options.
        QCOMPARE(windowHeight, 252);
        QCOMPARE(groupHeight, 166);
        QCOMPARE(orderBy, QStringLiteral(" ORDER BY M.DATE_FIELD1"));

        ComponentTest::onNextModal(
            [](QWidget* m) { m->findChild<QPushButton*>(QStringLiteral("Button_ok"))->click(); });
        // An empty prefix leaves the bare column name, and OK with nothing touched takes the first
        // option.
        QVERIFY(ChooseSortOrder({"ARCHIVE_ID"}, {"档案编号"}, QString(), &orderBy, QString()));
        QCOMPARE(orderBy, QStringLiteral(" ORDER BY ARCHIVE_ID"));

        ComponentTest::onNextModal(
            [](QWidget* m) { m->findChild<QPushButton*>(QStringLiteral("Button_Close"))->click(); });
        // Close makes ChooseSortOrder return false and clears the order-by text left from the
        // previous call.
        QVERIFY(!ChooseSortOrder({"ARCHIVE_ID"}, {"档案编号"}, QString(), &orderBy, QString()));
        QVERIFY(orderBy.isEmpty());
    }

    // Every expected rectangle works out against an area 400 wide and 270 high inside the 400x300
    // panel: centred, and scaled down by the smaller ratio when too big. For "too tall", 270/600 =
    // 0.45 gives 45x270 at x = (400 - 45) / 2 = 177.5, rounded to 178. For "both", min(400/800,
    // 270/1200) = 0.225 gives 180x270 at x = 110.
    void fitRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("small, centred") << QSize(100, 50) << QSize(400, 300) << QRect(150, 110, 100, 50);
        QTest::newRow("twice as wide") << QSize(800, 100) << QSize(400, 300) << QRect(0, 110, 400, 50);
        QTest::newRow("too tall") << QSize(100, 600) << QSize(400, 300) << QRect(178, 0, 45, 270);
        QTest::newRow("both") << QSize(800, 1200) << QSize(400, 300) << QRect(110, 0, 180, 270);
        // A picture that already fits keeps its size: 390 wide lands at x = (400 - 390) / 2 = 5.
        QTest::newRow("nearly fits") << QSize(390, 50) << QSize(400, 300) << QRect(5, 110, 390, 50);
    }
    void fitRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, panel);
        QFETCH(QRect, rect);
        QCOMPARE(TShowPictureForm::fitRect(picture, panel), rect);
    }

    void pictureViewer()
    {
        RecordingSink sink;
        QTemporaryDir dir;
        // The file holds JPEG data behind an unrelated extension; the case of the extension in the
        // second LoadPicture argument does not matter, as .JpG shows.
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString jpg = dir.filePath(QStringLiteral("a.stored"));
        QVERIFY(image.save(jpg, "JPEG"));
        TShowPictureForm form;
        QVERIFY(form.LoadPicture(jpg, QStringLiteral("照片.JpG")));
        QVERIFY(form.hasPicture());
        form.setWindowState(Qt::WindowNoState);
        form.resize(640, 480);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // In a 640x480 window the 300x200 picture fits, so fitPicture keeps its size and only its
        // position is recorded.
        form.fitPicture();
        const QPoint before = form.Image1()->pos();
        QCOMPARE(form.Image1()->size(), QSize(300, 200));
        ComponentTest::shoot(&form, QStringLiteral("picture"));
        // Dragging moves the picture by the mouse's way.
        const QPoint start = form.Image1()->geometry().center();
        QTest::mousePress(form.Label1(), Qt::LeftButton, {}, start);
        // The move event is built by hand so that it carries the held left button, as a real drag
        // would.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), QPointF(start + QPoint(30, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.Label1(), &move);
        QTest::mouseRelease(form.Label1(), Qt::LeftButton, {}, start + QPoint(30, 20));
        // The picture moves by the same 30,20 as the mouse.
        QCOMPARE(form.Image1()->pos(), before + QPoint(30, 20));
        QVERIFY(sink.texts().isEmpty());

        TShowPictureForm other;
        // Given a .png name, the same JPEG data loads without error but yields no picture and no
        // message.
        QVERIFY(other.LoadPicture(jpg, QStringLiteral("a.png")));
        QVERIFY(!other.hasPicture());
        QVERIFY(sink.texts().isEmpty());

        const QString broken = dir.filePath(QStringLiteral("broken"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        // A file that is not an image gives two messages, in this order.
        ShowPicture(QStringLiteral("照片"), broken, QStringLiteral("x.bmp"));
        QCOMPARE(sink.texts(),
                 QStringList({QStringLiteral("图形文件装载过程发生错误"), QStringLiteral("图片文件打开错误")}));
    }

    void titleEditor()
    {
        TestEnv env;
        // The database environment must be ready before MainForm is built; if it is not, the test
        // stops with its error text.
        QVERIFY2(env.ok(), qPrintable(env.error()));
        RecordingSink sink;
        // The main window names its detail query entry and tool button after the detail name.
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.show();
        QCOMPARE(AppContext::instance().DetailName, QStringLiteral("档案明细资料"));
        QAction* entry = main.entry(QStringLiteral("action_DetailQuery"));
        QVERIFY(entry);
        // The entry's text is the detail name followed by 查询管理.
        QCOMPARE(entry->text(), QStringLiteral("档案明细资料查询管理"));
        auto* tool = main.findChild<QAction*>(QStringLiteral("tool_DetailQuery"));
        QVERIFY(tool);

        TSetTitleNameForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("标题编辑修改窗口"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.QnEdit1()->text(), QStringLiteral("档案明细资料"));
        // The edit starts with the current detail name and holds at most 18 characters.
        QCOMPARE(form.QnEdit1()->maxLength(), 18);
        // A title made only of spaces is refused with a message, and the form stays open.
        form.QnEdit1()->setText(QStringLiteral("  "));
        form.okButton()->click();
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("必须输入标题")}));
        QVERIFY(form.isVisible());
        ComponentTest::commitText(form.QnEdit1(), QStringLiteral("卷内文件"));
        form.QnEdit1()->setText(QStringLiteral("卷内文件"));
        ComponentTest::shoot(&form, QStringLiteral("titleform"));
        form.okButton()->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // After OK, ReadProgramName(1, 3, ...) reads the new title back and AppContext holds it.
        // The main window's entry text and tool tip change at once, with no restart.
        QCOMPARE(ReadProgramName(1, 3, QStringLiteral("查询管理")), QStringLiteral("卷内文件"));
        QCOMPARE(AppContext::instance().DetailName, QStringLiteral("卷内文件"));
        QCOMPARE(entry->text(), QStringLiteral("卷内文件查询管理"));
        QCOMPARE(tool->toolTip(), QStringLiteral("卷内文件查询管理"));
    }

    void folderPicker()
    {
        RecordingSink sink;
        QTemporaryDir dir;
        // A subfolder is created so the picked folder is not empty.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("备份/a")));
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("备份"));
        TOpenDirDialog dialog;
        // The Save type gives the window title that the handler checks.
        dialog.DialogType = TOpenDirDialog::Save;
        ComponentTest::onNextModal([&](QWidget* m) {
            auto* form = qobject_cast<TDirOpenForm*>(m);
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QStringLiteral("选择要存放的目录"));
            form->selectFolder(folder);
            QCOMPARE(form->Edit1()->text(), folder);
            ComponentTest::shoot(form, QStringLiteral("dirform"));
            form->okButton()->click();
        });
        QVERIFY(dialog.Execute());
        // FolderName returns the chosen path with a trailing slash added.
        QCOMPARE(dialog.FolderName(), folder + QLatin1Char('/'));

        // The second showing starts where the first ended; the root keeps its one "/".
        ComponentTest::onNextModal([&](QWidget* m) {
            auto* form = qobject_cast<TDirOpenForm*>(m);
            QCOMPARE(form->windowTitle(), QStringLiteral("选择要存放的目录"));
            // Edit1 shows the previous folder without the trailing slash that FolderName added.
            QCOMPARE(form->Edit1()->text(), folder);
            form->selectFolder(QStringLiteral("/"));
            form->okButton()->click();
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FolderName(), QStringLiteral("/"));

        // The Open type shows a different title; closing with button_close makes Execute return
        // false.
        dialog.DialogType = TOpenDirDialog::Open;
        ComponentTest::onNextModal([&](QWidget* m) {
            QCOMPARE(m->windowTitle(), QStringLiteral("选择要保存的目录"));
            m->findChild<QPushButton*>(QStringLiteral("button_close"))->click();
        });
        QVERIFY(!dialog.Execute());
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
