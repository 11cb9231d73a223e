/*
 * Gives a window's controls their input-method reset, colours and fonts when the window is
 * created, and sets rights and login-context values on queries and data sources. TQnSetForm is a
 * child object of the window it works on, and ResetInputMethod walks every descendant widget of
 * that window. The QnForms functions are free helpers: applyColourScheme runs once the controls
 * exist, and prepareDataSource and prepareQuery run on each data component. Colours come from the
 * window's TQnChild when one is given and otherwise from the AppContext singleton, so a window
 * without a child still gets the process-wide defaults.
 */
#include "gui/forms/QnSetForm.h"

#include "gui/data/QnDBComboBox.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDBLookup.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/forms/QnChild.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/QnTreeView.h"
#include "gui/widgets/WindowTag.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/db/Database.h"
#include "core/query/QnQuery.h"

#include <QLabel>
#include <QWidget>

// Parented to the window, so this object is deleted together with it.
TQnSetForm::TQnSetForm(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("QnSetForm"));
    // The database name starts as the process-wide connection name until setDataBaseName replaces
    // it.
    m_dataBaseName = QString::fromLatin1(Database::ConnectionName);
}

void TQnSetForm::ResetInputMethod()
{
    if (!m_window)
        return;
    // findChildren is recursive, so controls inside nested panels are reset too, not only the
    // direct children.
    const QList<QWidget*> all = m_window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Controls tagged AlwaysEditable keep their input-method name, while every other
        // InputControl has it cleared to an empty name.
        if (qnTag(w) == WindowTag::AlwaysEditable)
            continue;
        if (auto* f = dynamic_cast<InputControl*>(w))
            f->setImeName(QString());
    }
}

namespace QnForms {

QFont windowFont()
{
    // Same face and size as the label font that applyColourScheme sets.
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    return f;
}

void applyColourScheme(QWidget* window, const TQnChild* child)
{
    // Each value comes from child when one is given; with a null child the AppContext defaults are
    // used, for the colours and the language alike.
    const AppContext& ctx = AppContext::instance();
    const QColor color = child ? child->Color() : ctx.WindowColor;
    const QColor label = child ? child->LabelColor() : ctx.WindowLabelColor;
    const QColor edit = child ? child->EditColor() : ctx.WindowEditColor;
    const QColor focus = child ? child->ColorOnFocus() : ctx.WindowFocusColor;
    // Fonts change only when the language is exactly GB; any other language leaves every font as
    // the widget had it.
    const bool gb = (child ? child->Language() : ctx.Language) == QLatin1String("GB");

    // A control gets the same value as its colour and as its remembered colour; only the focus
    // colour can differ.
    auto scheme = [&](InputControl* c, const QColor& colour, const QColor& onFocus) {
        c->setColor(colour);
        c->setColorOnFocus(onFocus);
        c->setRememberedColor(colour);
    };
    // Does nothing when the language is not GB or when the widget is tagged KeepFont.
    auto font = [&](QWidget* w, int size) {
        if (!gb || qnTag(w) == WindowTag::KeepFont)
            return;
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(size);
        w->setFont(f);
    };

    for (QWidget* w : window->findChildren<QWidget*>()) {
        const WindowTag tag = qnTag(w);
        // Grids and trees are tested first and end with continue, so they never reach the
        // InputControl branch below. A grid uses the window colour for both states and a 9-point
        // font.
        if (auto* grid = dynamic_cast<TQnNDBGrid*>(w)) {
            grid->setColor(color);
            grid->setColorOnFocus(color);
            font(grid, 9);
            continue;
        }
        // A tree gets only its Base palette colour and no focus colour.
        if (auto* tree = dynamic_cast<TQnTreeView*>(w)) {
            QPalette p = tree->palette();
            p.setColor(QPalette::Base, color);
            tree->setPalette(p);
            font(tree, 10);
            continue;
        }
        if (auto* f = dynamic_cast<InputControl*>(w)) {
            // plainEdit means a TQnEdit that is not a TQnDBEdit. tag100Kind groups the
            // non-database kinds that may take the edit colours.
            const bool plainEdit = dynamic_cast<TQnEdit*>(w) && !dynamic_cast<TQnDBEdit*>(w);
            const bool tag100Kind = plainEdit || dynamic_cast<TQnListBox*>(w) ||
                                    (dynamic_cast<TQnComboBox*>(w) && !dynamic_cast<TQnDBComboBox*>(w)) ||
                                    dynamic_cast<TQnComboEdit*>(w) || dynamic_cast<TQnLComboEdit*>(w);
            // The scheme is chosen in this order: a TQnEdit tagged LabelLike takes the label
            // colour in both states; an AlwaysEditable control of a tag100Kind takes the edit
            // colour with the focus colour; everything else, including an AlwaysEditable database
            // edit, takes the window colour in both states.
            if (tag == WindowTag::LabelLike && dynamic_cast<TQnEdit*>(w))
                scheme(f, label, label);
            else if (tag == WindowTag::AlwaysEditable && tag100Kind)
                scheme(f, edit, focus);
            else
                scheme(f, color, color);
            font(w, 10);
            continue;
        }
        // A label gets the 9-point font only when it is untagged and the language is GB, and its
        // colours are not touched.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (tag == WindowTag::None && gb) {
                QFont f(QStringLiteral("宋体"));
                f.setPointSize(9);
                l->setFont(f);
            }
        }
    }
    // Data sources and queries are searched separately from the widgets. Data sources take the
    // edit colour from child when one is given, overriding the context colours that
    // prepareDataSource set.
    for (auto* ds : window->findChildren<TQnDataSource*>()) {
        ds->setBrowseColor(color);
        ds->setEditColor(edit);
    }
    for (auto* q : window->findChildren<TQnQuery*>())
        q->setColorOnFocus(color);
}

void prepareQuery(TQnQuery* query)
{
    if (query)
        query->stampFromContext();
}

void prepareDataSource(TQnDataSource* ds, bool editRight, bool printRight, bool checkRight)
{
    if (!ds)
        return;
    // All five rights are set before ApplyRights runs once; add, edit and delete all follow the
    // single editRight.
    ds->HookStateChange();
    ds->setRightAdd(editRight);
    ds->setRightEdit(editRight);
    ds->setRightDelete(editRight);
    ds->setRightPrint(printRight);
    ds->setRightCheck(checkRight);
    ds->ApplyRights();
    // Colours here always come from AppContext, never from a child; a later applyColourScheme with
    // a child replaces the browse and edit colours.
    const AppContext& ctx = AppContext::instance();
    ds->setEditColor(ctx.WindowEditColor);
    ds->setBrowseColor(ctx.WindowColor);
    ds->setColorOnFocus(ctx.WindowFocusColor);
}

} // namespace QnForms
