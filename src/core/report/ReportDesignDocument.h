#pragma once

#include "core/report/ReportControl.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

class QUndoStack;

// The template a designer works on, with its history. Every editing command runs through perform(): the
// template is kept as a stream before and after the command, so undo and redo give back exactly what was
// there, selection included, whatever the command did to lines, merges, page or margins.
class ReportDesignDocument : public QObject
{
    Q_OBJECT

public:
    // Cells by line and cell index, with the focus cell last (-1, -1: none).
    struct Selection
    {
        QList<QPair<int, int>> cells;
        QPair<int, int> focus{-1, -1};
    };

    explicit ReportDesignDocument(QObject* parent = nullptr);
    ~ReportDesignDocument() override;

    TReportControl& report() { return m_report; }
    const TReportControl& report() const { return m_report; }
    QUndoStack* undoStack() const { return m_undo; }

    // Runs edit on the template; when it reports a change, that change is one step of the history named
    // text, and the template counts as changed.
    bool perform(const QString& text, const std::function<bool()>& edit);

    // Replaces the template (opening, closing): the history starts afresh and nothing is changed.
    bool load(const QByteArray& stream, QString* error = nullptr);
    // An empty template with the page given (no lines).
    void reset(const TReportControl& page);

    // Unsaved changes exist (the history is away from where it was last saved).
    bool isChanged() const;
    void markSaved();

    Selection selection() const;
    void restoreSelection(const Selection& s);
    // Replaces the template by a stream taken earlier (used by the history).
    void restore(const QByteArray& packed, const Selection& s);
    QByteArray snapshot();

signals:
    // The lines or page changed (redraw, fit).
    void templateChanged();
    void changedStateChanged(bool changed);

private:
    TReportControl m_report;
    QUndoStack* m_undo;
};
