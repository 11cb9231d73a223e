/*
 * Drives the report designer TCreportForm through its actions, key presses and mouse clicks,
 * answers every modal dialog ahead of time, and checks the TReportControl model, the undo stack
 * and the saved bytes. Templates are saved to one of three places: a registered file in the
 * database folder, a file of the user's choice, or a row of a template table. settingsFor builds
 * designer settings with three print fields, and onNext and onNextModal act on the next modal
 * window. streamOf serialises the report so that states can be compared byte for byte. Each test
 * builds its own TestEnv, and init and cleanup replace the RecordingSink that collects messages
 * and hands out queued answers.
 */
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "core/common/MessageSink.h"
#include "core/report/DeliveredTemplates.h"
#include "core/report/ReportDesignDocument.h"
#include "core/report/ReportRowSource.h"
#include "core/report/TemplateStore.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/report/BorderForm.h"
#include "gui/report/ColorForm.h"
#include "gui/report/CreportForm.h"
#include "gui/report/DiagonalForm.h"
#include "gui/report/MarginkForm.h"
#include "gui/report/NewTableForm.h"
#include "gui/report/PreviewForm.h"
#include "gui/report/ReportDesignView.h"
#include "gui/report/ReportPrinting.h"
#include "gui/report/SavePrintTableEditForm.h"
#include "gui/report/SavePrintTableForm.h"
#include "gui/report/VSplitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

using ComponentTest::onNextModal;
using ComponentTest::shoot;

namespace {

// The defaults give the ArchiveForm group and kind M. Each of the three fields becomes a
// PrintField with its column name, its caption, kind M and both flags true, so the designer's
// field lists hold those three captions.
ReportDesignerSettings settingsFor(const QString& folder, const QString& group = QStringLiteral("ArchiveForm"),
                                   const QString& kind = QStringLiteral("M"))
{
    ReportDesignerSettings s;
    s.reportGroup = group;
    s.kind = kind;
    s.place.folder = folder;
    s.companyName = QStringLiteral("测试档案室");
    for (auto [n, c] : {std::pair{"ARCHIVE_ID", "档案编号"}, {"ARCHIVE_NAME", "档案名称"}, {"DATE_FIELD1", "档案日期"}})
        s.printFields << PrintField{QString::fromLatin1(n), QString::fromUtf8(c), QStringLiteral("M"), true, true};
    return s;
}

// Runs action on the next modal window of type T, from within its own event loop (windows of other types
// that come and go meanwhile are left alone). Gives up after a few seconds.
template <typename T> void onNext(std::function<void(T*)> action)
{
    // The elapsed timer is on the heap so the copied lambda and the connection share one start
    // time; it is deleted together with the timer. After 5000 ms the timer stops without calling
    // action.
    auto* timer = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, started, action] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        // A window of another type casts to null and is skipped, so a message box shown before the
        // awaited window does not use up the action.
        if ((modal && modal->isVisible()) || started->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete started;
            if (modal)
                action(modal);
        }
    });
    timer->start();
}

// Chooses option (1-based) in the next choice window and confirms it.
void chooseNext(int option)
{
    // Callers count options from 1 and the radio group from 0. The tests use 1 to save into the
    // registered templates and 2 for a file of the user's choice.
    onNext<TSelectItemForm>([option](TSelectItemForm* form) {
        QCOMPARE(form->windowTitle().isEmpty(), false);
        form->RadioGroup()->setItemIndex(option - 1);
        form->okButton()->click();
    });
}

// Presses answer in the next QMessageBox and, when text is given, copies the box's text into it
// first.
void answerSaveQuestion(QMessageBox::StandardButton answer, QString* text = nullptr)
{
    onNext<QMessageBox>([answer, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        box->button(answer)->click();
    });
}

QByteArray streamOf(TCreportForm& form)
{
    // The serialised report that tests compare with files and with earlier states.
    return form.document().report().saveToBytes();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A dialog that closed leaves no active window on this platform; the window manager would give it back.
void activate(QWidget& w)
{
    // Key presses go to the active window, so tests call this after a dialog closed and before
    // sending keys to the form.
    w.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &w);
}

void click(TCreportForm& form, TReportCell* cell, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    ReportDesignView* v = form.view();
    // Clicks at the cell's centre in view coordinates, so the view's own hit test picks the cell.
    QTest::mouseClick(v, Qt::LeftButton, mods, v->cellCenter(cell));
}

// A field dragged from a list and dropped on a cell, as the window system delivers it.
void dropField(TCreportForm& form, QListWidget* list, int row, TReportCell* cell)
{
    ReportDesignView* v = form.view();
    // The list model produces the same MIME data a drag from that row would carry.
    QMimeData* data = list->model()->mimeData({list->model()->index(row, 0)});
    QVERIFY(data);
    const QPointF at = v->cellCenter(cell);
    // The enter and move events must both be accepted by the view, or the drop that follows would
    // not count as a drop on the cell.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &drop);
    // The events do not own the MIME data, so it is deleted here.
    delete data;
}

} // namespace

// init gives each test a fresh RecordingSink. Tests read the texts it collected and queue yes or
// no answers on it for questions the form will ask.
class TestCreportForm : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_sink = std::make_unique<RecordingSink>(); }
    void cleanup() { m_sink.reset(); }

    // A template drawn from nothing with lines, cells, a merge, borders, a font, typed text and a dropped
    // field, saved in the database, opened again and compared.
    void designFromNothingSaveAndReopen()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const ReportDesignerSettings settings = settingsFor(env.databaseDir());
        QString printId;
        QByteArray saved;
        {
            // The form lives in its own block, so it is destroyed before the stored template is
            // looked up and reopened.
            TCreportForm form(settings);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.windowTitle().contains(QStringLiteral("[无报表]")));
            TReportControl& r = form.document().report();

            // The new table dialog offers 10 rows by 6 columns; the test changes them to 3 by 4
            // and confirms with F3.
            onNextModal([](QWidget* w) {
                auto* f = qobject_cast<TfrmNewTable*>(w);
                QVERIFY(f);
                QCOMPARE(f->windowTitle(), QStringLiteral("请输入表格的行列的数目"));
                QCOMPARE(f->rows(), 10);
                QCOMPARE(f->columns(), 6);
                shoot(f, QStringLiteral("designer-newtable"));
                f->rowsEdit()->setText(QStringLiteral("3"));
                f->columnsEdit()->setText(QStringLiteral("4"));
                QTest::keyClick(f, Qt::Key_F3);
            });
            form.action(QStringLiteral("action_newTable"))->trigger();
            QCOMPARE(r.lineCount(), 3);
            QCOMPARE(r.line(0)->cellCount(), 4);

            // The title line: four cells merged into one.
            click(form, r.line(0)->cell(0));
            // A Shift click from the first to the fourth cell selects all four, and the merge
            // makes them one cell.
            click(form, r.line(0)->cell(3), Qt::ShiftModifier);
            QCOMPARE(r.selectedCells().size(), 4);
            form.action(QStringLiteral("action_merge"))->trigger();
            QCOMPARE(r.line(0)->cellCount(), 1);

            // One more line, appended.
            click(form, r.line(2)->cell(0));
            // The last line has focus, and the line count goes from 3 to 4.
            form.action(QStringLiteral("action_addLine"))->trigger();
            QCOMPARE(r.lineCount(), 4);

            // Title text typed in place, a bigger bold font from the format bar.
            QTest::mouseDClick(form.view(), Qt::LeftButton, Qt::NoModifier,
                               form.view()->cellCenter(r.line(0)->cell(0)));
            // The double click opens the in-place editor; clicking the cell again commits the
            // typed text.
            QPlainTextEdit* editor = form.view()->editor();
            QVERIFY(editor);
            ComponentTest::commitText(editor, QStringLiteral("档案目录"));
            click(form, r.line(0)->cell(0));
            QCOMPARE(r.line(0)->cell(0)->text(), QStringLiteral("档案目录"));
            QComboBox* size = form.findChild<QComboBox*>(QStringLiteral("FontSize"));
            // The undo count is taken before typing, so the whole size change can be counted as
            // one step.
            const int steps = form.document().undoStack()->count();
            size->lineEdit()->selectAll();
            QTest::keyClicks(size->lineEdit(), QStringLiteral("18"));
            QTest::keyClick(size->lineEdit(), Qt::Key_Return);
            // One step for the size, not one for each digit.
            QCOMPARE(form.document().undoStack()->count(), steps + 1);
            form.findChild<QToolButton*>(QStringLiteral("button_bold"))->click();
            form.findChild<QToolButton*>(QStringLiteral("button_center"))->click();
            // Weight 700 is bold.
            QCOMPARE(r.line(0)->cell(0)->logFont().weight, 700);
            QCOMPARE(qRound(r.line(0)->cell(0)->logFont().pointSize()), 18);
            QCOMPARE(r.line(0)->cell(0)->horzAlign(), 1);

            // Borders: only the bottom line, 2 pixels wide.
            onNextModal([](QWidget* w) {
                auto* f = qobject_cast<TBorderForm*>(w);
                QVERIFY(f);
                shoot(f, QStringLiteral("designer-border"));
                // None clears all four sides. Check 3 and width index 1 then give a bottom line
                // that is on with width 2.
                f->findChild<QPushButton*>(QStringLiteral("button_none"))->click();
                f->check(3)->setChecked(true);
                f->widthBox(3)->setCurrentIndex(1);
                f->okButton()->click();
            });
            form.action(QStringLiteral("action_border"))->trigger();
            const TReportCell* title = r.line(0)->cell(0);
            QVERIFY(!title->leftLine().isOn() && !title->topLine().isOn() && !title->rightLine().isOn());
            QCOMPARE(title->bottomLine(), (CellBorder{1, 2}));

            // A field dropped from the list, a field put by its button.
            auto* master = form.findChild<QListWidget*>(QStringLiteral("MasterFields"));
            auto* detail = form.findChild<QListWidget*>(QStringLiteral("DetailFields"));
            QCOMPARE(master->count(), 3);
            // Row 1 of the detail list is the name field. Dropped on a cell, it writes the caption
            // in square brackets and moves the focus there; the master button writes into the
            // focused cell with braces instead.
            dropField(form, detail, 1, r.line(1)->cell(1));
            QCOMPARE(r.line(1)->cell(1)->text(), QStringLiteral("[档案名称]"));
            QCOMPARE(r.focusCell(), r.line(1)->cell(1));
            click(form, r.line(1)->cell(0));
            master->setCurrentRow(0);
            form.findChild<QPushButton*>(QStringLiteral("button_addMaster"))->click();
            QCOMPARE(r.line(1)->cell(0)->text(), QStringLiteral("{档案编号}"));
            shoot(&form, QStringLiteral("designer-main"));

            // 另存为 into the database under a title.
            chooseNext(1);
            onNext<TSavePrintTableForm>([](TSavePrintTableForm* f) {
                shoot(f, QStringLiteral("designer-title"));
                f->titleEdit()->setText(QStringLiteral("档案目录"));
                f->okButton()->click();
            });
            // Before the save the template is changed and not stored; after it the template is
            // stored, unchanged, and savedSomething is set.
            QVERIFY(!form.isStored());
            QVERIFY(form.isChanged());
            QVERIFY(form.saveTemplateAs());
            QVERIFY(form.isStored());
            QVERIFY(!form.isChanged());
            QVERIFY(form.savedSomething());
            printId = form.printId();
            saved = streamOf(form);
        }
        // Registered identifiers start with BX. The file in the database folder is named by the
        // identifier and holds exactly the saved bytes.
        QVERIFY(printId.startsWith(QStringLiteral("BX")));
        const auto entry = TemplateStore::find(QStringLiteral("ArchiveForm"), printId);
        QVERIFY(entry);
        QCOMPARE(entry->printName, QStringLiteral("档案目录"));
        QCOMPARE(entry->printType, QStringLiteral("M"));
        QCOMPARE(fileBytes(QDir(env.databaseDir()).filePath(printId)), saved);

        // Opened again through the entry point the chooser uses.
        ReportDesignerSettings again = settings;
        again.printId = printId;
        again.title = entry->printName;
        TCreportForm form(again);
        // openStored is the call the chooser makes. Reopening must give the same bytes and leave
        // the form unchanged.
        QVERIFY(form.openStored(printId, entry->printName));
        QCOMPARE(streamOf(form), saved);
        const TReportControl& r = form.document().report();
        QCOMPARE(r.lineCount(), 4);
        QCOMPARE(r.line(0)->cell(0)->text(), QStringLiteral("档案目录"));
        QCOMPARE(r.line(1)->cell(1)->text(), QStringLiteral("[档案名称]"));
        QVERIFY(!form.isChanged());
    }

    // The entry point opens a stored template, and a save changes that template in place.
    void deliveredTemplatesChangeAndSave_data()
    {
        // One row per delivered template, named by its print name.
        QTest::addColumn<int>("index");
        for (int i = 0; i < DeliveredTemplates::entries().size(); ++i)
            QTest::newRow(qPrintable(DeliveredTemplates::entries().at(i).printName)) << i;
    }
    void deliveredTemplatesChangeAndSave()
    {
        QFETCH(int, index);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // registerAll writes the delivered templates into this environment, so each has a file
        // under its print id whose bytes are kept for comparison.
        QVERIFY(DeliveredTemplates::registerAll());
        const DeliveredTemplates::Entry& e = DeliveredTemplates::entries().at(index);
        const QString path = QDir(env.databaseDir()).filePath(e.printId);
        const QByteArray before = fileBytes(path);
        QVERIFY(!before.isEmpty());

        ReportDesignerSettings s = settingsFor(env.databaseDir(), e.printIndex, e.printType);
        TCreportForm form(s);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.openStored(e.printId, e.printName));
        QVERIFY(form.windowTitle().contains(e.printId));
        TReportControl& r = form.document().report();
        const int lines = r.lineCount();
        // A grey back colour on the first cell of the last line, and one more line.
        click(form, r.line(lines - 1)->cell(0));
        onNextModal([](QWidget* w) {
            auto* f = qobject_cast<TColorForm*>(w);
            QVERIFY(f);
            // The arguments give the text and back colours; the back colour is checked again after
            // reading the saved file.
            f->setColors(0x000000FF, 0x00C0C0C0);
            f->okButton()->click();
        });
        form.action(QStringLiteral("action_color"))->trigger();
        form.action(QStringLiteral("action_addLine"))->trigger();
        QCOMPARE(r.lineCount(), lines + 1);
        QVERIFY(form.isChanged());
        activate(form);
        // F2 saves the stored template in place. If the form still counts as changed, the sink's
        // texts are printed to show why.
        QTest::keyClick(&form, Qt::Key_F2);
        QVERIFY2(!form.isChanged(), qPrintable(m_sink->texts().join('|')));
        const QByteArray after = fileBytes(path);
        QCOMPARE(after, streamOf(form));
        QVERIFY(after != before);
        // There is still one template of that index and type, so the save did not add a row.
        QCOMPARE(TemplateStore::list(e.printIndex, e.printType).size(), 1);

        // Loading the file into a new control shows the change reached the disk.
        TReportControl reread;
        QVERIFY(reread.loadFromFile(path));
        QCOMPARE(reread.lineCount(), lines + 1);
        QCOMPARE(reread.line(lines - 1)->cell(0)->backColor(), 0x00C0C0C0u);
    }

    // Undo and redo through the window's commands, and the history's effect on "changed".
    void undoAndRedo()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        TCreportForm form(settingsFor(env.databaseDir()));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TReportControl& r = form.document().report();
        QVERIFY(!form.action(QStringLiteral("action_undo"))->isEnabled());
        // Confirms the default table of 10 lines by 6 cells.
        onNextModal([](QWidget* w) { qobject_cast<TfrmNewTable*>(w)->okButton()->click(); });
        form.action(QStringLiteral("action_newTable"))->trigger();
        const QByteArray table = streamOf(form);
        click(form, r.line(0)->cell(0));
        // A Ctrl click adds the cell below, so the merge joins two cells of the first column.
        click(form, r.line(1)->cell(0), Qt::ControlModifier);
        form.action(QStringLiteral("action_merge"))->trigger();
        const QByteArray merged = streamOf(form);
        onNextModal([](QWidget* w) {
            auto* f = qobject_cast<TVSplitForm*>(w);
            QVERIFY(f);
            shoot(f, QStringLiteral("designer-vsplit"));
            f->countBox()->setValue(3);
            f->okButton()->click();
        });
        form.action(QStringLiteral("action_vsplit"))->trigger();
        const QByteArray split = streamOf(form);
        QCOMPARE(r.line(0)->cellCount(), 8);
        QVERIFY(form.isChanged());

        activate(form);
        // Ctrl+Z and action_undo step back through the same stack, as Ctrl+Y and action_redo step
        // forward. Each state is compared with the stream saved right after that step.
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(streamOf(form), merged);
        form.action(QStringLiteral("action_undo"))->trigger();
        QCOMPARE(streamOf(form), table);
        QTest::keyClick(&form, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(streamOf(form), merged);
        form.action(QStringLiteral("action_redo"))->trigger();
        QCOMPARE(streamOf(form), split);
        // Three undos reach the empty start, where the form counts as unchanged again and the
        // title shows that there is no report.
        form.action(QStringLiteral("action_undo"))->trigger();
        form.action(QStringLiteral("action_undo"))->trigger();
        form.action(QStringLiteral("action_undo"))->trigger();
        QCOMPARE(r.lineCount(), 0);
        QVERIFY(!form.isChanged());
        QVERIFY(form.windowTitle().contains(QStringLiteral("[无报表]")));

        // Margins of the page setup are one step as well.
        form.action(QStringLiteral("action_redo"))->trigger();
        const QByteArray redone = streamOf(form);
        onNextModal([](QWidget* w) {
            auto* f = qobject_cast<TMarginkForm*>(w);
            QVERIFY(f);
            shoot(f, QStringLiteral("designer-margins"));
            f->marginBox(0)->setValue(30);
            f->okButton()->click();
        });
        form.action(QStringLiteral("action_pageSetup"))->trigger();
        QCOMPARE(r.leftMarginMm(), 30);
        form.action(QStringLiteral("action_undo"))->trigger();
        // Undo gives back the 20 mm margin and exactly the stream from before the page setup.
        QCOMPARE(r.leftMarginMm(), 20);
        QCOMPARE(streamOf(form), redone);
    }

    // The page works from the keyboard: arrows move, Shift extends, Enter edits, Delete empties (one step).
    void keyboardOnThePage()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        TCreportForm form(settingsFor(env.databaseDir()));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TReportControl& r = form.document().report();
        onNextModal([](QWidget* w) { qobject_cast<TfrmNewTable*>(w)->okButton()->click(); });
        form.action(QStringLiteral("action_newTable"))->trigger();
        activate(form);
        ReportDesignView* v = form.view();
        click(form, r.line(0)->cell(0));
        QTest::keyClick(v, Qt::Key_Right);
        QCOMPARE(r.focusCell(), r.line(0)->cell(1));
        QTest::keyClick(v, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(r.selectedCells().size(), 4);
        QCOMPARE(r.focusCell(), r.line(1)->cell(2));
        QTest::keyClick(v, Qt::Key_Return);
        QVERIFY(v->editor());
        ComponentTest::commitText(v->editor(), QStringLiteral("合计"));
        // Escape drops the typed text: the editor closes and the cell stays empty.
        QTest::keyClick(v->editor(), Qt::Key_Escape);
        QVERIFY(!v->editor());
        QCOMPARE(r.line(1)->cell(2)->text(), QString());
        QTest::keyClick(v, Qt::Key_Return);
        ComponentTest::commitText(v->editor(), QStringLiteral("合计"));
        // Moving focus away from the editor commits its text; QTRY_VERIFY waits for the editor to
        // go.
        v->setFocus();
        QTRY_VERIFY(!v->editor());
        QCOMPARE(r.line(1)->cell(2)->text(), QStringLiteral("合计"));
        QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier);
        const int steps = form.document().undoStack()->count();
        // Delete empties the selected cells as one undo step, and Ctrl+Z then brings the text
        // back.
        QTest::keyClick(v, Qt::Key_Delete);
        QCOMPARE(r.line(1)->cell(2)->text(), QString());
        QCOMPARE(form.document().undoStack()->count(), steps + 1);
        activate(form);
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(r.line(1)->cell(2)->text(), QStringLiteral("合计"));
    }

    // Templates in files of the user's choice: 另存为 to a file, 打开 from a file, 保存 back to it; a file
    // that is no template is refused and the template on screen stays. Two registered 另存为 in one window
    // make one row, renamed by the second.
    void filesAndRepeatedSaveAs()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        TCreportForm form(settingsFor(env.databaseDir()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TReportControl& r = form.document().report();
        onNextModal([](QWidget* w) { qobject_cast<TfrmNewTable*>(w)->okButton()->click(); });
        form.action(QStringLiteral("action_newTable"))->trigger();
        const QString path = env.path(QStringLiteral("清单.Rep"));
        // Option 2 saves to a file, and setNextFileName supplies the path the file dialog would
        // ask for.
        chooseNext(2);
        TCreportForm::setNextFileName(path);
        QVERIFY(form.saveTemplateAs());
        QCOMPARE(form.currentFile(), path);
        // Saving to a file does not register the template; the window title shows the file name.
        QVERIFY(!form.isStored());
        QCOMPARE(fileBytes(path), streamOf(form));
        QVERIFY(form.windowTitle().contains(QStringLiteral("清单.Rep")));

        // Changed and saved to the same file.
        click(form, r.line(0)->cell(0));
        form.action(QStringLiteral("action_deleteLine"))->trigger();
        QVERIFY(form.isChanged());
        QVERIFY(form.saveTemplate());
        QCOMPARE(fileBytes(path), streamOf(form));
        const QByteArray saved = streamOf(form);

        // Closed, then opened from the file.
        m_sink->queueAnswer(true);
        form.action(QStringLiteral("action_close"))->trigger();
        QCOMPARE(r.lineCount(), 0);
        QVERIFY(form.windowTitle().contains(QStringLiteral("[无报表]")));
        chooseNext(2);
        TCreportForm::setNextFileName(path);
        form.action(QStringLiteral("action_open"))->trigger();
        QCOMPARE(streamOf(form), saved);
        // The title is the file name without its extension.
        QCOMPARE(form.title(), QStringLiteral("清单"));

        // Not a template: refused, the template stays.
        const QString junk = env.path(QStringLiteral("junk.Rep"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("这不是报表模板");
        }
        chooseNext(2);
        TCreportForm::setNextFileName(junk);
        form.action(QStringLiteral("action_open"))->trigger();
        // The refused file leaves both the stream and the current file as they were.
        QCOMPARE(m_sink->last(), QStringLiteral("格式不正确"));
        QCOMPARE(streamOf(form), saved);
        QCOMPARE(form.currentFile(), path);

        // Registered twice: one row, the second title wins, the identifier stays.
        for (const QString& title : {QStringLiteral("第一个标题"), QStringLiteral("第二个标题")}) {
            chooseNext(1);
            onNext<TSavePrintTableForm>([title](TSavePrintTableForm* f) {
                f->titleEdit()->setText(title);
                f->okButton()->click();
            });
            QVERIFY(form.saveTemplateAs());
        }
        const QList<TemplateEntry> rows = TemplateStore::list(QStringLiteral("ArchiveForm"), QStringLiteral("M"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().printName, QStringLiteral("第二个标题"));
        QCOMPARE(rows.first().printId, form.printId());
        QCOMPARE(fileBytes(QDir(env.databaseDir()).filePath(form.printId())), saved);
    }

    // A caller that keeps its templates in a template table (the staging browser): the stream goes into
    // the table row of the new identifier, and opens from there.
    void templateTable()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // No folder is given; the place names a table, so the stream is written into that table's
        // row for the new print id.
        ReportDesignerSettings s = settingsFor(QString(), QStringLiteral("ImportArchive"));
        s.place = TemplatePlace{{}, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE")};
        TCreportForm form(s);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        onNextModal([](QWidget* w) { qobject_cast<TfrmNewTable*>(w)->okButton()->click(); });
        form.action(QStringLiteral("action_newTable"))->trigger();
        chooseNext(1);
        onNext<TSavePrintTableForm>([](TSavePrintTableForm* f) {
            f->titleEdit()->setText(QStringLiteral("导入清单"));
            f->okButton()->click();
        });
        QVERIFY(form.saveTemplateAs());
        // No file is made: the current file stays empty, and the database folder holds nothing
        // whose name starts with the id.
        QVERIFY(form.currentFile().isEmpty());
        const QString id = form.printId();
        QCOMPARE(
            TestEnv::value(
                QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = '%1'").arg(id)),
            QStringLiteral("1"));
        QVERIFY(QDir(env.databaseDir()).entryList({id + QLatin1Char('*')}).isEmpty());
        TCreportForm again(s);
        QVERIFY(again.openStored(id, QStringLiteral("导入清单")));
        QCOMPARE(streamOf(again), streamOf(form));
        QVERIFY(again.windowTitle().contains(QStringLiteral("导入清单")));
    }

    // 预览 fills the template with the caller's data and the organisation's name.
    void previewWithTheCallersData()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QVERIFY(DeliveredTemplates::registerAll());
        // Sixty rows of three columns make up the master source handed to the designer.
        MemoryRowSource rows(
            {{QStringLiteral("ARCHIVE_ID")}, {QStringLiteral("ARCHIVE_NAME")}, {QStringLiteral("DATE_FIELD1")}}, {});
        for (int i = 1; i <= 60; ++i)
            rows.appendRow(
                {QStringLiteral("A%1").arg(i), QStringLiteral("档案%1").arg(i), QStringLiteral("2024-01-01")});
        ReportDesignerSettings s = settingsFor(env.databaseDir());
        s.master = &rows;
        TCreportForm form(s);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.openStored(QStringLiteral("200700000007"), QStringLiteral("档案资料")));
        QString status;
        onNext<TPreviewForm>([&status](TPreviewForm* preview) {
            status = preview->statusText();
            shoot(preview, QStringLiteral("designer-preview"));
            preview->reject();
        });
        form.action(QStringLiteral("action_preview"))->trigger();
        // The status reads page 1 of N, and N must not be 1, so the 60 rows fill more than one
        // page.
        QVERIFY2(status.startsWith(QStringLiteral("第1／")), qPrintable(status));
        QVERIFY(!status.endsWith(QStringLiteral("／1页")));
        // A preview does not count as a change.
        QVERIFY(!form.isChanged());
    }

    // Unsaved changes are never dropped without the user's word.
    void closingAsksAboutChanges()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        auto form = std::make_unique<TCreportForm>(settingsFor(env.databaseDir()));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Nothing changed: closes without a question.
        QVERIFY(form->close());
        form->show();
        onNextModal([](QWidget* w) { qobject_cast<TfrmNewTable*>(w)->okButton()->click(); });
        form->action(QStringLiteral("action_newTable"))->trigger();
        QString text;
        // The question box is answered before close is called; Cancel makes close return false and
        // keeps the window shown.
        answerSaveQuestion(QMessageBox::Cancel, &text);
        QVERIFY(!form->close());
        QCOMPARE(text, QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"));
        QVERIFY(form->isVisible());
        // 关闭 of the template asks too, and Cancel keeps it.
        answerSaveQuestion(QMessageBox::Cancel);
        form->action(QStringLiteral("action_close"))->trigger();
        QCOMPARE(form->document().report().lineCount(), 10);
        // Yes saves first: the save as choice window closed means no save, so the window stays.
        answerSaveQuestion(QMessageBox::Yes);
        onNext<TSelectItemForm>([](TSelectItemForm* f) { f->reject(); });
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        // No drops the changes, so close succeeds and nothing is registered in the group.
        answerSaveQuestion(QMessageBox::No);
        QVERIFY(form->close());
        QVERIFY(TemplateStore::list(QStringLiteral("ArchiveForm"), QString()).isEmpty());
    }

    // Opening a registered template through the list; a missing file is named; the list renames and
    // deletes, and cannot close while editing.
    void templateListOpenRenameDelete()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QVERIFY(DeliveredTemplates::registerAll());
        const TemplatePlace place{env.databaseDir(), {}};
        TCreportForm form(settingsFor(env.databaseDir()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        chooseNext(1);
        // With option 1, open shows the list of registered templates for the group and kind. Its
        // one row is the delivered template, and F3 opens it.
        onNext<TSavePrintTableEditForm>([](TSavePrintTableEditForm* list) {
            QCOMPARE(list->grid()->rowCount(), 1);
            QCOMPARE(list->grid()->item(0, 0)->text(), QStringLiteral("档案资料"));
            shoot(list, QStringLiteral("designer-list"));
            QTest::keyClick(list, Qt::Key_F3);
        });
        form.action(QStringLiteral("action_open"))->trigger();
        QCOMPARE(form.printId(), QStringLiteral("200700000007"));
        QVERIFY(form.isStored());
        QVERIFY(form.document().report().lineCount() > 0);

        // The list on its own: rename, then delete with the file.
        TSavePrintTableEditForm list(QStringLiteral("ArchiveForm"), QStringLiteral("M"), place);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // F6 starts editing. While editing, reject is refused with a message and the list stays
        // shown.
        QTest::keyClick(&list, Qt::Key_F6);
        QVERIFY(list.isEditing());
        list.reject();
        QCOMPARE(m_sink->last(), QStringLiteral("必须保存或取消新增、修改的数据"));
        QVERIFY(list.isVisible());
        list.titleEdit()->setText(QStringLiteral("档案资料清单"));
        // F8 saves the new title and ends editing.
        QTest::keyClick(&list, Qt::Key_F8);
        QVERIFY(!list.isEditing());
        QCOMPARE(TemplateStore::find(QStringLiteral("ArchiveForm"), QStringLiteral("200700000007"))->printName,
                 QStringLiteral("档案资料清单"));
        // After the queued yes, F7 deletes the row and its file; F3 then has no row to open.
        m_sink->queueAnswer(true);
        QTest::keyClick(&list, Qt::Key_F7);
        QCOMPARE(list.grid()->rowCount(), 0);
        QVERIFY(!QFile::exists(QDir(env.databaseDir()).filePath(QStringLiteral("200700000007"))));
        QTest::keyClick(&list, Qt::Key_F3);
        QCOMPARE(m_sink->last(), QStringLiteral("必须选择一个记录"));

        // The template on screen deleted through the list of the designer: no longer stored, and the caller
        // is told to read its list again.
        TCreportForm detail(settingsFor(env.databaseDir(), QStringLiteral("QueryArchiveDetail")));
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        QVERIFY(detail.openStored(QStringLiteral("200700000008"), QStringLiteral("档案明细资料查询报表")));
        QVERIFY(detail.isStored());
        QVERIFY(!detail.savedSomething());
        chooseNext(1);
        onNext<TSavePrintTableEditForm>([this](TSavePrintTableEditForm* l) {
            m_sink->queueAnswer(true);
            QTest::keyClick(l, Qt::Key_F7);
            QCOMPARE(l->grid()->rowCount(), 0);
            // F12 closes the list after the open template was deleted through it.
            QTest::keyClick(l, Qt::Key_F12);
        });
        detail.action(QStringLiteral("action_open"))->trigger();
        QVERIFY(!detail.isStored());
        QVERIFY(detail.printId().isEmpty());
        QVERIFY(detail.savedSomething());
        QVERIFY(detail.document().report().lineCount() > 0);

        // A registered template whose file is gone.
        const QString lendFile = QDir(env.databaseDir()).filePath(QStringLiteral("200700000010"));
        // The file of a registered template is removed, so openStored fails and names its native
        // path.
        QVERIFY(QFile::remove(lendFile));
        TCreportForm other(settingsFor(env.databaseDir(), QStringLiteral("SelectArchivesLend"), QStringLiteral("MD")));
        QVERIFY(!other.openStored(QStringLiteral("200700000010"), QStringLiteral("档案借阅单")));
        QCOMPARE(m_sink->last(), QStringLiteral("报表模版文件:") + QDir::toNativeSeparators(lendFile) +
                                     QStringLiteral("\r\n没有找到报表模版文件"));
    }

    // The smaller dialogs, as the user meets them: diagonals, colours and the custom paper size.
    void cellDialogs()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        TCreportForm form(settingsFor(env.databaseDir()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TReportControl& r = form.document().report();
        // Without a cell the border, font and colour commands say so.
        form.action(QStringLiteral("action_border"))->trigger();
        QCOMPARE(m_sink->last(), QStringLiteral("请选择单元格!!!"));
        form.action(QStringLiteral("action_picture"))->trigger();
        QCOMPARE(m_sink->last(), QStringLiteral("请先选择单元格!!!"));

        onNextModal([](QWidget* w) { qobject_cast<TfrmNewTable*>(w)->okButton()->click(); });
        form.action(QStringLiteral("action_newTable"))->trigger();
        click(form, r.line(2)->cell(2));
        onNextModal([](QWidget* w) {
            auto* f = qobject_cast<TDiagonalForm*>(w);
            QVERIFY(f);
            shoot(f, QStringLiteral("designer-diagonal"));
            // Checks 0 and 5 give the Left1 and Right3 diagonals.
            f->check(0)->setChecked(true);
            f->check(5)->setChecked(true);
            f->okButton()->click();
        });
        form.action(QStringLiteral("action_diagonal"))->trigger();
        QCOMPARE(r.line(2)->cell(2)->diagonal(), CellDiagonal::Left1 | CellDiagonal::Right3);
        onNextModal([](QWidget* w) {
            auto* f = qobject_cast<TColorForm*>(w);
            QVERIFY(f);
            f->setColors(0x00FF0000, 0x0080FFFF);
            shoot(f, QStringLiteral("designer-color"));
            f->okButton()->click();
        });
        form.action(QStringLiteral("action_color"))->trigger();
        QCOMPARE(r.line(2)->cell(2)->textColor(), 0x00FF0000u);
        QCOMPARE(r.line(2)->cell(2)->backColor(), 0x0080FFFFu);

        // Font from the font dialog; a picture into the current cell and out again.
        onNext<QFontDialog>([](QFontDialog* d) {
            QFont f(QStringLiteral("黑体"));
            f.setPointSize(20);
            f.setItalic(true);
            d->setCurrentFont(f);
            d->accept();
        });
        form.action(QStringLiteral("action_font"))->trigger();
        QCOMPARE(qRound(r.line(2)->cell(2)->logFont().pointSize()), 20);
        QCOMPARE(r.line(2)->cell(2)->logFont().italic, quint8(1));
        const QString picture = env.path(QStringLiteral("seal.png"));
        QImage seal(24, 16, QImage::Format_RGB32);
        seal.fill(Qt::red);
        QVERIFY(seal.save(picture));
        // The path the picture's file dialog would return.
        TCreportForm::setNextFileName(picture);
        form.action(QStringLiteral("action_picture"))->trigger();
        QVERIFY(r.line(2)->cell(2)->hasPicture());
        QCOMPARE(r.line(2)->cell(2)->picture().size(), QSize(24, 16));
        // Clearing the picture is an undoable step.
        form.action(QStringLiteral("action_clearPicture"))->trigger();
        QVERIFY(!r.line(2)->cell(2)->hasPicture());
        form.action(QStringLiteral("action_undo"))->trigger();
        QVERIFY(r.line(2)->cell(2)->hasPicture());

        // Printing needs a printer.
        if (!ReportPrinting::hasPrinter()) {
            form.action(QStringLiteral("action_print"))->trigger();
            QCOMPARE(m_sink->last(), QStringLiteral("未安装打印机"));
        }

        // Custom paper 100 × 150 mm through Setup, then 取消 of the margin dialog keeps the old page.
        const QSize page(r.pageWidth(), r.pageHeight());
        // The setup runs twice. With keep true the margin dialog is closed, which must leave the
        // page as it was; with keep false it is accepted, and the page takes the custom size.
        for (bool keep : {true, false}) {
            onNextModal([keep](QWidget* w) {
                auto* f = qobject_cast<TMarginkForm*>(w);
                QVERIFY(f);
                // Inside the margin dialog, Setup asks which paper to use (option 1) and then
                // opens the custom paper window, which starts at 210 by 297.
                chooseNext(1);
                onNext<TSetPrintPaperForm>([](TSetPrintPaperForm* paper) {
                    QCOMPARE(paper->windowTitle(), QStringLiteral("自定义纸张大小设置窗口"));
                    QCOMPARE(paper->widthMm(), 210);
                    QCOMPARE(paper->heightMm(), 297);
                    shoot(paper, QStringLiteral("designer-paper"));
                    // A zero width is refused with a message and the window stays open, so the
                    // second OK with 100 by 150 is the one taken.
                    paper->widthBox()->setValue(0);
                    paper->okButton()->click();
                    paper->widthBox()->setValue(100);
                    paper->heightBox()->setValue(150);
                    paper->okButton()->click();
                });
                f->findChild<QPushButton*>(QStringLiteral("button_setup"))->click();
                QVERIFY(f->paperLabel()->text().contains(QStringLiteral("100 × 150")));
                if (keep)
                    f->closeButton()->click();
                else
                    f->okButton()->click();
            });
            form.action(QStringLiteral("action_pageSetup"))->trigger();
            if (keep) {
                QCOMPARE(QSize(r.pageWidth(), r.pageHeight()), page);
                QVERIFY(m_sink->texts().contains(QStringLiteral("必须输入纸张宽度")));
            } else {
                QCOMPARE(r.pageWidth(), 361);
                QCOMPARE(r.pageHeight(), 524);
                QCOMPARE(r.paperSize(), 256);
            }
        }
    }

private:
    std::unique_ptr<RecordingSink> m_sink;
};

// Generates main, which creates the QApplication and runs the slots.
QTEST_MAIN(TestCreportForm)
#include "tst_creportform.moc"
