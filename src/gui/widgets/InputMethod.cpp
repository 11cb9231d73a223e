/*
 * Spreads an input-method name over the controls of a window. Input controls store it through
 * setImeName, the two grid classes as the dynamic property ImeName, and controlImeName reads it
 * back from either. ApplyInputMethod also skips AlwaysEditable controls and hands the name to
 * every ImeReceiver among the window's child objects.
 */
#include "gui/widgets/InputMethod.h"

#include "gui/widgets/QnInput.h"
#include "gui/widgets/WindowTag.h"

#include <QAbstractItemView>
#include <QWidget>

namespace {

bool takesName(QWidget* w)
{
    if (dynamic_cast<InputControl*>(w))
        return true;
    // The grids of the data screens keep the name for their cell editors.
    return w->inherits("TQnNDBGrid") || w->inherits("TQnDBGrid");
}

void give(QWidget* w, const QString& imeName)
{
    if (auto* c = dynamic_cast<InputControl*>(w))
        c->setImeName(imeName);
    else
        w->setProperty("ImeName", imeName);
}

} // namespace

void ApplyImeToControls(QWidget* form, const QString& imeName)
{
    if (!form)
        return;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (takesName(w))
            give(w, imeName);
}

void ApplyInputMethod(QWidget* window, const QString& imeName)
{
    if (!window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (takesName(w) && qnTag(w) != WindowTag::AlwaysEditable)
            give(w, imeName);
    // findChildren searches the whole tree, so receivers nested anywhere below the window are
    // reached.
    for (QObject* o : window->findChildren<QObject*>())
        if (auto* receiver = dynamic_cast<ImeReceiver*>(o))
            receiver->receiveImeName(imeName);
}

QString controlImeName(const QObject* control)
{
    if (auto* c = dynamic_cast<const InputControl*>(control))
        return c->ImeName();
    // A null control yields an empty name.
    return control ? control->property("ImeName").toString() : QString();
}
