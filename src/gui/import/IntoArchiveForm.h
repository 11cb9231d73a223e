#pragma once

#include "core/import/StagingVerify.h"
#include "gui/archive/ArchiveListForm.h"
#include "gui/dialogs/MessageForm.h"

#include <QPointer>

// "EXCEL资料导入管理窗口", the staging browser: archives imported from spreadsheets wait here, under their
// types, until they are corrected and verified ("审核") one by one or in a batch, which moves them into the
// archive table under the checks of normal entry. Rights: "档案管理" / "EXCEL资料导入管理".
class TIntoArchiveForm : public ArchiveListForm
{
    Q_OBJECT
public:
    static inline const QString StagingTable = QStringLiteral("QN_TARCHIVE_MASTER_TABLE");

    explicit TIntoArchiveForm(QWidget* parent = nullptr);
    ~TIntoArchiveForm() override;

    // The message window of the last batch, while it is open.
    MessageForm* messageWindow() const { return m_messages; }

public slots:
    void button_addClick() override; // 导入F5
    void button_editClick() override;
    void button_saveClick() override;   // 批处理
    void button_cancelClick() override; // 移动
    void button_checkClick() override;  // 审核
    void button_printClick() override;

protected:
    void prepareFirstShowing() override;
    QString nodeCondition(const QString& typeKey) const override;
    void refreshCommandButtons() override;

private:
    void openEditor(bool editing);
    void batchVerify();
    void batchDelete();
    StagingVerify::Options verifyOptions() const;
    void showRefusals(const StagingVerify::Result& result);
    TInsertDataArray insertDefaults() const;

    QPointer<MessageForm> m_messages;
};

// Verifies one staged archive (the current row of query) into the archive table: the checks' refusal and
// "数据保存过程发生错误" are shown when it stays. True when it went in.
bool verifyCurrentStaged(TQnQuery* query, const StagingVerify::Options& options);
