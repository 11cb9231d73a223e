/*
 * Checks that ReportDesignDocument makes each editing command on its TReportControl into a single
 * undo step. Commands run through perform(label, callable): a command that returns true and
 * changes the template adds one step, and undo and redo restore both the saved bytes and the cell
 * selection. Other tests check that refused or no-op commands add nothing, and that isChanged
 * follows the point set by markSaved. They also check that load starts a fresh history, and that a
 * failed load keeps the current template.
 */
#include "TestSupport.h"

#include "core/report/ReportDesignDocument.h"

#include <QImage>
#include <QUndoStack>
#include <QtTest>

#include <functional>

namespace {

using Edit = std::function<bool(TReportControl&)>;

// Three lines of four cells with texts, a merge of two lines in the first column and a picture: enough for
// every command to have something to change.
QByteArray fixture()
{
    TReportControl c;
    c.newTable(4, 3);
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < 4; ++i)
            c.line(l)->cell(i)->setText(QStringLiteral("格%1-%2").arg(l).arg(i));
    c.selectCell(c.line(1)->cell(0));
    c.selectCell(c.line(2)->cell(0));
    c.mergeCells();
    c.clearSelection();
    c.layout();
    return c.saveToBytes();
}

// Clears first so earlier picks never leak in; focus goes to the first pair, and an empty list
// leaves focus untouched.
void select(TReportControl& c, std::initializer_list<std::pair<int, int>> cells)
{
    c.clearSelection();
    for (auto [l, i] : cells)
        c.selectCell(c.line(l)->cell(i));
    if (cells.size())
        c.setFocusCell(c.line(cells.begin()->first)->cell(cells.begin()->second));
}

QByteArray streamOf(TReportControl& c)
{
    return c.saveToBytes();
}

} // namespace

// Registering the callable type lets it be a QTest data column.
Q_DECLARE_METATYPE(Edit)

class TestReportDesignDocument : public QObject
{
    Q_OBJECT

private slots:
    // Every editing command is one step: undo gives back the template as it was (bytes and selection),
    // redo the template as the command left it.
    void undoRedoEveryCommand_data()
    {
        QTest::addColumn<Edit>("edit");
        auto row = [](const char* name, Edit e) { QTest::newRow(name) << e; };
        row("insert line", [](TReportControl& c) {
            select(c, {{1, 2}});
            return c.insertLine();
        });
        row("add line", [](TReportControl& c) {
            select(c, {{0, 1}});
            return c.addLine();
        });
        row("delete lines", [](TReportControl& c) {
            select(c, {{1, 1}});
            return c.deleteLines();
        });
        row("insert cell", [](TReportControl& c) {
            select(c, {{0, 2}});
            return c.insertCell();
        });
        row("add cell", [](TReportControl& c) {
            select(c, {{2, 3}});
            return c.addCell();
        });
        row("delete cells", [](TReportControl& c) {
            // Picks the merge owner at (1,0) together with an unrelated cell.
            select(c, {{1, 0}, {0, 3}});
            return c.deleteCells();
        });
        row("merge", [](TReportControl& c) {
            select(c, {{0, 1}, {0, 2}, {1, 1}, {1, 2}});
            return c.mergeCells();
        });
        row("split merged", [](TReportControl& c) {
            select(c, {{1, 0}});
            return c.splitMergedCell();
        });
        row("split pieces", [](TReportControl& c) {
            select(c, {{1, 0}});
            // Splits the merge owner at (1,0) into three pieces.
            return c.splitCell(3);
        });
        row("borders", [](TReportControl& c) {
            select(c, {{0, 0}, {2, 3}});
            return c.setBorders({0, 1}, {1, 2}, {0, 1}, {1, 2});
        });
        row("diagonals", [](TReportControl& c) {
            select(c, {{0, 0}});
            return c.setDiagonal(CellDiagonal::Left1 | CellDiagonal::Right3);
        });
        row("colours", [](TReportControl& c) {
            select(c, {{0, 1}});
            return c.setColors(0x000000FF, 0x00E0E0E0);
        });
        row("font", [](TReportControl& c) {
            select(c, {{0, 0}, {0, 1}});
            QFont f(QStringLiteral("黑体"));
            f.setPointSize(16);
            f.setBold(true);
            return c.setCellFont(f);
        });
        row("alignment", [](TReportControl& c) {
            select(c, {{2, 2}});
            return c.setAlignment(2, 0);
        });
        row("display format", [](TReportControl& c) {
            select(c, {{2, 1}});
            return c.setDisplayFormat(QStringLiteral("0,.00"));
        });
        row("text", [](TReportControl& c) {
            select(c, {{0, 0}});
            return c.setCellText(QStringLiteral("{档案编号}"));
        });
        row("picture", [](TReportControl& c) {
            select(c, {{0, 3}});
            QImage img(8, 6, QImage::Format_RGB32);
            img.fill(Qt::red);
            return c.setPicture(img);
        });
        row("drag width", [](TReportControl& c) {
            c.clearSelection();
            // Widens cell (0,1) by 30 pixels with nothing selected, so the drag does not depend on
            // selection.
            return c.dragCellRight(c.line(0)->cell(1), c.line(0)->cell(1)->right() + 30);
        });
        row("drag height", [](TReportControl& c) { return c.dragLineBottom(c.line(2), c.line(2)->bottom() + 25); });
        // Four calls inside one callable still have to make one step; it returns true
        // unconditionally.
        row("margins and paper", [](TReportControl& c) {
            c.setMarginsMm(10, 10, 10, 10);
            c.setPageSize(1037, 758);
            c.setPaper(9, 2, 2970, 2100);
            c.layout();
            return true;
        });
    }
    void undoRedoEveryCommand()
    {
        QFETCH(Edit, edit);
        ReportDesignDocument doc;
        QVERIFY(doc.load(fixture()));
        TReportControl& c = doc.report();
        // A selection is set before the snapshot, so the test can check that undo restores it as
        // (0,0).
        select(c, {{0, 0}});
        const QByteArray start = streamOf(c);
        QVERIFY(!doc.isChanged());

        QVERIFY(doc.perform(QStringLiteral("编辑"), [&] { return edit(c); }));
        const QByteArray after = streamOf(c);
        const ReportDesignDocument::Selection selAfter = doc.selection();
        QVERIFY(after != start);
        QVERIFY(doc.isChanged());
        // Exactly one step, however many calls the command made inside perform.
        QCOMPARE(doc.undoStack()->count(), 1);

        doc.undoStack()->undo();
        QCOMPARE(streamOf(c), start);
        QVERIFY(!doc.isChanged());
        // The cell chosen before the command is chosen again.
        const QList<QPair<int, int>> before = {{0, 0}};
        QCOMPARE(doc.selection().cells, before);
        QCOMPARE(doc.selection().focus, (QPair<int, int>(0, 0)));

        doc.undoStack()->redo();
        QCOMPARE(streamOf(c), after);
        QCOMPARE(doc.selection().cells, selAfter.cells);
        QVERIFY(doc.isChanged());

        // A template that went through undo and redo still edits and lays out (links rebuilt, no dangling
        // cells): one more line and back.
        select(c, {{0, 0}});
        QVERIFY(doc.perform(QStringLiteral("添加行"), [&] { return c.addLine(); }));
        doc.undoStack()->undo();
        QCOMPARE(streamOf(c), after);
    }

    // A command whose precondition fails, or that changes nothing, makes no step.
    void refusedCommandsMakeNoStep()
    {
        ReportDesignDocument doc;
        QVERIFY(doc.load(fixture()));
        TReportControl& c = doc.report();
        select(c, {{0, 0}});
        // A single cell cannot be merged, and setting a cell's own text changes nothing; both must
        // leave no step.
        QVERIFY(!doc.perform(QStringLiteral("合并单元格"), [&] { return c.mergeCells(); }));
        QVERIFY(!doc.perform(QStringLiteral("输入"), [&] { return c.setCellText(c.line(0)->cell(0)->text()); }));
        QString error;
        // newTable is refused on a control that already has lines, with the reason returned in
        // error.
        QVERIFY(!doc.perform(QStringLiteral("新建表格"), [&] { return c.newTable(2, 2, &error); }));
        QCOMPARE(error, QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
        QCOMPARE(doc.undoStack()->count(), 0);
        QVERIFY(!doc.isChanged());
    }

    // "Changed" follows the saved point: undoing to it clears it, undoing past it sets it again.
    void changedFollowsTheSavedPoint()
    {
        ReportDesignDocument doc;
        // Starts from an empty control so newTable is allowed and itself becomes the first step.
        TReportControl page;
        doc.reset(page);
        TReportControl& c = doc.report();
        QSignalSpy spy(&doc, &ReportDesignDocument::changedStateChanged);
        QVERIFY(doc.perform(QStringLiteral("新建表格"), [&] { return c.newTable(3, 2); }));
        QVERIFY(doc.isChanged());
        select(c, {{0, 0}});
        QVERIFY(doc.perform(QStringLiteral("输入"), [&] { return c.setCellText(QStringLiteral("标题")); }));
        // The saved point is after both steps: one undo moves away from it, one redo returns to
        // it.
        doc.markSaved();
        QVERIFY(!doc.isChanged());
        doc.undoStack()->undo();
        QVERIFY(doc.isChanged());
        doc.undoStack()->redo();
        QVERIFY(!doc.isChanged());
        // At least three state changes: becoming changed, marking saved, then undo and redo.
        QVERIFY(spy.count() >= 3);
        // Loading another template starts a new history.
        QVERIFY(doc.load(fixture()));
        QCOMPARE(doc.undoStack()->count(), 0);
        QVERIFY(!doc.isChanged());
        // The reference still names the same report, which keeps the three lines of the fixture
        // after the failed load.
        QVERIFY(!doc.load(QByteArray("not a template")));
        QCOMPARE(c.lineCount(), 3);
    }
};

QTEST_MAIN(TestReportDesignDocument)
#include "tst_reportdesigndocument.moc"
