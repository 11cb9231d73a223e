/*
 * Adds a 修改标题 button to the inherited field designer, which here edits the detail configuration,
 * and provides a static entry point that shows the designer modally.
 */
#include "gui/archive/SetArchiveDetailFieldForm.h"

#include "gui/dialogs/SetTitleNameForm.h"

#include <QHBoxLayout>
#include <QPushButton>

TSetArchiveDetailFieldForm::TSetArchiveDetailFieldForm(QWidget* parent)
    : TSetArchiveFieldForm(FieldConfig::detailTable(), parent)
{
    m_title = new QPushButton(QStringLiteral("修改标题"), this);
    m_title->setObjectName(QStringLiteral("BitBtn1"));
    m_title->setAutoDefault(false);
    m_title->setMinimumWidth(90);
    // Inserted before the last item of the command row.
    commandRow()->insertWidget(commandRow()->count() - 1, m_title);
    connect(m_title, &QPushButton::clicked, this, &TSetArchiveDetailFieldForm::BitBtn1Click);
}

bool TSetArchiveDetailFieldForm::edit(QWidget* parent)
{
    TSetArchiveDetailFieldForm form(parent);
    form.exec();
    // The result is Changed(), however the dialog was closed.
    return form.Changed();
}

void TSetArchiveDetailFieldForm::BitBtn1Click()
{
    // Returns if the button is already disabled, so the title editor cannot be opened a second
    // time while it is open.
    if (!m_title->isEnabled())
        return;
    m_title->setEnabled(false);
    TSetTitleNameForm editor(this);
    editor.exec();
    m_title->setEnabled(true);
}
