#pragma once

#include <QString>

class QObject;
class QWidget;

// A component that is no widget but keeps an input method for the windows it shows (the find dialog):
// ApplyInputMethod hands it the name.
class ImeReceiver
{
public:
    virtual ~ImeReceiver() = default;
    virtual void receiveImeName(const QString& imeName) = 0;
};

// Hands the current input-method name to the input controls of a window: every control that keeps one
// (edits, combo edits, combo and list boxes, lookup boxes and their data-aware kinds) and the grids.
// ApplyInputMethod does the same and also reaches the window's find dialogs; controls tagged 100 keep
// their own.
void ApplyImeToControls(QWidget* form, const QString& imeName);
void ApplyInputMethod(QWidget* window, const QString& imeName);
// The name a control or grid was given ("" when none).
QString controlImeName(const QObject* control);
