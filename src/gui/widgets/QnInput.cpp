/*
 * Implements the key filter, the focus-entry input-method settings and the background painting
 * declared for the input controls, plus InputControl's focus-colour handling. filterKey decides,
 * character by character, whether an edit of a given TEditTypes refuses a typed key. enter sets
 * maximum lengths and switches the input method on or off by type; enterText restores the name
 * stored in AppContext, and captureInputMethod saves the active name when the focus leaves.
 * InputControl keeps a set colour, a focus colour and a remembered colour. fieldEntered and
 * fieldLeft filter focus events and call focusEntered and focusLeft, which swap the painted colour
 * through paintColor and setBackground.
 */
#include "gui/widgets/QnInput.h"

#include "core/common/AppContext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace QnInput {

namespace {

// A function-local static, so the provider exists on first use whatever the static initialisation
// order is. It stays empty until setActiveInputMethodProvider installs one.
std::function<QString()>& provider()
{
    static std::function<QString()> p;
    return p;
}

// '#', '$', '%' and the apostrophe have always been let through the numeric sets; the save's number check
// refuses them if they stay.
bool isPassChar(QChar c)
{
    return c == u'#' || c == u'$' || c == u'%' || c == u'\'';
}

// Asks the platform input method to read the enablement and hints again, but only for the focused
// control.
void updateInputMethod(QWidget* control)
{
    if (control->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

} // namespace

bool isTextType(TEditTypes type)
{
    return type == etString || type == etTime || type == etPhone;
}

bool unlimited(const QLineEdit* edit)
{
    // QLineEdit's default maximum of 32767, or a non-positive value, counts as no limit. Only then
    // do filterKey and enter impose their own lengths.
    return edit->maxLength() >= 32767 || edit->maxLength() <= 0;
}

// Returns at the first refused character, so a key carrying several characters passes only if each
// of them passes. String and phone fields are never filtered.
bool filterKey(QLineEdit* edit, TEditTypes type, QKeyEvent* event)
{
    if (type == etString || type == etPhone)
        return false;
    // Shortcuts (copy, paste, select all) and control characters (Backspace, Enter, Escape) pass.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = event->text();
    // Empty text (modifier or navigation keys), C0 control characters and DEL reach the edit
    // unfiltered.
    if (typed.isEmpty() || typed.at(0).unicode() < 32 || typed.at(0).unicode() == 127)
        return false;

    const QString text = edit->text();
    if (type == etInteger || type == etFloat) {
        // A selection from the first character is replaced by whatever is typed (the filter stays out).
        if (edit->hasSelectedText() && edit->selectionStart() == 0)
            return false;
    }
    for (const QChar c : typed) {
        switch (type) {
        case etInteger:
        case etFloat: {
            // Once a minus is typed or already present, an unlimited integer field is cut to 11
            // characters; a field with a set length keeps that length.
            if (type == etInteger && (c == u'-' || text.contains(u'-')) && unlimited(edit))
                edit->setMaxLength(11);
            // A second minus is refused; the position of the first one is not checked.
            if (c == u'-') {
                if (text.contains(u'-'))
                    return true;
                continue;
            }
            // Example: typing ',' into "12" inserts '.' to give "12.", and the comma itself is
            // swallowed; typing ',' into "12.5" is refused.
            if (type == etFloat && (c == u',' || c == u'.')) {
                if (text.contains(u',') || text.contains(u'.'))
                    return true;
                // The comma of the numeric pad becomes the decimal point.
                edit->insert(QStringLiteral("."));
                return true;
            }
            // Only ASCII digits pass; other Unicode digits, such as full-width ones, are refused.
            if (c.isDigit() && c.unicode() < 128)
                continue;
            if (isPassChar(c))
                continue;
            return true;
        }
        case etDate:
            if ((c.isDigit() && c.unicode() < 128) || c == u'-' || c == u'/' || isPassChar(c))
                continue;
            return true;
        case etTime:
            // The range '0' to ':' covers the ten digits and the colon.
            if ((c >= u'0' && c <= u':') || isPassChar(c))
                continue;
            return true;
        default:
            return false;
        }
    }
    return false;
}

void enterText(QWidget* control, QString* imeName)
{
    // Each text entry copies the name remembered in AppContext into the control, then enables the
    // input method with no hints.
    if (imeName)
        *imeName = AppContext::instance().ImeName;
    control->setAttribute(Qt::WA_InputMethodEnabled, true);
    control->setInputMethodHints(Qt::ImhNone);
    updateInputMethod(control);
}

void enterNoText(QWidget* control, QString* imeName, TEditTypes type)
{
    if (imeName)
        imeName->clear();
    control->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Date fields hint dates and numbers; integer and decimal fields hint formatted numbers. The
    // input method is off in both cases.
    control->setInputMethodHints(type == etDate ? Qt::ImhDate | Qt::ImhPreferNumbers : Qt::ImhFormattedNumbersOnly);
    updateInputMethod(control);
}

void enter(QLineEdit* edit, TEditTypes type, QString* imeName)
{
    // A decimal field keeps a length set by the form, but a date field is always cut to 10.
    if (type == etFloat && unlimited(edit))
        edit->setMaxLength(16);
    else if (type == etDate)
        edit->setMaxLength(10);
    if (isTextType(type))
        enterText(edit, imeName);
    else
        enterNoText(edit, imeName, type);
}

void captureInputMethod()
{
    // An empty name, when nothing can be told, keeps the previously remembered name instead of
    // clearing it.
    const QString name = activeInputMethod();
    if (!name.isEmpty())
        AppContext::instance().ImeName = name;
}

QString activeInputMethod()
{
    if (provider())
        return provider()();
    // The platform names its input-method framework here; there is no portable way to ask for more.
    return qEnvironmentVariable("QT_IM_MODULE");
}

void setActiveInputMethodProvider(std::function<QString()> p)
{
    provider() = std::move(p);
}

QColor backgroundOf(const QWidget* control)
{
    return control->palette().color(QPalette::Base);
}

void setBackground(QWidget* control, const QColor& color)
{
    // An invalid colour, such as a default-constructed QColor, leaves the palette alone.
    if (!color.isValid())
        return;
    QPalette p = control->palette();
    // The Disabled group is not touched, so a disabled control keeps the style's colour.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Base, color);
    if (qobject_cast<QComboBox*>(control)) {
        for (auto group : {QPalette::Active, QPalette::Inactive})
            p.setColor(group, QPalette::Button, color);
    }
    control->setPalette(p);
    // Item views paint Base on their viewport, which has to be redrawn separately.
    if (auto* view = qobject_cast<QAbstractItemView*>(control))
        view->viewport()->update();
}

} // namespace QnInput

// The palette's current Base is both the set colour and the remembered colour, so a focus exit
// before any setColor restores the starting colour. The focus colour starts as cyan.
InputControl::InputControl(QWidget* self) : m_self(self), m_colorOnFocus(QColor(0, 255, 255))
{
    m_color = QnInput::backgroundOf(self);
    m_remembered = m_color;
}

void InputControl::setColor(const QColor& color)
{
    m_color = color;
    if (m_focused && m_focusColorChange) {
        // Focused: the colour comes back when the focus leaves; meanwhile the focus colour shows.
        m_remembered = color;
        paintColor(m_colorOnFocus);
        return;
    }
    paintColor(color);
}

void InputControl::setColorOnFocus(const QColor& color)
{
    m_colorOnFocus = color;
    if (m_focused && m_focusColorChange)
        paintColor(color);
}

QColor InputControl::shownColor() const
{
    return QnInput::backgroundOf(m_self);
}

bool InputControl::fieldEntered(const QFocusEvent* event)
{
    // Returns false when the control already counts as focused, so a repeated focus-in does no
    // entry work.
    if (event->reason() == Qt::PopupFocusReason || m_focused)
        return false;
    focusEntered();
    return true;
}

bool InputControl::fieldLeft(const QFocusEvent* event)
{
    // Losing the focus because the window deactivates keeps the field entered, so switching
    // windows and coming back neither repaints nor recaptures anything.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason || !m_focused)
        return false;
    focusLeft();
    return true;
}

void InputControl::focusEntered()
{
    m_focused = true;
    if (!m_focusColorChange)
        return;
    m_remembered = m_color;
    paintColor(m_colorOnFocus);
}

void InputControl::focusLeft()
{
    m_focused = false;
    if (!m_focusColorChange)
        return;
    // m_color goes back to the remembered colour, which setColor may have replaced while focused.
    // For example, setColor(red) while focused keeps painting cyan and stores red; leaving the
    // field then paints red.
    m_color = m_remembered;
    paintColor(m_remembered);
}

void InputControl::paintColor(const QColor& color)
{
    QnInput::setBackground(m_self, color);
}
