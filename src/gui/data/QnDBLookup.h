#pragma once

#include "gui/data/DataAware.h"
#include "gui/widgets/QnInput.h"

#include <QComboBox>
#include <QListWidget>

// Lookup controls: the column holds a key, the control shows the text that belongs to it and offers the
// other keys of a list by their texts. The list comes from a statement whose first column is the key and
// second the text shown (one column: key and text alike).
class TQnDBLookupComboBox : public QComboBox, public InputControl, public DataAware
{
    Q_OBJECT
public:
    explicit TQnDBLookupComboBox(QWidget* parent = nullptr);

    // Fills the list; false when the statement fails.
    bool loadList(const QString& sql);
    void setListItems(const QList<QPair<QString, QString>>& keyAndText);
    QString currentKey() const;

    bool ReadOnly() const { return m_readOnly; }
    void setControlReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly || !m_link->editing(); }
    // Read-only while browsing, except when always usable (tags 2 and 200).
    void applyDataState(const DataState& state) override;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();

    bool m_readOnly = false;
    bool m_showing = false;
};

class TQnDBLookupListBox : public QListWidget, public InputControl, public DataAware
{
    Q_OBJECT
public:
    explicit TQnDBLookupListBox(QWidget* parent = nullptr);

    bool loadList(const QString& sql);
    void setListItems(const QList<QPair<QString, QString>>& keyAndText);
    QString currentKey() const;

    bool ReadOnly() const { return m_readOnly; }
    void setControlReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly || !m_link->editing(); }
    // Read-only while browsing, except when always usable (tags 2 and 200; in detail mode 502 is read-only).
    void applyDataState(const DataState& state) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();

    bool m_readOnly = false;
    bool m_showing = false;
};

namespace QnLookup {
// Key and text pairs of a statement (first column key, second text); false when it fails.
bool readList(const QString& sql, QList<QPair<QString, QString>>* out);
} // namespace QnLookup
