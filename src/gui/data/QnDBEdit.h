#pragma once

#include "gui/data/DataAware.h"
#include "gui/widgets/QnEdit.h"

// The data-aware edit: shows a column of the current record and writes what is typed into it. It takes
// input only while the record is being added or edited; Escape brings back the value it had on entry.
class TQnDBEdit : public TQnEdit, public DataAware
{
    Q_OBJECT
public:
    explicit TQnDBEdit(QWidget* parent = nullptr);

    // The control's own read-only state (display-only fields); the text is read-only as well whenever the
    // record is not being added or edited. (Not QLineEdit::setReadOnly, which sets the text's state alone.)
    bool ReadOnly() const { return m_readOnly; }
    void setControlReadOnly(bool on);

    // Read-only while browsing and when display-only; tags 3 and 4 also take it out of the tab order.
    void applyDataState(const DataState& state) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The text's state follows the control's: callers set it through setControlReadOnly.
    using QLineEdit::setReadOnly;
    void applyReadOnly();

    bool m_readOnly = false;
};
