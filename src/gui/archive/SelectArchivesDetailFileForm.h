#pragma once

#include "gui/archive/AttachmentListForm.h"

// DetailName + "电子文档保存浏览窗口": the documents of the owner's current detail item.
class TSelectArchivesDetailFileForm : public AttachmentListForm
{
    Q_OBJECT
public:
    explicit TSelectArchivesDetailFileForm(QWidget* parent = nullptr)
        : AttachmentListForm(Attachments::Kind::DetailFile, parent)
    {
    }
};
