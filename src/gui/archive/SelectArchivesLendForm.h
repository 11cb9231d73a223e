#pragma once

#include "core/query/QnQuery.h"
#include "core/report/PrintFields.h"
#include "gui/forms/QnAppPopForm.h"

#include <QPointer>

class QLabel;

// "档案借阅录入编辑窗口": the lendings of the archive that is current in the archive browser's list. Lendings
// are added, changed (a return is a change that fills the return date) and viewed in the lending editor;
// lendings still out are coloured (no return limit, or the limit has come). 首条 … 末条 move the browser to
// another archive and show its lendings. Rights: "档案管理" / "档案借阅管理".
class TSelectArchivesLendForm : public TQnAppPopForm
{
    Q_OBJECT
public:
    // owner: the browser's list, whose rows carry ARCHIVE_RECORD_ID, ARCHIVE_ID and ARCHIVE_NAME.
    explicit TSelectArchivesLendForm(TQnQuery* owner, QWidget* parent = nullptr);

    // The browser's print fields, which a lending slip combines with the lending's.
    void setArchivePrintFields(const TPrintFieldsArray& fields) { m_archivePrintFields = fields; }
    const TPrintFieldsArray& printFields() const { return m_printFields; }
    // A lending slip's field list: the browser's entries, then the lending's.
    TPrintFieldsArray combinedPrintFields() const;

    TQnQuery* owner() const { return m_owner; }
    QString archiveKey() const { return m_archiveKey; }
    bool automaticNumbers() const { return m_autoNumber; }
    QLabel* Label1() const { return m_archiveLabel; }
    QPushButton* button1_first() const { return m_first; }
    QPushButton* button1_prior() const { return m_prior; }
    QPushButton* button1_next() const { return m_next; }
    QPushButton* button1_last() const { return m_last; }

    // The lending columns of the list and the find dialogs.
    static TFieldsDataArray fieldsData();

public slots:
    void button_addClick() override;
    void button_editClick() override;
    void Button_PrintClick() override;
    void button1_firstClick();
    void button1_priorClick();
    void button1_nextClick();
    void button1_lastClick();

protected:
    void FormShow() override;
    void done(int result) override;

private:
    enum class EditorStart
    {
        Add,
        Edit,
        View,
    };
    void openEditor(EditorStart start);
    void loadList();
    void refreshLabel();
    void refreshButtons();
    bool ownerEmpty() const;

    QPointer<TQnQuery> m_owner;
    TPrintFieldsArray m_archivePrintFields;
    TPrintFieldsArray m_printFields;
    QString m_archiveKey;
    bool m_autoNumber = false;
    bool m_opened = false;

    QLabel* m_archiveLabel;
    QPushButton *m_first, *m_prior, *m_next, *m_last;
};
