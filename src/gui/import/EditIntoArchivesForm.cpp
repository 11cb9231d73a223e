/*
 * Turns the archive record editor onto staging rows. The copy button is hidden, new rows get keys
 * with the B prefix, and the OK button becomes 审核, which verifies the current row through
 * verifyCurrentStaged using the options the browser passed in.
 */
#include "gui/import/EditIntoArchivesForm.h"

#include "gui/data/QnDataSource.h"
#include "gui/import/IntoArchiveForm.h"

#include "core/db/Lookups.h"

#include <QPushButton>

TEditIntoArchivesForm::TEditIntoArchivesForm(QWidget* parent) : TEditArchivesForm(parent)
{
    setObjectName(QStringLiteral("EditIntoArchivesForm"));
    setKeyPrefix(QStringLiteral("B"));
    Button_Copy()->hide();
    button_Ok()->setText(QStringLiteral("审核[F3]"));
    button_Ok()->setAccessibleName(QStringLiteral("审核[F3]"));
    button_Ok()->show();
    // 审核 goes with the right to add, and never while the row is being changed.
    connect(DS(), &TQnDataSource::stateChange, this,
            [this] { button_Ok()->setEnabled(Button_add()->isEnabled() && !(EditSet() && EditSet()->isEditing())); });
}

void TEditIntoArchivesForm::button_OkClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEmpty() || q->isEditing() || !button_Ok()->isEnabled())
        return;
    RefreshLoginDate();
    // The type path is refreshed only after the row has actually gone in.
    if (verifyCurrentStaged(q, m_verify))
        updateTypePath();
}
