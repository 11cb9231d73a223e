#pragma once

#include "gui/forms/QnBaseForm.h"

class QPushButton;
class TQnEdit;

// "用户口令修改窗口": the logged-on user changes the own password (old one, new one twice). Every user may
// open it; the new password counts from the next logon.
class TPasswordForm : public TQnBaseForm
{
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget* parent = nullptr);

    TQnEdit* EditOld() const { return m_old; }
    TQnEdit* EditNew() const { return m_new; }
    TQnEdit* EditConfirm() const { return m_confirm; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* CloseButton() const { return m_close; }

public slots:
    void confirm();
    void closeWindow();

protected:
    void FormShow() override;

private:
    TQnEdit* m_old;
    TQnEdit* m_new;
    TQnEdit* m_confirm;
    QPushButton* m_ok;
    QPushButton* m_close;
};
