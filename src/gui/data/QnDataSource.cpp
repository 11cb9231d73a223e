/*
 * Drives the buttons and input controls of one window from the state of a TQnQuery. setDataSet
 * rewires the query's signals, and HookStateChange turns on StateChanged. StateChanged sets each
 * linked button for browsing or editing and lets ApplyRights keep forbidden ones off. It then has
 * RefreshControls push a DataState to each input control according to its tag, and the screen's
 * own handler runs on stateChange. The query can also ask for a column's or a named control's
 * focus and read a control's text through this object.
 */
#include "gui/data/QnDataSource.h"

#include "gui/data/DataAware.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/widgets/QnColor.h"
#include "gui/widgets/QnInput.h"
#include "gui/widgets/WindowTag.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

TQnDataSource::TQnDataSource(QObject* parent) : QObject(parent), m_browseColor(winColor(0xE2FCF8))
{
    setObjectName(QStringLiteral("DS"));
}

// An explicitly set owner wins; otherwise the parent serves only if it is a widget, else the
// result is null and control lookups find nothing.
QWidget* TQnDataSource::ownerWindow() const
{
    if (m_owner)
        return m_owner;
    return qobject_cast<QWidget*>(parent());
}

// The old connections go first; dataSetChanged lets links and grids follow the new query.
void TQnDataSource::setDataSet(TQnQuery* query)
{
    if (m_dataSet == query)
        return;
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = query;
    connectDataSet();
    emit dataSetChanged();
}

void TQnDataSource::connectDataSet()
{
    TQnQuery* q = m_dataSet;
    if (!q)
        return;
    // This signal is connected here only once hooked; otherwise HookStateChange connects it later,
    // so it is never connected twice.
    if (m_hooked)
        m_connections << connect(q, &TQnQuery::stateChanged, this, &TQnDataSource::StateChanged);
    // Silent (batch) work changes no colours; when it ends the controls catch up.
    m_connections << connect(q, &TQnQuery::silentChanged, this, [this](bool silent) {
        if (!silent && m_hooked)
            StateChanged();
    });
    m_connections << connect(q, &TQnQuery::focusColumnRequested, this,
                             [this](const QString& column) { focusControl(controlFor(column)); });
    m_connections << connect(q, &TQnQuery::focusControlRequested, this, [this](const QString& name) {
        QWidget* owner = ownerWindow();
        focusControl(owner ? owner->findChild<QWidget*>(name) : nullptr);
    });
    // The query reads what a control currently shows: a line edit's text, a combo's current text,
    // or empty for any other control or none.
    q->setControlTextReader([this](const QString& column) -> QString {
        QWidget* w = controlFor(column);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        return {};
    });
}

void TQnDataSource::closeDataSet()
{
    QWidget* owner = ownerWindow();
    if (!m_dataSet || !owner)
        return;
    // Walks the query's parent chain and closes the query only when the owner window is one of its
    // ancestors.
    for (QObject* o = m_dataSet->parent(); o; o = o->parent())
        if (o == owner) {
            m_dataSet->CloseQuery();
            return;
        }
}

void TQnDataSource::focusControl(QWidget* w)
{
    // Missing or disabled controls are left alone; a line edit's text is selected so that typing
    // replaces it.
    if (!w || !w->isEnabled())
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
}

QWidget* TQnDataSource::controlFor(const QString& column) const
{
    QWidget* owner = ownerWindow();
    if (!owner || column.isEmpty())
        return nullptr;
    // A descriptor's named edit control wins. Otherwise the first data-aware child bound to this
    // source whose field matches the column, compared without case, is returned.
    if (m_dataSet) {
        if (const TFieldsData* f = m_dataSet->fieldData(column); f && !f->editControl.isEmpty())
            if (QWidget* w = owner->findChild<QWidget*>(f->editControl))
                return w;
    }
    const QList<QWidget*> all = owner->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const auto* control = dynamic_cast<const DataAware*>(w);
        if (control && control->DataSource() == this && control->DataField().compare(column, Qt::CaseInsensitive) == 0)
            return w;
    }
    return nullptr;
}

void TQnDataSource::setButton(Link link, QAbstractButton* button)
{
    // Links outside 0..LinkCount-1 are ignored here, and button() returns null for them.
    if (link >= 0 && link < LinkCount)
        m_buttons[link] = button;
}

QAbstractButton* TQnDataSource::button(Link link) const
{
    return link >= 0 && link < LinkCount ? m_buttons[link].data() : nullptr;
}

void TQnDataSource::HookStateChange()
{
    if (m_hooked)
        return;
    m_hooked = true;
    if (m_dataSet)
        m_connections << connect(m_dataSet, &TQnQuery::stateChanged, this, &TQnDataSource::StateChanged);
    StateChanged();
}

void TQnDataSource::StateChanged()
{
    // During silent work nothing is recoloured or re-enabled, but stateChange is still emitted;
    // the silentChanged handler calls this again when the work ends.
    const bool silent = m_dataSet && m_dataSet->isSilent();
    if (m_activeColor && !silent) {
        RefreshControls();
        const bool browsing = !isEditing();
        static const Link browseLinks[] = {Button_Add,   Button_New,   Button_Edit,  Button_Delete, Button_Prior,
                                           Button_Next,  Button_First, Button_Last,  Button_Print,  Button_Find,
                                           Button_Check, Button_Close, ButtonNew,    ButtonAdd,     ButtonEdit,
                                           ButtonPrint,  ButtonCheck,  ButtonFind,   ButtonOther,   ButtonDelete,
                                           ButtonPrior,  ButtonNext,   ButtonFirst,  ButtonLast,    SpeedButton1,
                                           SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5};
        for (Link l : browseLinks)
            if (QAbstractButton* b = m_buttons[l])
                b->setEnabled(browsing);
        for (Link l : {Button_Save, Button_Cancel, ButtonSave, ButtonCancel})
            if (QAbstractButton* b = m_buttons[l])
                b->setEnabled(!browsing);
        // This runs after the enabling because it can only turn buttons off.
        ApplyRights();
    }
    emit stateChange();
}

void TQnDataSource::ApplyRights()
{
    // A button stays enabled only if it already was and the right allows it.
    auto keep = [this](Link l, bool right) {
        if (QAbstractButton* b = m_buttons[l])
            b->setEnabled(right && b->isEnabled());
    };
    for (Link l : {ButtonNew, ButtonAdd, Button_New, Button_Add})
        keep(l, m_rightAdd);
    for (Link l : {ButtonEdit, Button_Edit})
        keep(l, m_rightEdit);
    for (Link l : {ButtonDelete, Button_Delete})
        keep(l, m_rightDelete);
    for (Link l : {ButtonPrint, Button_Print})
        keep(l, m_rightPrint);
    for (Link l : {ButtonCheck, Button_Check})
        keep(l, m_rightCheck);
}

void TQnDataSource::RefreshControls()
{
    QWidget* owner = ownerWindow();
    if (!owner)
        return;
    const bool browsing = !isEditing();
    DataState state;
    state.browsing = browsing;
    state.color = browsing ? m_browseColor : m_editColor;
    // While browsing, the focus colour equals the browse colour.
    state.focusColor = browsing ? m_browseColor : m_colorOnFocus;
    state.masterMode = m_masterChange;
    // Master mode wins when both flags are set.
    state.detailMode = !m_masterChange && m_detailChange;

    const QList<QWidget*> all = owner->findChildren<QWidget*>();
    for (QWidget* w : all) {
        WindowTag tag = qnTag(w);
        // Grids are frozen while a record is being edited.
        if (auto* grid = qobject_cast<TQnNDBGrid*>(w)) {
            // Grids tagged Independent keep their enabled state.
            if (tag != WindowTag::Independent)
                grid->setEnabled(browsing);
            continue;
        }
        if (state.masterMode) {
            if (isDetailTag(tag))
                continue;
        } else if (state.detailMode) {
            if (!isDetailTag(tag))
                continue;
            // In detail mode the control receives the tag with its detail part removed by
            // withoutDetail.
            tag = withoutDetail(tag);
        } else {
            if (tag == WindowTag::AlwaysEditable)
                continue;
            if (tag == WindowTag::BrowseOnly || tag == WindowTag::BrowseOnlyButton) {
                w->setEnabled(browsing);
                continue;
            }
        }
        // Only InputControls get the state; any other widget that reaches here is untouched.
        if (auto* control = dynamic_cast<InputControl*>(w)) {
            state.tag = tag;
            control->applyDataState(state);
        }
    }
}
