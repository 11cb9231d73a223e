#pragma once

#include "gui/widgets/QnEdit.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPixmap>

class QLabel;
class QToolButton;

enum ButtonGlyphKind
{
    gkCustom,
    gkDefault,
    gkDropDown,
    gkEllipsis
};

// What both combo edits share: an edit whose right end holds a button (or a caption working as one) that
// opens a picker (dates, value lists, files). The text never runs under it; the button works even when the
// text cannot be typed (DirectInput off). Alt+Down (the click key) clicks it from the keyboard.
class ComboEditBase : public QLineEdit, public InputControl, public EnterSelect
{
    Q_OBJECT
public:
    TEditTypes EditType() const { return m_editType; }
    void setEditType(TEditTypes type) { m_editType = type; }
    bool DirectInput() const { return m_directInput; }
    void setDirectInput(bool on);
    bool ReadOnly() const { return m_readOnly; }
    // The control's own read-only state; the text is read-only when this is on or DirectInput is off. (Not
    // QLineEdit::setReadOnly, which sets the text's state alone.)
    void setControlReadOnly(bool on);

    void setOnSelect(QnSelectEvent handler) { m_onSelect = std::move(handler); }
    bool hasOnSelect() const { return bool(m_onSelect); }
    bool selectOnEnter() override;

    // The width the button takes now (0 when hidden).
    virtual int effectiveButtonWidth() const = 0;
    // Clicks the button as the user would (only when it can be clicked).
    virtual void clickButton() = 0;

signals:
    void buttonClicked();

protected:
    explicit ComboEditBase(QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Puts the button at the right end and keeps the text clear of it.
    virtual void placeButton() = 0;
    // Read-only state as the data link sees it (the data-aware variants add their own condition).
    virtual bool textReadOnly() const { return m_readOnly || !m_directInput; }
    void applyReadOnly();
    // The data source's rules shared by the combo edits (read-only unless editing, always with tag 2 or 7;
    // left alone in master mode with tag 5); false when the control was left alone.
    bool applyComboState(const DataState& state);

    TEditTypes m_editType = etString;
    QnSelectEvent m_onSelect;
    QKeySequence m_clickKey = QKeySequence(Qt::ALT | Qt::Key_Down);
    bool m_directInput = true;
    bool m_readOnly = false;

private:
    // The text's state follows the control's: callers set it through setControlReadOnly.
    using QLineEdit::setReadOnly;
};

// The combo edit with a tool button.
class TQnCustomComboEdit : public ComboEditBase
{
    Q_OBJECT
public:
    explicit TQnCustomComboEdit(QWidget* parent = nullptr);

    bool ButtonEnabled() const { return m_buttonEnabled; }
    // Off also hides the button (its width becomes 0) while ButtonVisible is on; on brings it back.
    void setButtonEnabled(bool on);
    bool ButtonVisible() const { return m_buttonVisible; }
    void setButtonVisible(bool on);
    int ButtonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width);
    void setButtonHint(const QString& hint);
    void setGlyph(const QPixmap& glyph);
    void setGlyphKind(ButtonGlyphKind kind);

    QToolButton* button() const { return m_button; }
    int effectiveButtonWidth() const override;
    void clickButton() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void placeButton() override;
    // The shared rules, then the button: usable while editing, or with tag 6 or 7 only while browsing.
    void applyButtonState(const DataState& state);

private:
    void applyGlyph();

    QToolButton* m_button;
    bool m_buttonEnabled = true;
    bool m_buttonVisible = true;
    int m_buttonWidth = 21;
    int m_hiddenWidth = 0; // the width to restore when the button is enabled again
    QPixmap m_glyph;
    ButtonGlyphKind m_glyphKind = gkCustom;
};

class TQnComboEdit : public TQnCustomComboEdit
{
    Q_OBJECT
public:
    explicit TQnComboEdit(QWidget* parent = nullptr) : TQnCustomComboEdit(parent) {}

    void applyDataState(const DataState& state) override { applyButtonState(state); }
};

// The variant whose "button" is a caption (a unit, a hint) at the right end of the edit; clicking it works
// as the button. It leaves the input method alone.
class TQnLCustomComboEdit : public ComboEditBase
{
    Q_OBJECT
public:
    explicit TQnLCustomComboEdit(QWidget* parent = nullptr);

    void setButtonCaption(const QString& caption);
    int ButtonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width);

    QLabel* captionLabel() const { return m_label; }
    int effectiveButtonWidth() const override { return m_buttonWidth; }
    void clickButton() override { emit buttonClicked(); }
    void applyDataState(const DataState& state) override { applyComboState(state); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void placeButton() override;

private:
    QLabel* m_label;
    int m_buttonWidth = 21;
};

class TQnLComboEdit : public TQnLCustomComboEdit
{
    Q_OBJECT
public:
    explicit TQnLComboEdit(QWidget* parent = nullptr) : TQnLCustomComboEdit(parent) {}
};
