#pragma once

#include "gui/archive/AttachmentEditForm.h"

// "档案图片保存窗口": the editor of a picture of an archive or of a detail item.
class TEditArchivePictureForm : public AttachmentEditForm
{
    Q_OBJECT
public:
    explicit TEditArchivePictureForm(QWidget* parent = nullptr,
                                     Attachments::Kind kind = Attachments::Kind::ArchivePicture)
        : AttachmentEditForm(kind, parent)
    {
    }
};
