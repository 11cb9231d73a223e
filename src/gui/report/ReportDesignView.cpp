/*
 * Design page for a report template: it draws the document's TReportControl scaled by the zoom and
 * turns mouse, key and drop events into selection changes or into edits run through the document's
 * perform, each under its own caption. A left press records a design point and a drag mode. Moves
 * only redraw the band or guide line, and the release applies the new width, height or band
 * selection. Text is typed into a QPlainTextEdit laid over the focus cell. commitEdit runs before
 * zoom changes, presses, context menus, drops and new edits, so an open editor is closed before
 * anything else changes the template. When the control is about to reload, the editor is cancelled
 * and the drag pointers into the template are cleared.
 */
#include "gui/report/ReportDesignView.h"

#include "core/report/ReportDesignDocument.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Translucent fill laid over every selected cell, and the solid colour used for the focus frame
// and the drag guides.
const QColor SelectionFill(51, 153, 255, 60);
const QColor SelectionEdge(0, 102, 204);

} // namespace

ReportDesignView::ReportDesignView(ReportDesignDocument& doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("ReportDesign"));
    setAccessibleName(QStringLiteral("报表模板"));
    // paintEvent fills the whole widget white first, so Qt need not clear the background before
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a pressed button must reach mouseMoveEvent so it can set the resize or I-beam
    // cursor.
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    TReportControl& r = m_doc.report();
    // Borders that do not print show as grey guide lines while designing.
    r.setCreportEdit(true);
    connect(&r, &TReportControl::repaintNeeded, this, [this] { update(); });
    // The open editor is dropped rather than committed, and the drag state is cleared, because
    // both refer to cells and lines of the template being reloaded.
    connect(&r, &TReportControl::aboutToReload, this, [this] {
        cancelEdit();
        m_drag = Drag::None;
        m_dragCell = nullptr;
        m_dragLine = nullptr;
    });
    // A changed template may have a different page or content height, so the widget is resized to
    // it.
    connect(&m_doc, &ReportDesignDocument::templateChanged, this, [this] {
        resize(pageSize());
        update();
    });
    resize(pageSize());
}

// The editor's font and geometry were worked out at the old zoom, so any edit is committed first.
// At 150%, a page 600 design pixels wide becomes 900 widget pixels.
void ReportDesignView::setZoom(int percent)
{
    commitEdit();
    m_zoom = qBound(10, percent, 1000);
    resize(pageSize());
    update();
}

// Example: pageHeight 1100, margins 50 and 50, content 1200 gives a height of 1300; at zoom 50
// that is 650. qMax(1, …) keeps both sides positive at small zooms.
QSize ReportDesignView::pageSize() const
{
    const TReportControl& r = m_doc.report();
    // The page grows with lines that run past its foot, so they can still be reached.
    const int h = qMax(r.pageHeight(), r.topMargin() + r.contentHeight() + r.bottomMargin());
    return QSize(qMax(1, r.pageWidth() * m_zoom / 100), qMax(1, h * m_zoom / 100));
}

// Rounds to the nearest design pixel: at 200%, widget x 101 becomes 50.5 and rounds to 51.
// toWidget truncates, so 51 maps back to 102, and a round trip need not return the same point.
QPoint ReportDesignView::toDesign(const QPointF& p) const
{
    return (p * 100.0 / m_zoom).toPoint();
}

QPoint ReportDesignView::toWidget(const QPoint& d) const
{
    return QPoint(d.x() * m_zoom / 100, d.y() * m_zoom / 100);
}

QPoint ReportDesignView::cellCenter(const TReportCell* cell) const
{
    return toWidget(cell->cellRect().toQRect().center());
}

void ReportDesignView::paintEvent(QPaintEvent*)
{
    const TReportControl& r = m_doc.report();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on everything is drawn in design pixels. Pens of width 0 stay one device pixel
    // wide at any zoom.
    p.scale(m_zoom / 100.0, m_zoom / 100.0);
    // The printable area, as a faint frame.
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0, Qt::DashLine));
    p.drawRect(QRect(r.leftMargin(), r.topMargin(), r.pageWidth() - r.leftMargin() - r.rightMargin(),
                     r.pageHeight() - r.topMargin() - r.bottomMargin()));
    r.draw(p, false);
    // A merge owner's box is united with every cell in its cellsList, so the shading covers the
    // whole merged area.
    for (const TReportCell* c : r.selectedCells()) {
        QRect box = c->cellRect().toQRect();
        for (const TReportCell* m : c->cellsList())
            box = box.united(m->cellRect().toQRect());
        p.fillRect(box, SelectionFill);
    }
    if (const TReportCell* f = r.focusCell()) {
        QRect box = f->cellRect().toQRect();
        for (const TReportCell* m : f->cellsList())
            box = box.united(m->cellRect().toQRect());
        p.setPen(QPen(SelectionEdge, 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Inset so the dotted frame sits inside the cell borders instead of over them.
        p.drawRect(box.adjusted(1, 1, -2, -2));
    }
    if (m_drag == Drag::Band) {
        p.setPen(QPen(SelectionEdge, 0, Qt::DashLine));
        // Normalized because the band may be dragged up or to the left of the press point.
        p.drawRect(QRect(m_pressPoint, m_dragPoint).normalized());
    } else if (m_drag == Drag::Width) {
        p.setPen(QPen(SelectionEdge, 0, Qt::DashLine));
        // The guide line runs down the whole widget; pageSize is in widget pixels, so it is
        // converted back to design pixels.
        p.drawLine(m_dragPoint.x(), 0, m_dragPoint.x(), pageSize().height() * 100 / m_zoom);
    } else if (m_drag == Drag::Height) {
        p.setPen(QPen(SelectionEdge, 0, Qt::DashLine));
        p.drawLine(0, m_dragPoint.y(), r.pageWidth(), m_dragPoint.y());
    }
}

// Selects every unmerged cell whose centre lies in the bounding rectangle of the two cells.
// Example: from at (0,0,100,20) and to at (200,40,100,20) give the block (0,0)–(300,60); a cell at
// (100,20,100,20) has its centre at (150,30) and is taken. from is selected right after clearing,
// so callers that take selectedCells().first() as the anchor find it there. The focus moves to to.
void ReportDesignView::selectBlock(TReportCell* from, TReportCell* to)
{
    TReportControl& r = m_doc.report();
    const QRect a = from->cellRect().toQRect();
    const QRect b = to->cellRect().toQRect();
    // The cells whose middles lie in the block from one cell to the other.
    const QRect block = a.united(b);
    r.clearSelection();
    r.selectCell(from);
    for (int li = 0; li < r.lineCount(); ++li) {
        TReportLine* l = r.line(li);
        for (int ci = 0; ci < l->cellCount(); ++ci) {
            TReportCell* c = l->cell(ci);
            if (!c->isMerged() && block.contains(c->cellRect().toQRect().center()))
                r.selectCell(c);
        }
    }
    r.setFocusCell(to);
}

void ReportDesignView::mousePressEvent(QMouseEvent* event)
{
    // Any press ends an open edit, and the view takes key focus for the arrow keys.
    commitEdit();
    setFocus();
    TReportControl& r = m_doc.report();
    const QPoint d = toDesign(event->position());
    if (event->button() != Qt::LeftButton) {
        // The right button chooses the cell under it when it is not chosen yet, as the pop-up acts on it.
        if (event->button() == Qt::RightButton) {
            TReportCell* c = r.cellAt(d);
            if (c && !r.isSelected(c)) {
                // Only an unchosen cell replaces the selection, so a right click inside a
                // multi-cell selection keeps it for the pop-up.
                r.selectCell(c, false);
                r.setFocusCell(c);
                emit cellClicked();
            }
        }
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPoint = d;
    m_dragPoint = d;
    TReportCell* cell = nullptr;
    // hitTest sorts the point into a right edge, a bottom edge, text or empty space, and fills
    // cell for the edge and text zones.
    switch (r.hitTest(d, &cell)) {
    case TReportControl::Zone::RightEdge:
        m_drag = Drag::Width;
        m_dragCell = cell;
        return;
    case TReportControl::Zone::BottomEdge: {
        // The line whose foot this is: for a merge owner, the last line it covers.
        TReportCell* bottom = cell;
        for (TReportCell* m : cell->cellsList())
            if (m->line()->index() > bottom->line()->index())
                bottom = m;
        m_drag = Drag::Height;
        m_dragLine = bottom->line();
        return;
    }
    case TReportControl::Zone::Text:
        if (event->modifiers() & Qt::ControlModifier) {
            if (r.isSelected(cell))
                r.unselectCell(cell);
            else
                r.selectCell(cell);
            r.setFocusCell(cell);
        } else if ((event->modifiers() & Qt::ShiftModifier) && r.focusCell()) {
            selectBlock(r.selectedCells().isEmpty() ? r.focusCell() : r.selectedCells().first(), cell);
        } else {
            r.selectCell(cell, false);
            r.setFocusCell(cell);
        }
        // A band drag starts even after a click on text, so dragging on from a cell selects by
        // rectangle on release.
        m_drag = Drag::Band;
        emit cellClicked();
        update();
        return;
    case TReportControl::Zone::None:
        // An empty-space click keeps the selection when Ctrl or Shift is held, so a band can add
        // to it.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            r.clearSelection();
        m_drag = Drag::Band;
        update();
        return;
    }
}

void ReportDesignView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint d = toDesign(event->position());
    TReportControl& r = m_doc.report();
    // With no drag in progress, a move only shows what a press here would do.
    if (m_drag == Drag::None) {
        switch (r.hitTest(d)) {
        case TReportControl::Zone::RightEdge:
            setCursor(Qt::SizeHorCursor);
            break;
        case TReportControl::Zone::BottomEdge:
            setCursor(Qt::SizeVerCursor);
            break;
        case TReportControl::Zone::Text:
            setCursor(Qt::IBeamCursor);
            break;
        case TReportControl::Zone::None:
            setCursor(Qt::ArrowCursor);
            break;
        }
        return;
    }
    // During a drag, only the guide or band is redrawn; the template changes on release.
    m_dragPoint = d;
    update();
}

void ReportDesignView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The mode is read into a local and reset first, so nothing later in this call sees a drag
    // still running.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const QPoint d = toDesign(event->position());
    TReportControl& r = m_doc.report();
    // A width or height drag that ends where it started changes nothing and leaves no history
    // step.
    if (drag == Drag::Width && m_dragCell && d.x() != m_pressPoint.x()) {
        TReportCell* cell = m_dragCell;
        // The lambda reads a local copy rather than m_dragCell, which the aboutToReload handler
        // sets to null.
        m_doc.perform(QStringLiteral("调整单元格宽度"), [&] { return r.dragCellRight(cell, d.x()); });
    } else if (drag == Drag::Height && m_dragLine && d.y() != m_pressPoint.y()) {
        TReportLine* line = m_dragLine;
        m_doc.perform(QStringLiteral("调整行高"), [&] { return r.dragLineBottom(line, d.y()); });
    } else if (drag == Drag::Band && (d - m_pressPoint).manhattanLength() > 4) {
        r.selectRect(QRect(m_pressPoint, d).normalized());
        emit cellClicked();
    }
    m_dragCell = nullptr;
    m_dragLine = nullptr;
    update();
}

void ReportDesignView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TReportControl& r = m_doc.report();
    TReportCell* cell = nullptr;
    // Cells 10 design pixels wide or narrower get no editor.
    if (r.hitTest(toDesign(event->position()), &cell) == TReportControl::Zone::Text && cell && cell->width() > 10)
        beginEdit(cell);
}

// Probes a design point just beyond the cell's edge, 2 pixels in on the other axis, and returns
// whatever cellAt finds there. For a cell at (100,40,80,20): Left probes (98,42), Right (181,42),
// Up (102,38), Down (102,61). For a merge owner, Right uses the highest top among its covered
// cells and Down the lowest bottom, so the probe leaves the whole merged area. Keys other than the
// four arrows give null.
TReportCell* ReportDesignView::neighbour(const TReportCell* cell, int key) const
{
    const TReportControl& r = m_doc.report();
    const QRect box = cell->cellRect().toQRect();
    QPoint probe;
    switch (key) {
    case Qt::Key_Left:
        probe = QPoint(box.left() - 2, box.top() + 2);
        break;
    case Qt::Key_Right:
        probe = QPoint(box.left() + box.width() + 1, box.top() + 2);
        for (const TReportCell* m : cell->cellsList())
            probe.setY(qMin(probe.y(), m->cellRect().top + 2));
        break;
    case Qt::Key_Up:
        probe = QPoint(box.left() + 2, box.top() - 2);
        break;
    case Qt::Key_Down: {
        int bottom = box.top() + box.height();
        for (const TReportCell* m : cell->cellsList())
            bottom = qMax(bottom, m->cellRect().bottom);
        probe = QPoint(box.left() + 2, bottom + 1);
        break;
    }
    default:
        return nullptr;
    }
    return r.cellAt(probe);
}

void ReportDesignView::keyPressEvent(QKeyEvent* event)
{
    TReportControl& r = m_doc.report();
    TReportCell* focus = r.focusCell();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!focus) {
            // With no focus cell, an arrow key only chooses the first cell of the first line, if
            // there is one.
            if (r.lineCount() > 0 && r.line(0)->cellCount() > 0) {
                r.selectCell(r.line(0)->cell(0), false);
                r.setFocusCell(r.line(0)->cell(0));
                emit cellClicked();
            }
            return;
        }
        TReportCell* next = neighbour(focus, event->key());
        // At the template's edge, cellAt finds nothing and the focus stays where it is.
        if (!next)
            return;
        if (event->modifiers() & Qt::ShiftModifier) {
            // The block grows from the cell where it began (the first one chosen).
            selectBlock(r.selectedCells().isEmpty() ? focus : r.selectedCells().first(), next);
        } else {
            r.selectCell(next, false);
            r.setFocusCell(next);
        }
        emit cellClicked();
        update();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focus && focus->width() > 10)
            beginEdit(focus);
        return;
    case Qt::Key_Delete:
        if (!r.selectedCells().isEmpty())
            m_doc.perform(QStringLiteral("清除单元格内容"), [&] { return r.setCellText(QString()); });
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportDesignView::beginEdit(TReportCell* cell)
{
    commitEdit();
    TReportControl& r = m_doc.report();
    // The edited cell becomes the only selection and the focus cell.
    r.selectCell(cell, false);
    r.setFocusCell(cell);
    m_editCell = cell;
    auto* e = new QPlainTextEdit(this);
    e->setObjectName(QStringLiteral("CellEditor"));
    e->setAccessibleName(QStringLiteral("单元格内容"));
    e->setFrameShape(QFrame::NoFrame);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont f = cell->font();
    // The font is scaled like the page: 12 pixels at 150% gives 18.
    f.setPixelSize(qMax(1, f.pixelSize() * m_zoom / 100));
    e->setFont(f);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Text, colorFromWin(cell->textColor()));
    pal.setColor(QPalette::Base,
                 cell->backColor() == TReportCell::NoFill ? QColor(Qt::white) : colorFromWin(cell->backColor()));
    e->setPalette(pal);
    e->setPlainText(cell->text());
    QTextOption opt = e->document()->defaultTextOption();
    // horzAlign 1 centres and 2 aligns right; any other value aligns left.
    opt.setAlignment(cell->horzAlign() == 1   ? Qt::AlignHCenter
                     : cell->horzAlign() == 2 ? Qt::AlignRight
                                              : Qt::AlignLeft);
    e->document()->setDefaultTextOption(opt);
    QRect box = cell->textRect().toQRect();
    for (const TReportCell* m : cell->cellsList())
        box = box.united(m->cellRect().toQRect().adjusted(0, 0, 0, -2));
    box.setHeight(qMax(box.height(), 18));
    e->setGeometry(QRect(toWidget(box.topLeft()), toWidget(box.bottomRight())));
    // A cell holds at most 3000 characters.
    connect(e, &QPlainTextEdit::textChanged, e, [e] {
        const QString t = e->toPlainText();
        if (t.size() > MaxCellTextBytes) {
            QTextCursor c = e->textCursor();
            e->setPlainText(t.left(MaxCellTextBytes));
            c.setPosition(MaxCellTextBytes);
            e->setTextCursor(c);
        }
    });
    // The view filters the editor's keys and focus changes, for Escape and for committing on focus
    // loss.
    e->installEventFilter(this);
    m_editor = e;
    e->show();
    e->setFocus();
    // All text is selected, so typing replaces the cell's text.
    e->selectAll();
}

void ReportDesignView::commitEdit()
{
    if (!m_editor)
        return;
    QPlainTextEdit* e = m_editor;
    // Members are cleared before hide(). Hiding a focused editor can send it FocusOut, and the
    // filter then calls commitEdit again; that call finds no editor and returns.
    m_editor = nullptr;
    TReportCell* cell = m_editCell;
    m_editCell = nullptr;
    const QString text = e->toPlainText();
    e->hide();
    // deleteLater, because this may run inside the editor's own focus-out handling.
    e->deleteLater();
    // Unchanged text makes no history step.
    if (!cell || text == cell->text())
        return;
    TReportControl& r = m_doc.report();
    m_doc.perform(QStringLiteral("输入单元格内容"), [&] {
        // The cell is chosen again inside the step, so setCellText acts on it alone.
        r.selectCell(cell, false);
        r.setFocusCell(cell);
        return r.setCellText(text);
    });
}

// Same teardown as commitEdit, with the typed text discarded.
void ReportDesignView::cancelEdit()
{
    if (!m_editor)
        return;
    QPlainTextEdit* e = m_editor;
    m_editor = nullptr;
    m_editCell = nullptr;
    e->hide();
    e->deleteLater();
}

bool ReportDesignView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                cancelEdit();
                setFocus();
                // The Escape press is consumed, so the editor never sees it.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A click elsewhere takes the text into the cell.
            auto* fe = static_cast<QFocusEvent*>(event);
            // A pop-up, such as the editor's own context menu, takes focus without ending the
            // edit.
            if (fe->reason() != Qt::PopupFocusReason)
                commitEdit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReportDesignView::contextMenuEvent(QContextMenuEvent* event)
{
    commitEdit();
    // The menu is shown by whoever listens; the edit is committed first so the menu acts on the
    // stored text.
    emit contextMenuWanted(event->globalPos());
}

void ReportDesignView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only field captions are accepted; other drags are left to the default handling.
    if (event->mimeData()->hasFormat(QLatin1String(FieldMimeType)))
        event->acceptProposedAction();
}

void ReportDesignView::dragMoveEvent(QDragMoveEvent* event)
{
    // The drop is refused while the pointer is over no cell.
    const bool onCell = m_doc.report().cellAt(toDesign(event->position())) != nullptr;
    if (onCell && event->mimeData()->hasFormat(QLatin1String(FieldMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReportDesignView::dropEvent(QDropEvent* event)
{
    commitEdit();
    TReportControl& r = m_doc.report();
    TReportCell* cell = r.cellAt(toDesign(event->position()));
    // The caption arrives as UTF-8 bytes and replaces the cell's whole text in one history step.
    const QString text = QString::fromUtf8(event->mimeData()->data(QLatin1String(FieldMimeType)));
    if (!cell || text.isEmpty()) {
        event->ignore();
        return;
    }
    m_doc.perform(QStringLiteral("放入数据字段"), [&] {
        r.selectCell(cell, false);
        r.setFocusCell(cell);
        return r.setCellText(text);
    });
    event->acceptProposedAction();
    emit cellClicked();
}
