#pragma once

#include "gui/data/DataAware.h"
#include "gui/widgets/QnComboEdit.h"

// The data-aware combo edit: a column of the current record with a picker button (dates, value lists).
// It becomes editable only while the record is being added or edited; Escape brings back the value it had
// on entry; characters the column cannot hold are refused with a beep.
class TQnDBComboEdit : public TQnCustomComboEdit, public DataAware
{
    Q_OBJECT
public:
    explicit TQnDBComboEdit(QWidget* parent = nullptr);

    // Writes a picked value into the column (and shows it); false when the record is not being edited.
    bool pick(const QString& value);
    void applyDataState(const DataState& state) override { applyButtonState(state); }

protected:
    bool textReadOnly() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// The data-aware variant of the label combo edit.
class TQnLDBComboEdit : public TQnLCustomComboEdit, public DataAware
{
    Q_OBJECT
public:
    explicit TQnLDBComboEdit(QWidget* parent = nullptr);

protected:
    bool textReadOnly() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
