/*
 * Edits with a picker button at their right end. ComboEditBase holds the edit type, the read-only
 * logic, the OnSelect handler and the click key. It leaves placing and clicking the button to two
 * subclasses: one with a tool button whose picture and width can change, and one with a label
 * acting as the button. Each subclass reserves the button's width as a right text margin in
 * placeButton, which runs on construction, resize and width changes. Both apply the data state
 * through applyComboState.
 */
#include "gui/widgets/QnComboEdit.h"

#include <QBitmap>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {

bool matches(const QKeySequence& key, const QKeyEvent* event)
{
    if (key.isEmpty())
        return false;
    // The keypad flag is masked out, so Alt+Down on the numeric keypad also clicks; only the first
    // key of the sequence counts.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return key[0] == QKeyCombination(mods, Qt::Key(event->key()));
}

// The built-in picture: a small list sheet.
QPixmap defaultGlyph()
{
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 80, 110));
    p.setBrush(QColor(250, 250, 240));
    p.drawRect(1, 1, 10, 10);
    p.drawLine(3, 4, 9, 4);
    p.drawLine(3, 6, 9, 6);
    p.drawLine(3, 8, 7, 8);
    return pm;
}

// Three 2 x 2 black dots in a monochrome picture 4 pixels high.
QPixmap ellipsisGlyph()
{
    QBitmap bm(10, 4);
    bm.fill(Qt::color0);
    QPainter p(&bm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    for (int i = 0; i < 3; ++i)
        p.drawRect(i * 4, 1, 2, 2);
    p.end();
    QPixmap pm(10, 4);
    pm.fill(Qt::transparent);
    QPainter q(&pm);
    q.setPen(Qt::black);
    // Drawn into a transparent pixmap, the bitmap paints its set bits (the dots at x 0, 4 and 8)
    // in the pen colour and leaves the rest clear.
    q.setBackgroundMode(Qt::TransparentMode);
    q.drawPixmap(0, 0, bm);
    return pm;
}

} // namespace

ComboEditBase::ComboEditBase(QWidget* parent) : QLineEdit(parent), InputControl(this) {}

void ComboEditBase::setDirectInput(bool on)
{
    m_directInput = on;
    applyReadOnly();
}

void ComboEditBase::setControlReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly();
}

void ComboEditBase::applyReadOnly()
{
    // The qualified call reaches the base setter, which is hidden from outside callers.
    QLineEdit::setReadOnly(textReadOnly());
}

bool ComboEditBase::selectOnEnter()
{
    if (!m_onSelect)
        return false;
    // The handler may set value to true to keep the focus in the control; with no handler, Enter
    // is not taken.
    bool value = false;
    m_onSelect(value);
    return value;
}

bool ComboEditBase::applyComboState(const DataState& state)
{
    // Returns false without touching the control, so callers skip their own steps too.
    if (state.outOfTabOrder() || (state.masterMode && state.tag == WindowTag::BrowseOnly))
        return false;
    setControlReadOnly(state.tag == WindowTag::DisplayOnly || state.tag == WindowTag::PickOnlyWhileBrowsing ||
                       state.browsing);
    setColors(state.color, state.focusColor);
    return true;
}

void ComboEditBase::keyPressEvent(QKeyEvent* event)
{
    // Checked before the key filter. With the button width at 0, Alt+Down passes on as an ordinary
    // key.
    if (matches(m_clickKey, event) && effectiveButtonWidth() > 0) {
        clickButton();
        event->accept();
        return;
    }
    if (QnInput::filterKey(this, m_editType, event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ComboEditBase::inputMethodEvent(QInputMethodEvent* event)
{
    // For non-text types the commit comes back as key presses, which pass through keyPressEvent's
    // filter.
    if (QnInput::routeCommit(this, m_editType, event))
        return;
    QLineEdit::inputMethodEvent(event);
}

void ComboEditBase::resizeEvent(QResizeEvent* event)
{
    // The base runs first so that the new size is used.
    QLineEdit::resizeEvent(event);
    placeButton();
}

TQnCustomComboEdit::TQnCustomComboEdit(QWidget* parent) : ComboEditBase(parent), m_button(new QToolButton(this))
{
    m_button->setObjectName(QStringLiteral("ComboButton"));
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::PointingHandCursor);
    // NoFocus keeps the focus in the edit when the button is clicked.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_button, &QToolButton::clicked, this, &TQnCustomComboEdit::buttonClicked);
    placeButton();
}

void TQnCustomComboEdit::setButtonEnabled(bool on)
{
    m_buttonEnabled = on;
    m_button->setEnabled(on);
    // Disabling stores the width and sets it to 0, and enabling restores it: width 21, off gives a
    // stored 21 and width 0, on gives 21 again. A second off leaves the stored 21 alone because
    // the width is already 0. A hidden button keeps its width.
    if (m_buttonVisible) {
        if (on) {
            if (m_buttonWidth == 0 && m_hiddenWidth > 0)
                m_buttonWidth = m_hiddenWidth;
        } else if (m_buttonWidth > 0) {
            m_hiddenWidth = m_buttonWidth;
            m_buttonWidth = 0;
        }
    }
    placeButton();
}

void TQnCustomComboEdit::setButtonVisible(bool on)
{
    m_buttonVisible = on;
    placeButton();
}

void TQnCustomComboEdit::setButtonWidth(int width)
{
    m_buttonWidth = std::max(0, width);
    placeButton();
}

void TQnCustomComboEdit::setButtonHint(const QString& hint)
{
    m_button->setToolTip(hint);
}

void TQnCustomComboEdit::setGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    applyGlyph();
}

void TQnCustomComboEdit::setGlyphKind(ButtonGlyphKind kind)
{
    m_glyphKind = kind;
    applyGlyph();
}

void TQnCustomComboEdit::applyGlyph()
{
    // Reset first, so switching away from gkDropDown drops the arrow.
    m_button->setArrowType(Qt::NoArrow);
    switch (m_glyphKind) {
    case gkCustom:
        m_button->setIcon(m_glyph.isNull() ? QIcon() : QIcon(m_glyph));
        if (!m_glyph.isNull())
            m_button->setIconSize(m_glyph.size());
        break;
    case gkDefault: {
        const QPixmap pm = defaultGlyph();
        m_button->setIcon(QIcon(pm));
        m_button->setIconSize(pm.size());
        // 13 + 8 = 21, so the width is 21. setButtonWidth already places the button, hence the
        // return.
        setButtonWidth(std::max(21, pm.width() + 8));
        return;
    }
    case gkDropDown:
        m_button->setIcon(QIcon());
        m_button->setArrowType(Qt::DownArrow);
        setButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
        return;
    case gkEllipsis: {
        const QPixmap pm = ellipsisGlyph();
        m_button->setIcon(QIcon(pm));
        m_button->setIconSize(pm.size());
        break;
    }
    }
    placeButton();
}

void TQnCustomComboEdit::applyButtonState(const DataState& state)
{
    if (!applyComboState(state))
        return;
    const bool pickWhileBrowsing =
        state.tag == WindowTag::PickWhileBrowsing || state.tag == WindowTag::PickOnlyWhileBrowsing;
    // m_readOnly was just set by applyComboState. For other tags the button is therefore off while
    // browsing or with DisplayOnly, which also sets its width to 0.
    setButtonEnabled(pickWhileBrowsing ? state.browsing : !m_readOnly);
}

int TQnCustomComboEdit::effectiveButtonWidth() const
{
    // A visible but disabled button also gives 0, since setButtonEnabled zeroed its width.
    return m_buttonVisible ? m_buttonWidth : 0;
}

void TQnCustomComboEdit::clickButton()
{
    if (effectiveButtonWidth() > 0 && m_button->isEnabled() && isEnabled())
        m_button->click();
}

void TQnCustomComboEdit::placeButton()
{
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int w = effectiveButtonWidth();
    // With width 120, frame 2 and button 21, the button sits at x 97, y 2, with a height of the
    // edit's height minus 4.
    m_button->setGeometry(width() - fw - w, fw, w, std::max(0, height() - 2 * fw));
    m_button->setVisible(w > 0);
    setTextMargins(0, 0, w, 0);
}

void TQnCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    if (fieldEntered(event)) {
        // enter runs for every type, but the input method is recorded on leaving only for text
        // types.
        QnInput::enter(this, m_editType, &m_imeName);
    }
    QLineEdit::focusInEvent(event);
}

void TQnCustomComboEdit::focusOutEvent(QFocusEvent* event)
{
    if (fieldLeft(event)) {
        if (QnInput::isTextType(m_editType))
            QnInput::captureInputMethod();
    }
    QLineEdit::focusOutEvent(event);
}

void TQnCustomComboEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A new style may change the frame width.
    if (event->type() == QEvent::StyleChange)
        placeButton();
}

TQnLCustomComboEdit::TQnLCustomComboEdit(QWidget* parent) : ComboEditBase(parent), m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("ComboCaption"));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setContentsMargins(0, 2, 0, 0);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
    placeButton();
}

void TQnLCustomComboEdit::setButtonCaption(const QString& caption)
{
    m_label->setText(caption);
}

void TQnLCustomComboEdit::setButtonWidth(int width)
{
    m_buttonWidth = std::max(0, width);
    placeButton();
}

bool TQnLCustomComboEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && isEnabled()) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // buttonClicked is emitted only when the left button is released over the label, so
        // dragging off cancels. Every release on the label is swallowed while the edit is enabled.
        if (me->button() == Qt::LeftButton && m_label->rect().contains(me->position().toPoint()))
            emit buttonClicked();
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

void TQnLCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    if (fieldEntered(event)) {
        // Caps the typed length on entry: 16 characters for a float with no limit, 10 for a date.
        if (m_editType == etFloat && QnInput::unlimited(this))
            setMaxLength(16);
        else if (m_editType == etDate)
            setMaxLength(10);
    }
    QLineEdit::focusInEvent(event);
}

void TQnLCustomComboEdit::focusOutEvent(QFocusEvent* event)
{
    fieldLeft(event);
    QLineEdit::focusOutEvent(event);
}

void TQnLCustomComboEdit::placeButton()
{
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // There is no visible flag here: a width of 0 alone hides the label.
    m_label->setGeometry(width() - fw - m_buttonWidth, fw, m_buttonWidth, std::max(0, height() - 2 * fw));
    m_label->setVisible(m_buttonWidth > 0);
    setTextMargins(0, 0, m_buttonWidth, 0);
}
