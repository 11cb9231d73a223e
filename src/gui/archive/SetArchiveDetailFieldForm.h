#pragma once

#include "gui/archive/SetArchiveFieldForm.h"

class QPushButton;

// "字段设置窗口" of the detail items: the layout designer on the detail configuration
// (SYS_ARCHIVE_DETAIL_FIELD_TABLE), with 修改标题 to rename what the archive room calls its detail items.
class TSetArchiveDetailFieldForm : public TSetArchiveFieldForm
{
    Q_OBJECT
public:
    explicit TSetArchiveDetailFieldForm(QWidget* parent = nullptr);

    // Shows the designer modally; true when the configuration was changed (a rename alone is not a change
    // of the configuration).
    static bool edit(QWidget* parent);

    QPushButton* BitBtn1() const { return m_title; }

public slots:
    // Opens the title editor; the button stays disabled while it is open.
    void BitBtn1Click();

private:
    QPushButton* m_title;
};
