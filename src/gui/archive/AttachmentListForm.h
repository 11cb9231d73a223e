#pragma once

#include "core/archive/Attachments.h"
#include "gui/forms/QnAppPopForm.h"

#include <QPointer>

class QLabel;
class ThumbnailCache;

// The list of the documents or pictures of one owner (an archive or a detail item): the owner's current row
// of the data set its window hands over. Attachments are added and changed in the attachment editor, viewed
// or exported with the find button (or a double click) and deleted here, the stored copy after the row.
// 首条 … 末条 move the owner and list its attachments. Picture lists show each picture small beside its name.
//
// Its creator sets the owner and the add right, shows it modally and frees it:
//     TSelectArchiveMasterPictureForm form(this);
//     form.setOwner(Query());
//     form.setEditRight(rights.add);
//     form.exec();
class AttachmentListForm : public TQnAppPopForm
{
    Q_OBJECT
public:
    AttachmentListForm(Attachments::Kind kind, QWidget* parent);
    ~AttachmentListForm() override;

    Attachments::Kind kind() const { return m_kind; }
    // The data set whose current row owns the attachments (the archive list, the item list, a sheet's row).
    void setOwner(TQnQuery* owner);
    TQnQuery* owner() const { return m_owner; }

    QLabel* Label1() const { return m_ownerLabel; }
    QPushButton* button1_first() const { return m_first; }
    QPushButton* button1_prior() const { return m_prior; }
    QPushButton* button1_next() const { return m_next; }
    QPushButton* button1_last() const { return m_last; }
    // Picture lists only (null for documents).
    ThumbnailCache* thumbnails() const { return m_thumbnails; }

    // Lists the attachments of the owner's current row.
    void loadList();

public slots:
    void button_addClick() override;
    void button_editClick() override;
    void button_findClick() override; // view or export
    void button1_firstClick();
    void button1_priorClick();
    void button1_nextClick();
    void button1_lastClick();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void openEditor(bool adding);
    void updateOwnerLabel();
    bool moveOwner(int how);

    Attachments::Kind m_kind;
    QPointer<TQnQuery> m_owner;
    QLabel* m_ownerLabel;
    QPushButton *m_first, *m_prior, *m_next, *m_last;
    ThumbnailCache* m_thumbnails = nullptr;
    QString m_pendingKey; // the stored copy of the row being deleted, removed once the row is gone
    bool m_loaded = false;
};
