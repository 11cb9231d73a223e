#pragma once

#include "gui/archive/AttachmentEditForm.h"

// "档案电子文档保存窗口": the editor of a document of an archive or of a detail item.
class TEditArchivesFileForm : public AttachmentEditForm
{
    Q_OBJECT
public:
    explicit TEditArchivesFileForm(QWidget* parent = nullptr, Attachments::Kind kind = Attachments::Kind::ArchiveFile)
        : AttachmentEditForm(kind, parent)
    {
    }
};
