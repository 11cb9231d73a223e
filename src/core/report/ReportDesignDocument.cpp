/*
 * Keeps the history of a report template as whole compressed snapshots. perform() takes the
 * template stream and the selection, as line and cell indexes, before and after an edit, and
 * pushes one command holding both. Undo and redo read the matching stream back and reapply its
 * selection. The undo stack's clean state stands for "saved", so markSaved and moves through the
 * history drive changedStateChanged. load and reset replace the template and clear the history.
 */
#include "core/report/ReportDesignDocument.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

// Steps kept: each holds two packed streams, a few kilobytes for an ordinary template.
constexpr int HistoryLimit = 200;

// One history step. Undo and redo replace the whole template with the stored stream, whatever the
// edit touched.
class SnapshotCommand : public QUndoCommand
{
public:
    SnapshotCommand(ReportDesignDocument& doc, const QString& text, QByteArray before,
                    ReportDesignDocument::Selection selBefore, QByteArray after,
                    ReportDesignDocument::Selection selAfter)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_selBefore(std::move(selBefore)), m_selAfter(std::move(selAfter))
    {
    }

    void undo() override { m_doc.restore(m_before, m_selBefore); }
    void redo() override
    {
        // The first redo is the push: the command has run already.
        if (m_done) {
            m_done = false;
            return;
        }
        m_doc.restore(m_after, m_selAfter);
    }

private:
    ReportDesignDocument& m_doc;
    QByteArray m_before;
    QByteArray m_after;
    ReportDesignDocument::Selection m_selBefore;
    ReportDesignDocument::Selection m_selAfter;
    bool m_done = true;
};

} // namespace

// The clean flag is the inverse of "changed", so each undo, redo or markSaved that crosses the
// saved point emits the new state.
ReportDesignDocument::ReportDesignDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this))
{
    m_undo->setUndoLimit(HistoryLimit);
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit changedStateChanged(!clean); });
}

ReportDesignDocument::~ReportDesignDocument()
{
    // The commands refer to this document; they go first.
    m_undo->clear();
}

// The zoom read before saving is set back after it, so taking a snapshot leaves the view's zoom as
// it was.
QByteArray ReportDesignDocument::snapshot()
{
    const int zoom = m_report.zoom();
    QByteArray bytes = m_report.saveToBytes();
    m_report.setZoom(zoom);
    return qCompress(bytes);
}

// An edit returning false records nothing. templateChanged goes out after any edit returning true,
// even when its stream comes out byte for byte the same. Only a stream that differs becomes a
// step. The selection after the edit is taken at push time.
bool ReportDesignDocument::perform(const QString& text, const std::function<bool()>& edit)
{
    const QByteArray before = snapshot();
    const Selection selBefore = selection();
    if (!edit())
        return false;
    const QByteArray after = snapshot();
    emit templateChanged();
    if (after == before)
        return false;
    m_undo->push(new SnapshotCommand(*this, text, before, selBefore, after, selection()));
    return true;
}

// A stream that fails to read leaves the history as it was, and puts readErrorText into error when
// one is given.
bool ReportDesignDocument::load(const QByteArray& stream, QString* error)
{
    const TReportControl::ReadResult result = m_report.read(stream);
    if (result != TReportControl::ReadResult::Ok) {
        if (error)
            *error = TReportControl::readErrorText(result);
        return false;
    }
    m_undo->clear();
    emit templateChanged();
    emit changedStateChanged(false);
    return true;
}

void ReportDesignDocument::reset(const TReportControl& page)
{
    // aboutToReload goes out before the lines are cleared.
    emit m_report.aboutToReload();
    m_report.clear();
    m_report.copyPageFrom(page);
    m_report.layout();
    m_undo->clear();
    emit templateChanged();
    emit changedStateChanged(false);
}

bool ReportDesignDocument::isChanged() const
{
    return !m_undo->isClean();
}

void ReportDesignDocument::markSaved()
{
    m_undo->setClean();
}

ReportDesignDocument::Selection ReportDesignDocument::selection() const
{
    Selection s;
    for (const TReportCell* c : m_report.selectedCells())
        s.cells.append({c->line()->index(), c->index()});
    if (const TReportCell* f = m_report.focusCell())
        s.focus = {f->line()->index(), f->index()};
    return s;
}

void ReportDesignDocument::restoreSelection(const Selection& s)
{
    // Indexes the restored template lacks give null and are skipped. So a saved (3, 2) on a line
    // of two cells selects nothing, and a missing focus passes null to setFocusCell.
    auto at = [this](const QPair<int, int>& p) -> TReportCell* {
        if (p.first < 0 || p.first >= m_report.lineCount())
            return nullptr;
        TReportLine* l = m_report.line(p.first);
        return p.second >= 0 && p.second < l->cellCount() ? l->cell(p.second) : nullptr;
    };
    m_report.clearSelection();
    for (const auto& p : s.cells)
        if (TReportCell* c = at(p))
            m_report.selectCell(c);
    m_report.setFocusCell(at(s.focus));
}

void ReportDesignDocument::restore(const QByteArray& packed, const Selection& s)
{
    // The stream was written by this program from this template; it reads back.
    m_report.read(qUncompress(packed));
    // The selection is applied after the read because its indexes refer to the restored lines.
    restoreSelection(s);
    emit templateChanged();
}
