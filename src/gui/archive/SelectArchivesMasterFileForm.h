#pragma once

#include "gui/archive/AttachmentListForm.h"

// "档案电子文档保存浏览窗口": the documents of the owner's current archive.
class TSelectArchivesMasterFileForm : public AttachmentListForm
{
    Q_OBJECT
public:
    explicit TSelectArchivesMasterFileForm(QWidget* parent = nullptr)
        : AttachmentListForm(Attachments::Kind::ArchiveFile, parent)
    {
    }
};
