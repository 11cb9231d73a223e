#pragma once

// A control that takes Enter for itself like the OnSelect of TQnEdit, TQnMEdit and the combo edits (which the
// child knows by themselves): when it answers true the focus stays in the control.
class EnterSelect
{
public:
    virtual ~EnterSelect() = default;
    virtual bool selectOnEnter() = 0;
};
