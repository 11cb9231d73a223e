#pragma once

#include "core/report/TemplateStore.h"
#include "gui/report/ReportDialog.h"

class QLineEdit;
class QTableWidget;

// "报表模板资料录入编辑窗口": the registered templates of one report group and kind. A title may be changed
// (编辑, 保存, 取消) and a template deleted with its stream; 确定 chooses the current one.
class TSavePrintTableEditForm : public ReportDialog
{
    Q_OBJECT

public:
    TSavePrintTableEditForm(const QString& group, const QString& kind, const TemplatePlace& place,
                            QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    QLineEdit* titleEdit() const { return m_title; }
    QPushButton* button(const QString& objectName) const;
    bool isEditing() const { return m_editing; }
    // A title was changed or a template deleted while the window was open.
    bool isModified() const { return m_modified; }
    // The chosen template after 确定.
    TemplateEntry chosen() const { return m_chosen; }
    // Selects the row of printId (when listed).
    void selectTemplate(const QString& printId);

public slots:
    void confirm() override;
    void editRow();
    void deleteRow();
    void saveRow();
    void cancelRow();
    void reload();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateState();
    void showCurrent();
    int currentRow() const;

    QString m_group;
    QString m_kind;
    TemplatePlace m_place;
    QList<TemplateEntry> m_rows;
    TemplateEntry m_chosen;
    QTableWidget* m_grid;
    QLineEdit* m_title;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    bool m_editing = false;
    bool m_modified = false;
};
