/*
 * A dialog that picks a reminder column by its caption and a day count. The caller fills it
 * through setChoices(), runs it, and after acceptance reads chosenCaption() and days(). confirm(),
 * reached from the OK button or F3, checks that a day count was entered whenever a caption is
 * chosen. F4, F12 and the close button reject the dialog.
 */
#include "gui/archive/SetArchivesDatePromptForm.h"

#include "gui/widgets/QnEdit.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TSetArchivesDatePromptForm::TSetArchivesDatePromptForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetArchivesDatePromptForm"));
    setWindowTitle(QStringLiteral("档案提醒字段选择设置窗口"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(12);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("ComboBox1"));
    m_choice->setMinimumWidth(180);
    auto* choiceLabel = new QLabel(QStringLiteral("提醒字段选择"), this);
    choiceLabel->setBuddy(m_choice);
    m_choice->setAccessibleName(QStringLiteral("提醒字段选择"));
    form->addRow(choiceLabel, m_choice);
    m_days = new TQnEdit(this);
    m_days->setObjectName(QStringLiteral("Edit1"));
    m_days->setEditType(etInteger);
    m_days->setMaxLength(5);
    auto* daysLabel = new QLabel(QStringLiteral("提醒天数输入"), this);
    daysLabel->setBuddy(m_days);
    m_days->setAccessibleName(QStringLiteral("提醒天数输入"));
    form->addRow(daysLabel, m_days);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    // Neither button is auto-default, so Enter in the day field does not press one.
    m_ok->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("关闭[F4]"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    m_close->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TSetArchivesDatePromptForm::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    const AppContext& ctx = AppContext::instance();
    // Both inputs get the application's edit colour as their base colour.
    for (QWidget* w : {static_cast<QWidget*>(m_choice), static_cast<QWidget*>(m_days)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, ctx.WindowEditColor);
        w->setPalette(p);
    }
}

void TSetArchivesDatePromptForm::setChoices(const QStringList& captions, const QString& current, const QString& days)
{
    m_choice->clear();
    m_choice->addItems(captions);
    // An empty current caption, or one not in the list, selects item 0. With captions {"", "A"}
    // and current "B", indexOf gives -1 and item 0 is selected.
    const int at = current.isEmpty() ? -1 : int(captions.indexOf(current));
    m_choice->setCurrentIndex(at >= 0 ? at : 0);
    const QString trimmed = days.trimmed();
    // The stored day text is parsed and rounded: " 7.6 " shows as "8", and a blank value leaves
    // the edit empty.
    m_days->setText(trimmed.isEmpty() ? QString() : QString::number(std::lround(ParseNumber(trimmed))));
}

QString TSetArchivesDatePromptForm::chosenCaption() const
{
    return m_choice->currentText().trimmed();
}

int TSetArchivesDatePromptForm::days() const
{
    // The text is trimmed, parsed and rounded to the nearest integer.
    return int(std::lround(ParseNumber(m_days->text().trimmed())));
}

void TSetArchivesDatePromptForm::confirm()
{
    // Days are required only when a caption is chosen; an empty caption is accepted even with no
    // days.
    if (!chosenCaption().isEmpty() && m_days->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("必须输入提醒天数"));
        m_days->setFocus();
        return;
    }
    accept();
}

void TSetArchivesDatePromptForm::keyPressEvent(QKeyEvent* event)
{
    // Modifiers are not checked, so F3 confirms and F4 or F12 reject whichever modifier keys are
    // held.
    if (event->key() == Qt::Key_F3) {
        confirm();
        return;
    }
    if (event->key() == Qt::Key_F4 || event->key() == Qt::Key_F12) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
