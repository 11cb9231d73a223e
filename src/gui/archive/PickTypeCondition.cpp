/*
 * Brings the type window forward and lets the user choose from it. It returns false only after a
 * choice, once it has filled whichever outputs were given, and true when there is no window or no
 * choice.
 */
#include "gui/archive/PickTypeCondition.h"

#include "core/db/Lookups.h"
#include "gui/archive/SelectArchivesTypeForm.h"

bool PickTypeCondition(TSelectArchivesTypeForm* typeWindow, QString* typeName, QString* condition, const QString& alias)
{
    if (!typeWindow)
        return true;
    typeWindow->raise();
    typeWindow->activateWindow();
    if (!typeWindow->choose())
        return true;
    if (typeName)
        *typeName = typeWindow->selectedName();
    if (condition)
        *condition = TypeSubtreeCondition(typeWindow->selectedKey(), alias);
    return false;
}
