#pragma once

#include "gui/archive/AttachmentListForm.h"

// DetailName + "图片保存浏览窗口": the pictures of the owner's current detail item.
class TSelectArchiveDetailPictureForm : public AttachmentListForm
{
    Q_OBJECT
public:
    explicit TSelectArchiveDetailPictureForm(QWidget* parent = nullptr)
        : AttachmentListForm(Attachments::Kind::DetailPicture, parent)
    {
    }
};
