/*
 * Builds the first-run registration dialog, with fields for the organisation name, the
 * administrator's user number and name, and the password typed twice, each limited to what its
 * database column holds. confirm() runs check() first and then Logon::enrol. Only after a
 * successful enrolment does it fill the shared AppContext as an administrator and clear the
 * input-method setting. It then hides itself, runs the numbering dialog modally, shows the logon
 * data, registers the delivered reports behind a progress window, accepts and opens the manual. F3
 * and F4 click the two buttons.
 */
#include "gui/shell/EnrolForm.h"

#include "core/common/AppContext.h"
#include "core/common/MachineSettings.h"
#include "core/common/MessageSink.h"
#include "core/common/Password.h"
#include "core/db/Logon.h"
#include "core/db/Schema.h"
#include "core/report/DeliveredTemplates.h"
#include "gui/dialogs/QnThread.h"
#include "gui/forms/QnChild.h"
#include "gui/shell/Manual.h"
#include "gui/shell/NumberingForm.h"
#include "gui/shell/ShellStyle.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/QnEdit.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Makes one labelled row: the label is the edit's buddy, so its mnemonic moves focus to the edit,
// and the caption doubles as the accessible name. The TQnEdit is handed back as a plain QLineEdit
// for the members.
QLineEdit* field(QWidget* parent, const QString& name, QFormLayout* form, const QString& caption)
{
    auto* edit = new TQnEdit(parent);
    edit->setObjectName(name);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    edit->setAccessibleName(caption);
    form->addRow(label, edit);
    return edit;
}

} // namespace

EnrolForm::EnrolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnrolForm"));
    setWindowTitle(QStringLiteral("注册窗口"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    m_company = field(this, QStringLiteral("Edit_Company"), form, QStringLiteral("单位名称"));
    m_userId = field(this, QStringLiteral("Edit_UserId"), form, QStringLiteral("用户编号"));
    m_userName = field(this, QStringLiteral("Edit_UserName"), form, QStringLiteral("用户姓名"));
    m_password = field(this, QStringLiteral("Edit_Password"), form, QStringLiteral("口令"));
    m_confirm = field(this, QStringLiteral("Edit_Confirm"), form, QStringLiteral("口令确认"));

    // The limit counts GBK bytes, not characters, against the column width from Schema, so a name
    // that fits the field also fits the column when stored.
    InputLimits::limitGbkBytes(m_company,
                               Schema::textWidth(QStringLiteral("SYS_COMPANY_TABLE"), QStringLiteral("COMPANY_NAME")));
    InputLimits::limitGbkBytes(m_userId, Schema::textWidth(QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_ID")));
    // User numbers are kept in upper case as they are typed.
    InputLimits::upperCase(m_userId);
    InputLimits::limitGbkBytes(m_userName,
                               Schema::textWidth(QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_NAME")));
    // Both password fields are masked and share the same length cap, so a longer password cannot
    // be typed into one field and not the other.
    for (QLineEdit* e : {m_password, m_confirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(Password::MaxLength);
    }
    m_company->setMinimumWidth(300);

    auto* note = new QLabel(QStringLiteral("自己输入:单位名称、 用户编号、用户姓名、口令等！"), this);
    note->setObjectName(QStringLiteral("Label_Note"));
    note->setStyleSheet(QStringLiteral("color: #a0522d;"));

    m_ok = new QPushButton(QStringLiteral("确认F3"), this);
    m_ok->setObjectName(QStringLiteral("button_Ok"));
    m_close = new QPushButton(QStringLiteral("关闭F4"), this);
    m_close->setObjectName(QStringLiteral("button_Close"));
    for (QPushButton* b : {m_ok, m_close}) {
        // With auto-default off, Enter in a field does not press a button; the TQnChild attached
        // below takes Enter instead.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(ShellStyle::pictureLabel(QStringLiteral(":/icons/enrol.svg"), 64, this), 0, Qt::AlignTop);
    body->addLayout(form, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(ShellStyle::banner(QStringLiteral("首次使用：请登记本单位名称和系统管理员"), this));
    layout->addLayout(body);
    layout->addWidget(ShellStyle::separator(this));
    layout->addLayout(buttons);

    ShellStyle::applyEntryColours(this);
    // Parented to the dialog, so it lives and dies with it; it gives the fields their Enter
    // handling.
    new TQnChild(this);

    connect(m_ok, &QPushButton::clicked, this, &EnrolForm::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, m_ok, &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, m_close, &QPushButton::click);

    // Taken after every layout is filled in, so the fixed size fits all rows, the note and the
    // buttons.
    setFixedSize(sizeHint());
    m_company->setFocus();
}

bool EnrolForm::check()
{
    // One row per rule: whether it failed, the message to show and the field to focus.
    struct Check
    {
        bool failed;
        const char* message;
        QLineEdit* focus;
    };
    // All conditions are evaluated when the array is built, but only the first failing row in this
    // order is reported. For example, with the user number blank and the passwords different, only
    // the missing number is named and focus goes to that field. A mismatch puts focus back on the
    // first password field.
    const Check checks[] = {
        {m_company->text().trimmed().isEmpty(), "必须输入单位名称", m_company},
        {m_userId->text().trimmed().isEmpty(), "必须输入用户编号", m_userId},
        {m_userName->text().trimmed().isEmpty(), "必须输入用户姓名", m_userName},
        {m_password->text().trimmed().isEmpty(), "必须输入用户口令", m_password},
        {m_confirm->text().trimmed().isEmpty(), "必须确认用户口令", m_confirm},
        {m_password->text().trimmed() != m_confirm->text().trimmed(), "口令确认错误", m_password},
    };
    for (const Check& c : checks) {
        if (c.failed) {
            // The messages are UTF-8 narrow literals, hence the conversion.
            ShowWarning(QString::fromUtf8(c.message));
            c.focus->setFocus();
            return false;
        }
    }
    return true;
}

void EnrolForm::confirm()
{
    // On any failed check the dialog stays open with focus on the offending field.
    if (!check())
        return;
    const QString company = m_company->text().trimmed();
    const QString id = m_userId->text().trimmed();
    const QString name = m_userName->text().trimmed();
    // Company, number and name go in trimmed; the password goes in as typed. Either failure result
    // leaves the dialog open so the user can correct the input and press confirm again.
    switch (Logon::enrol(company, id, name, m_password->text())) {
    case Logon::EnrolResult::CompanyFailed:
        ShowWarning(QStringLiteral("单位名称注册错误"));
        return;
    case Logon::EnrolResult::UserFailed:
        ShowWarning(QStringLiteral("用户注册错误"));
        return;
    case Logon::EnrolResult::Ok:
        break;
    }

    // The shared context is written only after enrolment succeeded, and marks this user as the
    // administrator.
    AppContext& ctx = AppContext::instance();
    ctx.IsAdmin = true;
    ctx.UserName = name;
    ctx.UserId = id;
    // Nothing chooses an input method here: the context and the machine setting start empty.
    ctx.ImeName.clear();
    // A failure to write the machine setting is only reported; enrolment carries on.
    QString settingsError;
    if (!WriteRegValue(QString::fromLatin1(MachineSettings::KeyIme), QString(), &settingsError))
        ShowWarning(settingsError);
    // Read by the main window's first showing, which then skips the question about backing up
    // data.
    ctx.JustEnrolled = true;
    ctx.CompanyName = company;

    // The dialog is hidden first so only the numbering dialog is visible. That dialog takes this
    // dialog's parent, not this hidden dialog, as its own parent.
    hide();
    NumberingForm numbering(parentWidget());
    numbering.exec();

    // The summary reads the fields again as typed, not trimmed.
    ShowWarning(QStringLiteral("您的用户名称是：") + m_userName->text() + QLatin1Char('\n') +
                QStringLiteral("用户编号是：") + m_userId->text() + QLatin1Char('\n') + QStringLiteral("您的口令是：") +
                m_password->text() + QStringLiteral("       "));

    // Reports are registered before the dialog closes with Accepted, and the manual opens last.
    registerReports();
    accept();
    Manual::open();
}

// Shows a progress window whose maximum is the number of delivered templates. The callback moves
// the bar to the count registerAll reports. A failure is only reported: the organisation and user
// are already enrolled.
void EnrolForm::registerReports()
{
    TQnThread progress;
    progress.setCaption(QStringLiteral("正在建立报表数据......"));
    progress.setProgressBar1(true);
    progress.SetMax(int(DeliveredTemplates::entries().size()));
    progress.ShowWindow();
    const bool ok = DeliveredTemplates::registerAll([&progress](int n) { progress.SetPosition(n); });
    progress.HideWindow();
    if (!ok)
        ShowWarning(QStringLiteral("报表建立过程发生错误"));
}
