#pragma once

#include "core/archive/ArchiveFields.h"
#include "core/import/StagingVerify.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/dialogs/MessageForm.h"
#include "gui/forms/QnDForm.h"

#include <QPointer>

class QLabel;
class QTreeWidgetItem;
class TFindFormDialog;
class TQnNDBGrid;
class TQnTreeView;

// "EXCEL资料导入管理窗口", the staging browser: archives imported from spreadsheets wait here, under their
// types, until they are corrected and verified ("审核") one by one or in a batch, which moves them into the
// archive table under the checks of normal entry. Rights: "档案管理" / "EXCEL资料导入管理".
class TIntoArchiveForm : public TQnDForm
{
    Q_OBJECT
public:
    static inline const QString StagingTable = QStringLiteral("QN_TARCHIVE_MASTER_TABLE");

    explicit TIntoArchiveForm(QWidget* parent = nullptr);
    ~TIntoArchiveForm() override;

    TQnTreeView* QnTreeView() const { return m_tree; }
    TQnNDBGrid* DBGrid1() const { return m_grid; }
    QLabel* Qn3DLabel1() const { return m_conditionLabel; }
    TFindFormDialog* findDialog() const { return m_find; }
    TSelectArchivesTypeForm* typePicker();
    QString currentTypeKey() const { return m_typeKey; }
    // The list's condition (search and type) as the window keeps it: batch work takes its rows from it.
    QString listCondition() const;
    // Rows per transaction of a batch verification (tests make it small).
    void setBatchChunk(int n) { m_batchChunk = qMax(1, n); }
    // The message window of the last batch, while it is open.
    MessageForm* messageWindow() const { return m_messages; }

public slots:
    void button_addClick() override; // 导入F5
    void button_editClick() override;
    void button_saveClick() override;   // 批处理
    void button_cancelClick() override; // 移动
    void button_checkClick() override;  // 审核
    void button_findClick() override;
    void button_printClick() override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    friend class TEditIntoArchivesForm;
    void readConfiguration();
    void loadList(bool force);
    void QnTreeViewChange(QTreeWidgetItem* node);
    bool askCondition();
    bool checkNode(bool forImport);
    void openEditor(bool editing);
    void batchVerify();
    void batchDelete();
    void refreshCommandButtons();
    bool treeEmpty() const;
    StagingVerify::Options verifyOptions() const;
    void showRefusals(const StagingVerify::Result& result);
    TInsertDataArray insertDefaults() const;

    TQnTreeView* m_tree;
    QLabel* m_conditionLabel;
    TQnNDBGrid* m_grid;
    TFindFormDialog* m_find;
    QPointer<TSelectArchivesTypeForm> m_typePicker;
    QPointer<MessageForm> m_messages;

    ArchiveFields::Fields m_fields;
    QString m_typeKey;
    QString m_typeName;
    QString m_loadedKey;
    bool m_nodeSelected = true;
    QString m_searchCondition;
    QString m_typeCondition;
    QString m_orderBy;
    bool m_autoNumber = false;
    bool m_opened = false;
    int m_batchChunk = 500;
};

// Verifies one staged archive (the current row of query) into the archive table: the checks' refusal and
// "数据保存过程发生错误" are shown when it stays. True when it went in.
bool verifyCurrentStaged(TQnQuery* query, const StagingVerify::Options& options);
