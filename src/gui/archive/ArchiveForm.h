#pragma once

#include "core/archive/ArchiveFields.h"
#include "core/report/PrintFields.h"
#include "gui/forms/QnDForm.h"

#include <QPointer>
#include <QStringList>

class AttachmentListForm;
class QLabel;
class QToolButton;
class QTreeWidgetItem;
class TFindFormDialog;
class TQnNDBGrid;
class TQnTreeView;
class TSelectArchivesTypeForm;

// "档案资料录入编辑窗口", the archive browser: the type tree on the left; on the right the archives of the
// selected type and every type below it, filtered by the search condition and sorted by the chosen column.
// Archives are added and changed in the record editor, deleted with everything that hangs on them, moved and
// deleted in batches. The columns, the search, the sort choice and the duplicate checks follow the field
// configuration. Rights: "档案管理" / "档案资料录入编辑管理".
class TArchiveForm : public TQnDForm
{
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget* parent = nullptr);
    ~TArchiveForm() override;

    // Opens on this condition (the date reminder) instead of asking for one.
    void setPreset(const QString& condition, const QString& caption);

    TQnTreeView* QnTreeView() const { return m_tree; }
    TQnNDBGrid* DBGrid1() const { return m_grid; }
    QLabel* Qn3DLabel1() const { return m_conditionLabel; }
    QToolButton* SpeedButton(int n) const { return n >= 1 && n <= 4 ? m_speed[n - 1] : nullptr; }
    TFindFormDialog* findDialog() const { return m_find; }
    TSelectArchivesTypeForm* typePicker();

    QString currentTypeKey() const { return m_typeKey; }
    QString currentTypeName() const { return m_typeName; }
    QString searchCondition() const { return m_searchCondition; }
    QString orderClause() const { return m_orderBy; }
    const ArchiveFields::Fields& fields() const { return m_fields; }
    QList<ArchiveFields::SortEntry> sortList() const { return ArchiveFields::sortList(m_fields); }
    const TPrintFieldsArray& printFields() const { return m_printFields; }
    const TPrintFieldsArray& detailPrintFields() const { return m_detailPrintFields; }
    bool automaticNumbers() const { return m_autoNumber; }
    // Rows each transaction of a batch takes (tests make it small to stop half-way).
    void setBatchChunk(int n) { m_batchChunk = qMax(1, n); }

    // The statement of the list for the current node, condition and order, and its condition alone.
    QString listStatement() const;
    QString listCondition() const;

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
    void button_findClick() override;
    void Button_OtherClick() override;
    void button_printClick() override;
    // Opens the detail items of the current archive.
    void SpeedButton1Click();
    void SpeedButton2Click(); // 档案借阅记录
    void SpeedButton3Click(); // 档案电子文档
    void SpeedButton4Click(); // 档案图片资料

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void readConfiguration();
    void loadList(bool force);
    void QnTreeViewChange(QTreeWidgetItem* node);
    // Runs the find dialog; false when it was cancelled.
    bool askCondition();
    void openEditor(bool adding);
    bool checkNode();
    void batchMove();
    void batchDelete();
    void refreshCommandButtons();
    void openAttachments(AttachmentListForm* form, const QString& emptyMessage);
    bool treeEmpty() const;

    TQnTreeView* m_tree;
    QLabel* m_conditionLabel;
    TQnNDBGrid* m_grid;
    QToolButton* m_speed[4];
    TFindFormDialog* m_find;
    QPointer<TSelectArchivesTypeForm> m_typePicker;

    ArchiveFields::Fields m_fields;
    TPrintFieldsArray m_printFields;
    TPrintFieldsArray m_detailPrintFields;
    QString m_typeKey;
    QString m_typeName;
    QString m_loadedKey;
    bool m_nodeSelected = true;
    QString m_searchCondition;
    QString m_typeCondition;
    QString m_orderBy;
    bool m_batchDelete = false;
    bool m_detailOpen = false;
    bool m_attachmentsOpen = false;
    bool m_lendOpen = false;
    bool m_lendRight = false;
    bool m_autoNumber = false;
    bool m_opened = false;
    bool m_hasPreset = false;
    QString m_presetCondition;
    QString m_presetCaption;
    QStringList m_pendingFiles; // stored copies of the archive being deleted, removed after the commit
    int m_batchChunk = 500;
};
