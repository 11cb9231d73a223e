#pragma once

#include "core/import/StagingVerify.h"
#include "gui/archive/EditArchivesForm.h"

// The staging editor: the record editor turned onto the staging list, where an imported archive is corrected
// and, with 审核[F3], verified into the archive table as the staging browser's own 审核 does. It has no copy
// command; its new rows get staging keys ("B…").
class TEditIntoArchivesForm : public TEditArchivesForm
{
    Q_OBJECT
public:
    explicit TEditIntoArchivesForm(QWidget* parent = nullptr);

    void setVerifyOptions(const StagingVerify::Options& options) { m_verify = options; }

public slots:
    void button_OkClick() override;

private:
    StagingVerify::Options m_verify;
};
