#pragma once

#include "core/archive/ArchiveFields.h"
#include "core/report/PrintFields.h"
#include "gui/lending/BranchQueryForm.h"

class TFindFormDialog;

// DetailName + "查询窗口": the detail items of all archives, found by a condition on the items' own fields or
// on the fields of their archives, within a branch of the type tree, sorted by a chosen field. From an item
// the archive sheet opens, and (with the documents right) the item's documents and pictures for viewing;
// the list is exported to a workbook. Rights: "档案管理" / DetailName + "查询管理".
class TQueryArchiveDetailForm : public BranchQueryForm
{
    Q_OBJECT
public:
    explicit TQueryArchiveDetailForm(QWidget* parent = nullptr);

    enum class FindMode
    {
        None,
        Detail,  // "按" + title + "查找"
        Archive, // "按档案资料查找"
    };

    QPushButton* SpeedButton1() const { return m_sheetButton; }   // 档案资料
    QPushButton* SpeedButton2() const { return m_fileButton; }    // 电子文档资料
    QPushButton* SpeedButton3() const { return m_pictureButton; } // 图片资料
    TFindFormDialog* findDialog() const { return m_find; }
    FindMode findMode() const { return m_mode; }
    const TFieldsDataArray& detailList() const { return m_detailList; }
    const TFieldsDataArray& archiveList() const { return m_archiveList; }
    const TPrintFieldsArray& printFields() const { return m_printFields; }
    // The workbook the last 导出Excel wrote.
    QString lastExport() const { return m_lastExport; }

public slots:
    void button_findClick() override;
    void button_printClick() override;
    void button_checkClick() override; // 导出Excel
    void Button_OtherClick() override; // 设 置
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

protected:
    void FormShow() override;
    QString baseStatement() const override;
    QString noRowsCondition() const override;
    void chooseOrder() override;
    void listChanged() override;

private:
    QString title() const;
    void readConfiguration();
    // The chooser of the two find modes, then the find dialog on the chosen list; false when either was
    // closed (nothing changes then).
    bool askCondition();
    void refreshButtons();
    void openAttachments(class AttachmentListForm* form, const QString& emptyMessage);

    TFindFormDialog* m_find;
    FindMode m_mode = FindMode::None;
    ArchiveFields::Fields m_detailFields;
    ArchiveFields::Fields m_archiveFields;
    TFieldsDataArray m_detailList;
    TFieldsDataArray m_archiveList;
    TPrintFieldsArray m_printFields;
    QString m_columns; // the select list of the statement
    QString m_lastExport;
    QPushButton* m_sheetButton;
    QPushButton* m_fileButton;
    QPushButton* m_pictureButton;
    bool m_windowOpen = false;
};
