/*
 * Ties one program window to the application controller and to the keyboard. The constructor hooks
 * both the window and the whole application through eventFilter. ShowChild gives the window a
 * process-wide identifier, places it and reports it shown. The filter later turns minimise and
 * restore into childHidden and childShown calls. On a close that canCloseWindow allowed, it closes
 * the data sets and reports childClosed once. Key presses on this window's focused control go to
 * handleKey, which moves the focus along the tab chain with Enter and the arrow keys.
 */
#include "gui/forms/QnChild.h"

#include "core/common/AppError.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/query/QnQuery.h"
#include "gui/forms/QnMain.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/WindowTag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

// Source of window identifiers: it starts at 0 and is only ever incremented, so the first shown
// window gets 1 and no identifier is handed out twice within the process.
int g_serial = 0;

bool isGrid(const QWidget* w)
{
    return qobject_cast<const QAbstractItemView*>(w) != nullptr;
}

bool isMemo(const QWidget* w)
{
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The OnSelect of the input controls: true when the control took the Enter for itself.
bool selectOnEnter(QWidget* focus)
{
    // The EnterSelect interface is tried first, then each concrete edit type in turn; the first
    // match decides, and any other widget never claims the key.
    if (auto* select = dynamic_cast<EnterSelect*>(focus))
        return select->selectOnEnter();
    if (auto* edit = qobject_cast<TQnEdit*>(focus))
        return edit->selectOnEnter();
    if (auto* edit = qobject_cast<TQnMEdit*>(focus))
        return edit->selectOnEnter();
    if (auto* edit = qobject_cast<TQnCustomComboEdit*>(focus))
        return edit->selectOnEnter();
    if (auto* edit = qobject_cast<TQnLCustomComboEdit*>(focus))
        return edit->selectOnEnter();
    return false;
}

bool isDataSetOfWindow(const QObject* o)
{
    // Data sets tagged otherwise (look-up lists and the like) never hold the window open.
    return qnTag(o) == WindowTag::None;
}

} // namespace

TQnChild::TQnChild(QWidget* window) : QObject(window), m_window(window)
{
    // The QObject parent is already set, so this object is among the window's children and is
    // skipped; any other TQnChild makes the constructor throw before Attach runs, leaving the
    // window unhooked.
    if (window) {
        for (QObject* o : window->children())
            if (o != this && qobject_cast<TQnChild*>(o))
                throw EInvalidOperation(QStringLiteral("TQnChild控件只能有一个"));
    }
    setObjectName(QStringLiteral("QnChild"));
    Attach();
}

TQnChild::~TQnChild()
{
    // A child that is still reported (positive id) when destroyed is reported closed here, so the
    // controller drops its entry even without a normal close.
    if (m_id > 0)
        reportClosed();
}

TQnChild* TQnChild::of(const QWidget* window)
{
    // Only direct children with the object name set in the constructor are searched; a null window
    // gives null.
    return window ? window->findChild<TQnChild*>(QStringLiteral("QnChild"), Qt::FindDirectChildrenOnly) : nullptr;
}

void TQnChild::Attach()
{
    // The settings are copied from the login context when this runs, so later changes to the
    // context reach this window only through another Attach.
    const AppContext& ctx = AppContext::instance();
    m_dataBaseName = QString::fromLatin1(Database::ConnectionName);
    m_language = ctx.Language;
    m_color = ctx.WindowColor;
    m_labelColor = ctx.WindowLabelColor;
    m_editColor = ctx.WindowEditColor;
    m_colorOnFocus = ctx.WindowFocusColor;
    m_sqlType = ctx.SqlType;
    // Without a window, only the settings are taken and no event filter is installed.
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    // The application-wide filter is removed and then installed again, so repeated calls leave one
    // registration; it is what lets eventFilter see key presses sent to the window's controls.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

int TQnChild::ShowChild(int placement)
{
    if (!m_window)
        return 0;
    TQnMain* controller = TQnMain::instance();
    QWidget* main = controller ? controller->owner() : nullptr;
    // An identifier is taken only once, so a window shown again keeps its number; one whose close
    // was already reported (-1) gets a fresh one.
    if (m_id <= 0)
        m_id = ++g_serial;
    if (!m_window->isVisible()) {
        // Program windows are windows of their own, kept above the main window (never above other
        // programs) unless told otherwise. Only a dialog-type window is marked transient for its parent, which
        // is what keeps it above the main window under a window manager.
        if (m_window->windowType() == Qt::Widget || m_window->windowType() == Qt::Window)
            m_window->setWindowFlags((m_window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        // Reparenting to the main window happens before show, because setParent hides the widget;
        // placement 1, the NotTopShow setting or an existing main parent skip this step.
        if (main && main != m_window && placement != 1 && !m_notTopShow && m_window->parentWidget() != main)
            m_window->setParent(main, m_window->windowFlags() | Qt::Window);
        m_window->show();
    }
    // If the window is still hidden after show, the identifier is reported closed and set to -1,
    // so the caller gets 0 and nothing stays listed.
    if (!m_window->isVisible()) {
        if (controller)
            controller->childClosed(m_id);
        m_id = -1;
        return 0;
    }
    const QRect frame = m_window->frameGeometry();
    QRect area = main ? main->frameGeometry() : m_window->screen()->availableGeometry();
    if (qnTag(m_window) == WindowTag::KeepFont) {
        m_window->move(area.topLeft());
    } else {
        const int clientWidth = main ? main->width() : area.width();
        // Example: an area height of 700 with a frame of 400 gives 300/2+5 = 155, which is capped
        // at 90, while a frame of 600 gives 55. A client width of 1000 with a frame of 760 gives a
        // left of 119; a frame wider than the client clamps to 2, and a negative top clamps to 0
        // in move.
        const int top = std::min(90, int(std::lround((area.height() - frame.height()) / 2.0 + 5)));
        const int left = std::max(2, int(std::lround((clientWidth - frame.width()) / 2.0 - 1)));
        m_window->move(area.left() + left, area.top() + std::max(0, top));
    }
    m_window->raise();
    m_window->activateWindow();
    // The controller marks the matching entry active, which may hide the main window's panels.
    if (controller)
        controller->childShown(m_id);
    return m_id;
}

bool TQnChild::GetProgramRights(const QString& groupName, const QString& programName, ProgramRights& rights,
                                const QString& userId) const
{
    QString error;
    const bool found = ::GetProgramRights(groupName, programName, rights, userId, &error);
    // A lookup error comes back as text and is shown as a warning; the found flag is returned
    // either way.
    if (!error.isEmpty())
        ShowWarning(error);
    return found;
}

QString TQnChild::GetRight(const QString& userId, int groupId, int rightIndex, int programId) const
{
    return ::GetRight(userId, groupId, rightIndex, programId);
}

bool TQnChild::SetRight(const QString& userId, int groupId, const QString& value, int rightIndex, int programId) const
{
    // Writing a right needs a database name, so an empty DataBaseName stops here with a warning
    // and false.
    if (m_dataBaseName.isEmpty()) {
        ShowWarning(QStringLiteral("DataBaseName必须有一个值"));
        return false;
    }
    return ::SetRight(userId, groupId, value, rightIndex, programId);
}

bool TQnChild::CanCloseDataSet(const QObject* dataSet) const
{
    // A TQnQuery is asked directly; any other object is checked through DataSetState, and an
    // object that is neither never blocks the close.
    if (const auto* query = qobject_cast<const TQnQuery*>(dataSet))
        return !query->isEditing();
    const auto* state = dynamic_cast<const DataSetState*>(dataSet);
    return !state || !state->isEditing();
}

bool TQnChild::canCloseWindow() const
{
    if (!m_window)
        return true;
    // The window itself is checked first, then every descendant that carries no window tag; the
    // warning is shown once if any of them is inserting or editing.
    bool ok = CanCloseDataSet(m_window);
    const QList<QObject*> all = m_window->findChildren<QObject*>();
    for (QObject* o : all)
        if (ok && isDataSetOfWindow(o) && !CanCloseDataSet(o))
            ok = false;
    if (!ok)
        ShowWarning(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
    return ok;
}

void TQnChild::closeDataSets()
{
    if (!m_window)
        return;
    // The window's own data set is closed first, then every descendant query or DataSetState,
    // whatever its tag.
    if (auto* own = dynamic_cast<DataSetState*>(m_window.data()))
        own->closeDataSet();
    for (QObject* o : m_window->findChildren<QObject*>()) {
        if (auto* query = qobject_cast<TQnQuery*>(o))
            query->CloseQuery();
        else if (auto* state = dynamic_cast<DataSetState*>(o))
            state->closeDataSet();
    }
}

void TQnChild::reportClosed()
{
    const int id = m_id;
    m_id = -1; // a second report cannot happen
    if (id > 0) {
        if (TQnMain* controller = TQnMain::instance())
            controller->childClosed(id);
    }
}

void TQnChild::moveFocus(bool forward)
{
    if (!m_window)
        return;
    QWidget* focus = m_window->focusWidget();
    // With nothing focused, the walk starts from the window itself.
    QWidget* start = focus ? focus : m_window.data();
    QWidget* w = start;
    // Walk the focus chain of the window; controls that cannot take the focus by Tab are passed over.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Coming back to the start means the chain holds no other eligible control, so the focus
        // stays where it is; the guard bounds the walk at 10000 steps.
        if (!w || w == start)
            return;
        // Controls of other windows are skipped, as are hidden or disabled ones, those without Tab
        // focus and those with a focus proxy.
        if (w->window() != m_window || !w->isVisibleTo(m_window) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

bool TQnChild::handleKey(QWidget* focus, int key, Qt::KeyboardModifiers modifiers)
{
    // If EnterMove is off or any Ctrl, Alt or Shift modifier is held, the key is left to the
    // control.
    if (!m_enterMove || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter acts only when moEnter is set and Down only when moUpDn is set; with the default
    // options both apply.
    if ((enter && (m_options & moEnter)) || (key == Qt::Key_Down && (m_options & moUpDn))) {
        // Grids and memos keep these keys for themselves.
        if (isGrid(focus) || isMemo(focus))
            return false;
        if (enter) {
            // A push button takes Enter as its click; check boxes and the like let it move on.
            if (auto* button = qobject_cast<QPushButton*>(focus)) {
                button->click();
                return true;
            }
            if (selectOnEnter(focus))
                return true;
        }
        moveFocus(true);
        // Enter is consumed only when EditNoBeep is set (the default); otherwise it also reaches
        // the control after the focus has moved. Down is always consumed.
        return enter ? m_editNoBeep : true;
    }
    if (key == Qt::Key_Up && (m_options & moUpDn)) {
        if (isGrid(focus) || isMemo(focus))
            return false;
        moveFocus(false);
        return true;
    }
    return false;
}

bool TQnChild::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window)
        return false;
    // Window events are only observed and passed on, except a Close refused by canCloseWindow,
    // which is ignored and swallowed.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Close:
            if (!canCloseWindow()) {
                event->ignore();
                return true;
            }
            // The flag marks that the coming Hide belongs to an accepted close, not to minimising
            // or an ordinary hide.
            m_closeRequested = true;
            break;
        case QEvent::Hide:
            // The visibility test confirms the window really went away before the data sets are
            // closed and the close is reported; a later Show clears the flag if it did not.
            if (m_closeRequested && !m_window->isVisible()) {
                m_closeRequested = false;
                closeDataSets();
                reportClosed();
                emit windowClosed();
            }
            break;
        case QEvent::Show:
            m_closeRequested = false;
            break;
        case QEvent::WindowStateChange: {
            const bool minimised = m_window->windowState() & Qt::WindowMinimized;
            // Only a change between minimised and not minimised is reported, and only while the
            // window holds an identifier; m_minimised remembers the last state seen.
            if (minimised != m_minimised && m_id > 0) {
                if (TQnMain* controller = TQnMain::instance()) {
                    if (minimised)
                        controller->childHidden(m_id);
                    else
                        controller->childShown(m_id);
                }
            }
            m_minimised = minimised;
            break;
        }
        default:
            break;
        }
        return false;
    }
    // Events of every other object arrive through the application-wide filter; only key presses on
    // the widget holding the application focus inside this window are handled.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* focus = qobject_cast<QWidget*>(watched);
    if (!focus || focus != QApplication::focusWidget() || focus->window() != m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return handleKey(focus, key->key(), key->modifiers());
}
