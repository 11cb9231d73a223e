#pragma once

#include "core/report/PrintFields.h"
#include "gui/archive/ArchiveListForm.h"

#include <QStringList>

class AttachmentListForm;
class QToolButton;

// "档案资料录入编辑窗口", the archive browser: the type tree on the left; on the right the archives of the
// selected type and every type below it, filtered by the search condition and sorted by the chosen column.
// Archives are added and changed in the record editor, deleted with everything that hangs on them, moved and
// deleted in batches. The columns, the search, the sort choice and the duplicate checks follow the field
// configuration. Rights: "档案管理" / "档案资料录入编辑管理".
class TArchiveForm : public ArchiveListForm
{
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget* parent = nullptr);
    ~TArchiveForm() override;

    QToolButton* SpeedButton(int n) const { return n >= 1 && n <= 4 ? m_speed[n - 1] : nullptr; }
    const TPrintFieldsArray& printFields() const { return m_printFields; }
    const TPrintFieldsArray& detailPrintFields() const { return m_detailPrintFields; }

    // Re-reads the field configuration: columns, checks, sort list, print fields, captions; the grid's layout
    // is reset and the list reloaded (after the field designer saved a change).
    void configurationChanged();
    // The date reminder settings through "档案提醒字段选择设置窗口".
    void setReminderField();

public slots:
    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    void button_saveClick() override;   // 批处理
    void button_cancelClick() override; // 移动
    void Button_OtherClick() override;
    void button_printClick() override;
    // Opens the detail items of the current archive.
    void SpeedButton1Click();
    void SpeedButton2Click(); // 档案借阅记录
    void SpeedButton3Click(); // 档案电子文档
    void SpeedButton4Click(); // 档案图片资料

protected:
    void prepareFirstShowing() override;
    void readConfiguration() override;
    void refreshCommandButtons() override;

private:
    void openEditor(bool adding);
    void batchMove();
    void batchDelete();
    void openAttachments(AttachmentListForm* form, const QString& emptyMessage);

    QToolButton* m_speed[4] = {};
    TPrintFieldsArray m_printFields;
    TPrintFieldsArray m_detailPrintFields;
    bool m_batchDelete = false;
    bool m_detailOpen = false;
    bool m_attachmentsOpen = false;
    bool m_lendOpen = false;
    bool m_lendRight = false;
    QStringList m_pendingFiles; // stored copies of the archive being deleted, removed after the commit
};
