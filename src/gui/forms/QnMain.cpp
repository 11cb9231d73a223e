/*
 * Acts as the application controller for the main window. It keeps a list of open program windows,
 * mirrors that list in the windows menu and hides the main panel and tool bars while any listed
 * window is active. Child windows report by identifier through childShown, childHidden and
 * childClosed, and each change ends in updatePanels; additions and removals also emit
 * openWindowsChanged. instance() returns the last constructed controller. Its filter on the main
 * window refuses to quit while a listed window is visible, and Start ties a single-instance guard
 * to bringing the main window forward.
 */
#include "gui/forms/QnMain.h"

#include "core/common/AppError.h"
#include "core/common/MachineSettings.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "gui/forms/QnChild.h"
#include "gui/platform/SingleInstance.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {
TQnMain* g_instance = nullptr;
}

TQnMain::TQnMain(QMainWindow* owner) : QObject(owner), m_owner(owner)
{
    if (owner) {
        // The parent is already set, so the scan skips this object and throws only when the owner
        // already has another TQnMain.
        for (QObject* o : owner->children())
            if (o != this && qobject_cast<TQnMain*>(o))
                throw EInvalidOperation(QStringLiteral("TQnMain"));
        owner->installEventFilter(this);
        m_mainMenu = owner->menuBar();
    }
    setObjectName(QStringLiteral("QnMain"));
    m_dataBaseName = QString::fromLatin1(Database::ConnectionName);
    // The most recently built controller becomes the global one; the destructor clears it only if
    // no newer one has replaced it.
    g_instance = this;
}

TQnMain::~TQnMain()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TQnMain* TQnMain::instance()
{
    return g_instance;
}

bool TQnMain::HasProgramRight(const QString& groupName, const QString& programName, const QString& userId) const
{
    QString error;
    const bool right = ::HasProgramRight(groupName, programName, userId, &error);
    if (!error.isEmpty())
        ShowWarning(error);
    return right;
}

bool TQnMain::GetProgramRights(const QString& groupName, const QString& programName, ProgramRights& rights,
                               const QString& userId) const
{
    QString error;
    const bool found = ::GetProgramRights(groupName, programName, rights, userId, &error);
    if (!error.isEmpty())
        ShowWarning(error);
    return found;
}

QAction* TQnMain::windowsMenuAction() const
{
    if (!m_mainMenu)
        return nullptr;
    const QList<QAction*> top = m_mainMenu->actions();
    // The index picks a top-level menu entry; a negative or too-large index gives null, which
    // stops registration.
    return m_mainMenuIndex >= 0 && m_mainMenuIndex < top.size() ? top.at(m_mainMenuIndex) : nullptr;
}

QMenu* TQnMain::windowsMenu() const
{
    QAction* a = windowsMenuAction();
    return a ? a->menu() : nullptr;
}

void TQnMain::raiseWindow(QWidget* w)
{
    // A minimised window is un-minimised first and then shown, raised and activated.
    if (w->windowState() & Qt::WindowMinimized)
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

void TQnMain::bringToFront()
{
    if (m_owner)
        raiseWindow(m_owner);
}

bool TQnMain::ActivateIfOpen(const QString& formName)
{
    // Only the first entry with the name is considered; if its window is gone or hidden, that
    // stale entry is removed and false tells the caller to open a new window.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).formName != formName)
            continue;
        QWidget* w = m_entries.at(i).window;
        if (w && w->isVisible()) {
            raiseWindow(w);
            return true;
        }
        removeEntry(i);
        return false;
    }
    return false;
}

void TQnMain::RegisterChild(const QString& formName, QWidget* window, std::function<void()> handler,
                            const QString& caption)
{
    RegisterChild(formName, window, std::move(handler), caption, TQnChild::of(window));
}

void TQnMain::RegisterChild(const QString& formName, QWidget* window, std::function<void()> handler,
                            const QString& caption, TQnChild* child)
{
    QAction* top = windowsMenuAction();
    // Without a windows menu at MainMenuIndex, nothing is registered and a warning is shown.
    if (!top || !top->menu()) {
        ShowWarning(QStringLiteral("没有主菜单索引"));
        return;
    }
    Entry e;
    // A window registered before ShowChild gets id 0, which childShown, childHidden and
    // childClosed never match.
    e.id = child ? child->identifier() : 0;
    e.formName = formName;
    e.window = window;
    e.active = window && window->isVisible() && !(window->windowState() & Qt::WindowMinimized);
    top->setText(QStringLiteral("打开的窗口"));
    top->setVisible(true);
    e.menuItem = top->menu()->addAction(caption);
    e.menuItem->setObjectName(QStringLiteral("window_") + formName);
    QObject::connect(e.menuItem, &QAction::triggered, this, [handler] {
        if (handler)
            handler();
    });
    // New entries go to the front, so lookups by name find the newest window first.
    m_entries.prepend(e);
    // A window deleted without a close report (a crash in its own code) must not stay listed.
    if (window) {
        QObject::connect(window, &QObject::destroyed, this, [this, window] {
            // Removes the first entry whose window pointer is null or equals the destroyed window,
            // then stops.
            for (int i = 0; i < m_entries.size(); ++i)
                if (!m_entries.at(i).window || m_entries.at(i).window == window) {
                    removeEntry(i);
                    return;
                }
        });
    }
    updatePanels();
    emit openWindowsChanged();
}

void TQnMain::removeEntry(int index)
{
    Entry e = m_entries.takeAt(index);
    if (e.menuItem) {
        if (QMenu* menu = windowsMenu())
            menu->removeAction(e.menuItem);
        // The action's deletion is deferred to the event loop.
        e.menuItem->deleteLater();
    }
    // When the last window item goes, the top-level entry is blanked and hidden until the next
    // registration shows it again.
    if (QAction* top = windowsMenuAction(); top && top->menu() && top->menu()->actions().isEmpty()) {
        top->setText(QStringLiteral(" "));
        top->setVisible(false);
    }
    updatePanels();
    emit openWindowsChanged();
}

void TQnMain::childShown(int id)
{
    for (Entry& e : m_entries)
        if (e.id == id && id > 0)
            e.active = true;
    updatePanels();
}

void TQnMain::childHidden(int id)
{
    for (Entry& e : m_entries)
        if (e.id == id && id > 0)
            e.active = false;
    updatePanels();
}

void TQnMain::childClosed(int id)
{
    // Ids of zero or below belong to unreported windows and are ignored; only the first matching
    // entry is removed.
    if (id <= 0)
        return;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).id == id) {
            removeEntry(i);
            return;
        }
}

int TQnMain::openWindowCount() const
{
    int n = 0;
    // Counts only entries whose window still exists and is visible; this count drives the quit
    // check in eventFilter.
    for (const Entry& e : m_entries)
        if (e.window && e.window->isVisible())
            ++n;
    return n;
}

QWidget* TQnMain::openWindow(const QString& formName) const
{
    for (const Entry& e : m_entries)
        if (e.formName == formName && e.window && e.window->isVisible())
            return e.window;
    return nullptr;
}

QStringList TQnMain::openFormNames() const
{
    QStringList names;
    for (const Entry& e : m_entries)
        if (e.window && e.window->isVisible())
            names << e.formName;
    return names;
}

void TQnMain::updatePanels()
{
    bool anyActive = false;
    for (const Entry& e : m_entries)
        anyActive = anyActive || (e.active && e.window);
    // Example: with the panels shown (m_panelsHidden false), the first active window makes
    // anyActive true and hides them; they come back only when no entry is both active and still
    // alive.
    if (anyActive != m_panelsHidden)
        setPanelsVisible(!anyActive);
    m_panelsHidden = anyActive;
}

void TQnMain::setPanelsVisible(bool visible)
{
    if (!m_owner)
        return;
    // The main panel is found by object name and touched only with IsHidePanel set; every tool bar
    // under the owner is switched only with HideToolBar set.
    if (m_isHidePanel) {
        if (QWidget* panel = m_owner->findChild<QWidget*>(QStringLiteral("MainPanel")))
            panel->setVisible(visible);
    }
    if (m_hideToolBar) {
        for (QToolBar* bar : m_owner->findChildren<QToolBar*>())
            bar->setVisible(visible);
    }
}

void TQnMain::setEntriesLocked(bool locked)
{
    // A repeated call with the same state emits nothing.
    if (locked == m_entriesLocked)
        return;
    m_entriesLocked = locked;
    emit entriesLockChanged(locked);
}

bool TQnMain::Start(SingleInstance* guard)
{
    // Without a guard from the caller, one is created with the default key and must be claimed; a
    // failed claim gives a warning and false. A guard passed in is used without claiming it.
    if (!guard) {
        guard = new SingleInstance(SingleInstance::defaultKey(), this);
        if (!guard->claim()) {
            ShowWarning(QStringLiteral("程序已经运行"));
            return false;
        }
    }
    m_guard = guard;
    // Each activation request from the guard brings the main window to the front.
    connect(guard, &SingleInstance::activationRequested, this, &TQnMain::bringToFront);
    return true;
}

QString TQnMain::ReadBackgroundPicture() const
{
    QString error;
    // The stored value is trimmed and returned only when it names an existing file; otherwise the
    // result is empty, and any read error is also shown as a warning.
    const QString path = ReadRegValue(m_imageFile, &error).trimmed();
    if (!error.isEmpty())
        ShowWarning(error);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool TQnMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::Close) {
        // The main window's close is ignored while any listed window is visible; all other events
        // go on to the base filter.
        if (openWindowCount() > 0) {
            ShowWarning(QStringLiteral("请先关闭打开的全部子程序后,才能退出系统"));
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
