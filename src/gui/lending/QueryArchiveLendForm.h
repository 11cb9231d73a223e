#pragma once

#include "core/report/PrintFields.h"
#include "gui/lending/BranchQueryForm.h"

class TFindFormDialog;

// "档案借阅记录查询管理窗口": the lendings of all archives with the lent archive's number and name, by a
// find condition (the lending state among its fields) within a branch of the type tree, in one of four
// orders. Read-only; rows still out are coloured as in the lending window. From a row the archive sheet and
// the archive's detail items (read-only) open. Rights: "档案管理" / "档案借阅记录查询管理".
class TQueryArchiveLendForm : public BranchQueryForm
{
    Q_OBJECT
public:
    explicit TQueryArchiveLendForm(QWidget* parent = nullptr);

    QPushButton* SpeedButton1() const { return m_sheetButton; }  // 档案资料
    QPushButton* SpeedButton2() const { return m_detailButton; } // the detail name
    TFindFormDialog* findDialog() const { return m_find; }
    const TPrintFieldsArray& printFields() const { return m_printFields; }

    // The column list of the query and its find dialog.
    static TFieldsDataArray fieldsData();
    // The four sort orders in the chooser's order.
    static QStringList orderClauses();

public slots:
    void button_findClick() override;
    void button_printClick() override;
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void FormShow() override;
    QString baseStatement() const override;
    QString noRowsCondition() const override;
    void listChanged() override;

private:
    // The find dialog; false when it was closed.
    bool askCondition();
    void askOrder();
    void refreshButtons();

    TFindFormDialog* m_find;
    TPrintFieldsArray m_printFields;
    QPushButton* m_sheetButton;
    QPushButton* m_detailButton;
    bool m_windowOpen = false;
};
