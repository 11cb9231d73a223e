#pragma once

#include "gui/archive/AttachmentListForm.h"

// "档案图片保存浏览窗口": the pictures of the owner's current archive.
class TSelectArchiveMasterPictureForm : public AttachmentListForm
{
    Q_OBJECT
public:
    explicit TSelectArchiveMasterPictureForm(QWidget* parent = nullptr)
        : AttachmentListForm(Attachments::Kind::ArchivePicture, parent)
    {
    }
};
