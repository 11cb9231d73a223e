/*
 * Implements the common window base. The first program-initiated show runs the one-time creation
 * set-up. Each such show then calls FormShow, which takes the shared main-window lock once per
 * window when a lock menu is set. The lock is a process-wide count: the first holder disables the
 * main window's locked entries, and the last holder, on destruction after an accepted close,
 * enables them again. Function keys map to buttons through m_keys.
 */
#include "gui/forms/QnBaseForm.h"

#include "gui/data/QnDataSource.h"
#include "gui/forms/QnChild.h"
#include "gui/forms/QnSetForm.h"
#include "gui/widgets/WindowTag.h"

#include "core/common/AppContext.h"
#include "core/db/Lookups.h"
#include "core/query/QnQuery.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QToolBar>

namespace {
// The number of windows holding the lock. The main window changes only on the steps from 0 to 1
// and from 1 to 0.
int g_lockCount = 0;
}

TQnBaseForm::TQnBaseForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_child(new TQnChild(this)), m_setForm(new TQnSetForm(this))
{
    setFont(QnForms::windowFont());
    setSizeGripEnabled(false);
}

TQnBaseForm::~TQnBaseForm()
{
    // The lock is given back only when this window took it and its close was accepted.
    if (m_lockTaken && m_closing) {
        m_lockTaken = false;
        if (--g_lockCount == 0)
            lockMainWindow(false);
    }
}

int TQnBaseForm::lockCount()
{
    return g_lockCount;
}

void TQnBaseForm::creation()
{
    // The date format and two-digit-year window are fixed for the whole program (Sql::parseDate).
    m_setForm->setDataBaseName(m_child->DataBaseName());
    QnForms::applyColourScheme(this, m_child);
    m_setForm->ResetInputMethod();
    m_setForm->setScreenWidth(0);
    m_forwardMessages = true;
    RefreshLoginDate();
    // Closing is cleared here and set only by an accepted close, which the destructor checks
    // before releasing the lock.
    m_closing = false;
}

void TQnBaseForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_created) {
        m_created = true;
        creation();
    }
    FormShow();
}

void TQnBaseForm::FormShow()
{
    if (m_lockMenu && !m_lockTaken) {
        if (g_lockCount == 0)
            lockMainWindow(true);
        ++g_lockCount;
        m_lockTaken = true;
    }
    if (!m_fontSet) {
        m_fontSet = true;
        setFont(QnForms::windowFont());
    }
}

void TQnBaseForm::lockMainWindow(bool lock)
{
    // The main window is found through the lock menu first, otherwise through the lock tool bar.
    // With neither set, nothing happens.
    QWidget* main = m_lockMenu ? m_lockMenu->window() : (m_lockToolBar ? m_lockToolBar->window() : nullptr);
    // The main window keeps its entries' state itself when it can.
    if (main && main->metaObject()->indexOfMethod("setEntriesLocked(bool)") >= 0) {
        // When the main window offers setEntriesLocked(bool), it handles the lock itself and the
        // walk over tagged entries below is skipped.
        QMetaObject::invokeMethod(main, "setEntriesLocked", Q_ARG(bool, lock));
        return;
    }
    // Only entries tagged AlwaysEditable or LockedSetting are touched. Menus are walked one level
    // deep, so entries in nested submenus are not reached.
    auto locked = [](const QObject* o) {
        const WindowTag tag = qnTag(o);
        return tag == WindowTag::AlwaysEditable || tag == WindowTag::LockedSetting;
    };
    if (m_lockMenu) {
        for (QAction* top : m_lockMenu->actions())
            if (QMenu* menu = top->menu())
                for (QAction* a : menu->actions())
                    if (locked(a))
                        a->setEnabled(!lock);
    }
    if (m_lockToolBar) {
        for (QAction* a : m_lockToolBar->actions())
            if (locked(a))
                a->setEnabled(!lock);
    }
}

bool TQnBaseForm::lookupRights()
{
    if (m_composeName.isEmpty() || m_programName.isEmpty())
        return false;
    ProgramRights rights;
    m_child->GetProgramRights(m_composeName, m_programName, rights, AppContext::instance().UserId);
    m_rights = rights;
    m_editRight = rights.add;
    m_printRight = rights.print;
    m_checkRight = rights.verify;
    return true;
}

void TQnBaseForm::PrepareQuery(TQnQuery* query)
{
    QnForms::prepareQuery(query);
}

void TQnBaseForm::PrepareDataSource(TQnDataSource* ds)
{
    QnForms::prepareDataSource(ds, m_editRight, m_printRight, m_checkRight);
}

bool TQnBaseForm::canClick(const QAbstractButton* button)
{
    return button && button->isEnabled() && !button->isHidden();
}

void TQnBaseForm::bindKey(int key, QAbstractButton* button)
{
    m_keys.insert(key, button);
}

bool TQnBaseForm::functionKey(QKeyEvent* event)
{
    // The window sees every key its controls leave alone (key preview): function keys are never theirs.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    auto it = m_keys.constFind(event->key());
    if (it == m_keys.constEnd())
        return false;

    // The key still counts as handled when its button is disabled, hidden or deleted; a deleted
    // button leaves the QPointer null and canClick refuses it.
    if (canClick(it.value()))
        it.value()->click();
    return true;
}

void TQnBaseForm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // A close that was ignored leaves Closing and the message forwarding untouched and never runs
    // FormClose.
    if (!event->isAccepted())
        return;
    m_forwardMessages = false;
    m_closing = true;
    FormClose();
}

void TQnBaseForm::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close a data window (F12 and the close button do, after the close check).
    if (event->key() == Qt::Key_Escape || functionKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
