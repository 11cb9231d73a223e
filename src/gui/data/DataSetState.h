#pragma once

// A data set that can hold unsaved input besides TQnQuery (which the child knows by itself): a program window
// refuses to close while one of its data sets (QObjects under the window whose "tag" property is 0 or unset)
// is inserting or editing. A screen's own editor, or the window itself, may implement it.
class DataSetState
{
public:
    virtual ~DataSetState() = default;
    // Inserting or editing a record.
    virtual bool isEditing() const = 0;
    // The window is closing: drop the result (cancelled edits are impossible here, see isEditing).
    virtual void closeDataSet() {}
};
