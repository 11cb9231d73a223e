#pragma once

#include "core/archive/ArchiveFields.h"
#include "core/report/PrintFields.h"
#include "gui/forms/QnAppPopForm.h"

#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QLabel;
class AttachmentListForm;

// DetailName + "显示窗口": the detail items of the archive that is current in the owner's list (the archive
// browser's, or the lending query's), laid out by the detail configuration. Items are added, changed, copied
// and deleted in the detail editor and here; their numbers are unique within their archive. 首条 … 末条
// move the owner to another archive and show its items.
//
// Two callers: the archive browser hands its list, its rights and its detail button (fromBrowser); the
// lending query shows the items read-only (showReadOnly): adding and printing off, 设置 hidden, only the
// documents right passed on.
class TSelectArchivesDetailForm : public TQnAppPopForm
{
    Q_OBJECT
public:
    // owner: a list whose rows carry ARCHIVE_RECORD_ID, ARCHIVE_ID and ARCHIVE_NAME.
    explicit TSelectArchivesDetailForm(TQnQuery* owner, QWidget* parent = nullptr);

    // The browser's creator: its rights, the archive print fields offered beside the items', and its button,
    // which is disabled while the window is open and follows the detail name.
    void setRights(bool add, bool print, bool documents);
    void setArchivePrintFields(const TPrintFieldsArray& fields) { m_archivePrintFields = fields; }
    void setCreatorButton(QAbstractButton* button) { m_creatorButton = button; }
    // The lending query's creator: items shown, never changed.
    void setReadOnly(bool documentsRight);
    bool isReadOnly() const { return m_readOnly; }

    // Shows the items of owner's current archive read-only, modally, and frees the window.
    static void showReadOnly(TQnQuery* owner, bool documentsRight, QWidget* parent);

    TQnQuery* owner() const { return m_owner; }
    QString archiveKey() const { return m_archiveKey; }
    QString orderClause() const { return m_orderBy; }
    const ArchiveFields::Fields& fields() const { return m_fields; }
    bool automaticNumbers() const { return m_autoNumber; }
    bool documentsRight() const { return m_documents; }
    const TPrintFieldsArray& printFields() const { return m_printFields; }
    // The archive print fields followed, from entry 48 on, by the items' (what a master-detail report offers).
    TPrintFieldsArray combinedPrintFields() const;

    QLabel* Label240() const { return m_archiveLabel; }
    QPushButton* button_Picture() const { return m_picture; }
    QPushButton* button_File() const { return m_file; }
    QPushButton* button1_first() const { return m_first; }
    QPushButton* button1_prior() const { return m_prior; }
    QPushButton* button1_next() const { return m_next; }
    QPushButton* button1_last() const { return m_last; }
    QPushButton* Button_AllDelete() const { return m_allDelete; }

    // Re-reads the detail configuration: columns, checks, sort list and print fields; the grid's layout is
    // reset and the list reloaded (after the designer saved a change).
    void configurationChanged();

public slots:
    void button_addClick() override;
    void button_editClick() override;
    void button_findClick() override;  // 导入Excel
    void Button_PrintClick() override; // 打印
    void button_OkClick() override;    // 设置
    void button_PictureClick();
    void button_FileClick();
    void button1_firstClick();
    void button1_priorClick();
    void button1_nextClick();
    void button1_lastClick();
    void Button_AllDeleteClick();

protected:
    void FormShow() override;
    void done(int result) override;

private:
    void readConfiguration();
    void loadList();
    void refreshLabel();
    void refreshButtons();
    void openAttachments(AttachmentListForm* form);
    // Opens the editor: adding, editing, or on the current item without starting anything.
    enum class EditorStart
    {
        Add,
        Edit,
        View,
    };
    void openEditor(EditorStart start);
    void setDefaultsForArchive();
    bool ownerEmpty() const;

    QPointer<TQnQuery> m_owner;
    QPointer<QAbstractButton> m_creatorButton;
    TPrintFieldsArray m_archivePrintFields;
    TPrintFieldsArray m_printFields;
    ArchiveFields::Fields m_fields;
    QString m_archiveKey;
    QString m_orderBy;
    bool m_autoNumber = false;
    bool m_documents = false;
    bool m_attachmentsOpen = false;
    bool m_readOnly = false;
    bool m_opened = false;
    QStringList m_pendingFiles; // stored copies of the item being deleted, removed after the commit

    QLabel* m_archiveLabel;
    QLabel* m_busy;
    QPushButton* m_picture;
    QPushButton* m_file;
    QPushButton *m_first, *m_prior, *m_next, *m_last;
    QPushButton* m_allDelete;
};
