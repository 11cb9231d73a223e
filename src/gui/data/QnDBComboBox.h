#pragma once

#include "gui/data/DataAware.h"
#include "gui/widgets/QnComboBox.h"

// The data-aware combo box: the column's text with a list of values to choose from (its own items, or the
// column descriptor's pick list when it has none). Read-only: nothing can be typed and the list stays shut.
class TQnDBComboBox : public TQnComboBox, public DataAware
{
    Q_OBJECT
public:
    explicit TQnDBComboBox(QWidget* parent = nullptr);

    bool ReadOnly() const { return m_readOnly; }
    void setControlReadOnly(bool on);
    bool isReadOnly() const;

    // Read-only while browsing and when display-only (tag 2).
    void applyDataState(const DataState& state) override;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void showValue();
    void applyReadOnly();

    bool m_readOnly = false;
    bool m_showing = false;
};
