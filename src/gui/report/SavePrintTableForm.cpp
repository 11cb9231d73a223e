/*
 * Asks for the title under which a report template is registered, limited to TemplateStore's
 * maximum title length. The dialog will not accept while the trimmed title is empty. Each time it
 * is shown, the text is focused and selected, so typing replaces the proposed title.
 */
#include "gui/report/SavePrintTableForm.h"

#include "core/common/MessageSink.h"
#include "core/report/TemplateStore.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TSavePrintTableForm::TSavePrintTableForm(const QString& title, QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("SavePrintTableForm"));
    setWindowTitle(QStringLiteral("报表模板标题录入编辑选择窗口"));
    // The proposed title starts cut to the limit, so a longer one keeps only its first
    // MaxTitleLength characters.
    m_edit = new QLineEdit(title.left(TemplateStore::MaxTitleLength), this);
    m_edit->setObjectName(QStringLiteral("edit_title"));
    m_edit->setMaxLength(TemplateStore::MaxTitleLength);
    m_edit->setAccessibleName(QStringLiteral("报表模板标题"));
    addInput(m_edit);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("报表模板标题"), m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow());
    resize(420, 100);
}

QString TSavePrintTableForm::title() const
{
    // Trimmed, so a title of only spaces counts as empty in confirm().
    return m_edit->text().trimmed();
}

void TSavePrintTableForm::confirm()
{
    if (title().isEmpty()) {
        ShowWarning(QStringLiteral("必须输入报表模板标题"));
        m_edit->setFocus();
        return;
    }
    accept();
}

void TSavePrintTableForm::showEvent(QShowEvent* event)
{
    ReportDialog::showEvent(event);
    m_edit->setFocus();
    // Runs on every show, so a reopened dialog again has the whole title selected.
    m_edit->selectAll();
}
