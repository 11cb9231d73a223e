#pragma once

#include "core/report/PrintFields.h"
#include "core/report/TemplateStore.h"
#include "core/sheet/SheetExport.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>

class QCheckBox;
class QPushButton;
class ReportRowSource;
class OptionGroup;
class TReportRunTime;

// What a printing screen tells the report chooser about its data, once, before showing it.
struct TReportRequest
{
    QString printIndex;                   // the screen's report group (PRINT_INDEX); empty: none
    int newKind = 1;                      // kind of a new template: 1 single table ("M"), 2 master-detail ("MD")
    TPrintFieldsArray singleFields;       // print field list of "M" templates
    TPrintFieldsArray masterDetailFields; // print field list of "MD" templates
    QString masterBinding;                // "M,ArchiveForm.Query"; empty when none
    QString detailBinding;                // "D,SelectArchivesLendForm.Query"; empty when none
    TemplatePlace place;                  // the template folder or template table
    // The screen's list: the run time's default data set. Its position comes back after every print.
    ReportRowSource* dataSet = nullptr;
    // The data sets the bindings name, by their "Form.Component" path.
    QHash<QString, ReportRowSource*> components;
    // Spreadsheet export.
    bool excelEnabled = false;
    ReportRowSource* excelDataSet = nullptr;
    QString excelName;
    bool excelRowNumbers = false;
    TExcelFieldArray excelColumns;
    TExcelFieldArray excelHeadings;
    TExcelFieldArray excelClosings;
};

// A report data set as the rows of a spreadsheet export: read from the first record on, only the exported
// fields, with its position given back afterwards.
class ReportSourceRows : public ExportRows
{
public:
    explicit ReportSourceRows(ReportRowSource* source) : m_source(source) {}
    ~ReportSourceRows() override;
    bool isOpen() const override;
    int fieldIndex(const QString& name) const override;
    bool first() override;
    bool next() override;
    QString text(int field) const override;
    // Only these fields are read (before first()).
    void useFields(const QStringList& names);

private:
    ReportRowSource* m_source;
    int m_row = -1;
    int m_start = -2; // the position to give back; -2 before the walk
};

// "打印报表选择窗口": the templates of one screen by title (at most eight, all shown), with 新增报表,
// 修改报表 and 删除报表, 打印预览, 打印[F11], 导到Excel and 关闭[F12], and "不满整页按整页打印" (the
// setting "整页打印"). Templates are told apart by PRINT_ID, so two of the same title stay two. The caller
// fills the request and shows the chooser modally:
//     TSelectPrintTableForm chooser(this);
//     chooser.request() = request;
//     chooser.exec();
class TSelectPrintTableForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectPrintTableForm(QWidget* parent = nullptr);
    ~TSelectPrintTableForm() override;

    TReportRequest& request() { return m_request; }

    OptionGroup* RadioGroup() const { return m_radio; }
    QCheckBox* fullPageBox() const { return m_fullPage; }
    QPushButton* button(const QString& objectName) const;
    // A group shows and holds at most this many templates.
    static constexpr int MaxTemplates = 8;
    // The registrations shown, in their order.
    const QList<TemplateEntry>& shown() const { return m_shown; }
    // The PRINT_ID of the chosen title; empty when none is chosen.
    QString chosenId() const;
    // Chooses by identifier; false when the group shows no such template.
    bool choose(const QString& printId);

    // Test hook: the file the next 导到Excel "导出成Excel文件" writes, without asking.
    static void setNextExcelPath(const QString& path);

public slots:
    void reload();
    void addTemplate();
    void editTemplate();
    void deleteTemplate();
    void preview();
    void print();
    void exportExcel();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Command
    {
        Preview,
        Print,
        Edit,
        Delete
    };
    // The chosen registration, after the command's refusals; false when it refused.
    bool chosen(Command command, TemplateEntry* out);
    // A run time loaded with the template and bound to the screen's data; null when it refused.
    std::unique_ptr<TReportRunTime> prepare(const TemplateEntry& entry);
    // Opens the designer on a new template (entry null) or on entry.
    void design(const TemplateEntry* entry);
    const TPrintFieldsArray* fieldsFor(const QString& printType) const;

    TReportRequest m_request;
    QList<TemplateEntry> m_shown;
    bool m_shownOnce = false;
    OptionGroup* m_radio;
    QCheckBox* m_fullPage;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_preview;
    QPushButton* m_print;
    QPushButton* m_excel;
    QPushButton* m_close;
};
