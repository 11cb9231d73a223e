/*
 * Builds the logon dialog: an editable list of active user names in which a user number can also
 * be typed, and a masked password field. confirm() asks Logon::findUser for a match. A match is
 * applied through Logon::apply and the dialog accepts. Each miss is counted, and the miss that
 * reaches MaxFailures closes the dialog with Rejected. Callers can read the count through
 * failures(). F3 and F4 click the two buttons.
 */
#include "gui/shell/LogonForm.h"

#include "core/common/MessageSink.h"
#include "core/common/Password.h"
#include "core/db/Logon.h"
#include "core/db/Schema.h"
#include "gui/forms/QnChild.h"
#include "gui/shell/ShellStyle.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

LogonForm::LogonForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogonForm"));
    setWindowTitle(QStringLiteral("用户登陆窗口"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_user = new TQnComboBox(this);
    m_user->setObjectName(QStringLiteral("ComboBox_User"));
    // Typed text must not be added to the list, so NoInsert; with index -1 and empty edit text, no
    // name is preselected.
    m_user->setEditable(true);
    m_user->setInsertPolicy(QComboBox::NoInsert);
    m_user->addItems(Logon::activeUserNames());
    m_user->setCurrentIndex(-1);
    m_user->setEditText(QString());
    m_user->setMinimumWidth(200);
    // A user number or a user name: no wider than the wider of the two, as the enrolment takes them.
    InputLimits::limitGbkBytes(m_user->lineEdit(),
                               qMax(Schema::textWidth(QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_ID")),
                                    Schema::textWidth(QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_NAME"))));

    m_password = new TQnEdit(this);
    m_password->setObjectName(QStringLiteral("Edit_Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // The same length cap as the enrolment password fields, so any enrolled password can be typed
    // here.
    m_password->setMaxLength(Password::MaxLength);

    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("button_Ok"));
    m_cancel = new QPushButton(QStringLiteral("取消[F4]"), this);
    m_cancel->setObjectName(QStringLiteral("button_Cancel"));
    // With auto-default off, Enter does not press a button and is left to the field-to-field
    // handling.
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    auto* userLabel = new QLabel(QStringLiteral("用户名称"), this);
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("用户口令"), this);
    passwordLabel->setBuddy(m_password);
    // The labels double as accessible names, and as buddies they send their mnemonics to the
    // fields.
    m_user->setAccessibleName(userLabel->text());
    m_password->setAccessibleName(passwordLabel->text());
    form->addRow(userLabel, m_user);
    form->addRow(passwordLabel, m_password);

    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(ShellStyle::pictureLabel(QStringLiteral(":/icons/logon.svg"), 64, this), 0, Qt::AlignTop);
    body->addLayout(form, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(18);
    layout->addWidget(ShellStyle::banner(QStringLiteral("请输入用户编号或用户名称和口令"), this));
    layout->addLayout(body);
    layout->addWidget(ShellStyle::separator(this));
    layout->addLayout(buttons);

    ShellStyle::applyEntryColours(this);
    new TQnChild(this); // Enter moves from field to field

    connect(m_ok, &QPushButton::clicked, this, &LogonForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, m_ok, &QPushButton::click);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, m_cancel, &QPushButton::click);

    // At least 420 pixels wide, with the height from the layout; the size is then fixed.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    m_user->setFocus();
}

void LogonForm::confirm()
{
    // For an editable combo, currentText is the edit text, so whatever was typed or picked (user
    // number or name) is looked up as is. The password is passed untrimmed.
    const auto user = Logon::findUser(m_user->currentText(), m_password->text());
    if (user) {
        Logon::apply(*user);
        accept();
        return;
    }
    // With MaxFailures at 4, the first three misses warn and return focus to the user field. The
    // fourth warns that the user may be illegitimate and rejects. The password field is not
    // cleared between attempts.
    ++m_failures;
    if (m_failures >= MaxFailures) {
        ShowWarning(QStringLiteral("您可能是非法的用户,不能登陆系统"));
        reject();
        return;
    }
    ShowWarning(QStringLiteral("错误的用户编号或错误的口令"));
    m_user->setFocus();
}
