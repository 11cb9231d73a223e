/*
 * Shows a fixed-size dialog with three masked entries and OK and Close buttons, and passes the
 * three texts plus the current user's id to UserAccounts::changePassword. On success it reports
 * the change and closes. Any other result shows the text passwordChangeMessage gives for it and
 * moves focus to the entry that relates to that result. Both ways of closing clear the new and
 * confirm entries first. WA_DeleteOnClose makes close() destroy the dialog as well.
 */
#include "gui/users/PasswordForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/common/Password.h"
#include "core/users/UserAccounts.h"
#include "gui/widgets/QnEdit.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each entry masks its input and caps the length at Password::MaxLength, so longer text is cut off
// when it is typed or pasted.
TQnEdit* passwordEdit(const QString& name, QWidget* parent)
{
    auto* edit = new TQnEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(Password::MaxLength);
    edit->setMinimumWidth(180);
    return edit;
}

} // namespace

TPasswordForm::TPasswordForm(QWidget* parent) : TQnBaseForm(parent)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(QStringLiteral("用户口令修改窗口"));
    // close() also deletes the dialog, so no pointer to it may be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    m_old = passwordEdit(QStringLiteral("EditOld"), this);
    m_new = passwordEdit(QStringLiteral("EditNew"), this);
    m_confirm = passwordEdit(QStringLiteral("EditConfirm"), this);
    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("button_Ok"));
    m_close = new QPushButton(QStringLiteral("关闭[F4]"), this);
    m_close->setObjectName(QStringLiteral("button_Close"));
    // With autoDefault off, neither button becomes the default button just because it receives
    // focus.
    for (QPushButton* b : {m_ok, m_close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each caption becomes the label text, the label's buddy target and the entry's accessible
    // name.
    const std::pair<TQnEdit*, const char*> rows[] = {{m_old, "老口令"}, {m_new, "新口令"}, {m_confirm, "确认新口令"}};
    for (const auto& [edit, caption] : rows) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
        form->addRow(label, edit);
    }

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 16);
    layout->setSpacing(16);
    layout->addLayout(form);
    layout->addWidget(line);
    layout->addLayout(buttons);

    setTabOrder(m_old, m_new);
    setTabOrder(m_new, m_confirm);
    setTabOrder(m_confirm, m_ok);
    setTabOrder(m_ok, m_close);
    connect(m_ok, &QPushButton::clicked, this, &TPasswordForm::confirm);
    connect(m_close, &QPushButton::clicked, this, &TPasswordForm::closeWindow);
    bindKey(Qt::Key_F3, m_ok);
    bindKey(Qt::Key_F4, m_close);
    // The width is at least 360 and the height comes from the layout. The fixed size stops the
    // user from resizing the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

void TPasswordForm::FormShow()
{
    TQnBaseForm::FormShow();
    // Focus starts in the old-password entry every time the dialog is shown.
    m_old->setFocus(Qt::OtherFocusReason);
}

void TPasswordForm::confirm()
{
    using UserAccounts::PasswordChange;
    const PasswordChange result =
        UserAccounts::changePassword(AppContext::instance().UserId, m_old->text(), m_new->text(), m_confirm->text());
    if (result == PasswordChange::Changed) {
        ShowWarning(QStringLiteral("口令改变成功"));
        m_new->clear();
        m_confirm->clear();
        close();
        return;
    }
    ShowWarning(UserAccounts::passwordChangeMessage(result));
    // An empty or wrong old password sends focus to the old entry, and an empty confirmation sends
    // it to the confirm entry. Every other failure result sends it to the new entry.
    switch (result) {
    case PasswordChange::OldEmpty:
    case PasswordChange::WrongOld:
        m_old->setFocus(Qt::OtherFocusReason);
        break;
    case PasswordChange::ConfirmEmpty:
        m_confirm->setFocus(Qt::OtherFocusReason);
        break;
    default:
        m_new->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void TPasswordForm::closeWindow()
{
    // Clears the same two entries as a successful change, then closes, which also deletes the
    // dialog.
    m_new->clear();
    m_confirm->clear();
    close();
}
