#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class ReportDesignDocument;
class TReportCell;
class TReportLine;

// The template page of the designer: the template drawn in edit mode at a zoom, with the selected cells
// marked. Clicking selects a cell (Ctrl adds or removes one, Shift takes the block from the current cell,
// dragging selects what the band meets); the 3 pixels around a cell's right or bottom edge drag its width
// or its line's height; a double click (or Enter) edits the text in place; field captions may be dropped on
// a cell. The arrow keys move the current cell (Shift extends the block), Delete empties the chosen cells.
class ReportDesignView : public QWidget
{
    Q_OBJECT

public:
    // The drag-and-drop format of a field caption, already bracketed ("{档案编号}", "[档案编号]").
    static constexpr auto FieldMimeType = "application/x-vuzazo-report-field";

    explicit ReportDesignView(ReportDesignDocument& doc, QWidget* parent = nullptr);

    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    QSize pageSize() const;
    QSize sizeHint() const override { return pageSize(); }

    // Design pixels of a widget point and back.
    QPoint toDesign(const QPointF& p) const;
    QPoint toWidget(const QPoint& designPoint) const;
    // Widget point in the middle of a cell (tests, keyboard).
    QPoint cellCenter(const TReportCell* cell) const;

    // The in-place editor over the focus cell (none when not editing).
    QPlainTextEdit* editor() const { return m_editor; }
    void beginEdit(TReportCell* cell);
    // Takes the editor's text into the cell (one history step) and closes it.
    void commitEdit();
    void cancelEdit();

signals:
    // A left click chose a cell (the format bar shows its settings).
    void cellClicked();
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag
    {
        None,
        Band,
        Width,
        Height
    };

    void selectBlock(TReportCell* from, TReportCell* to);
    // The drawn cell next to cell in a direction (arrow keys), or null.
    TReportCell* neighbour(const TReportCell* cell, int key) const;

    ReportDesignDocument& m_doc;
    int m_zoom = 100;
    Drag m_drag = Drag::None;
    QPoint m_pressPoint; // design pixels
    QPoint m_dragPoint;
    TReportCell* m_dragCell = nullptr;
    TReportLine* m_dragLine = nullptr;
    QPointer<QPlainTextEdit> m_editor;
    TReportCell* m_editCell = nullptr;
};
