#pragma once

#include "core/import/ImportMapping.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// "EXCEL导入字段设置窗口": which heading of the open sheet fills which configured column. Pairs are added
// from the two drop-downs and listed in two parallel lists; 确定 replaces the stored mapping with them. The
// same window serves the import of archives and of detail items (their own mapping table and wording).
class TSelectExcelFieldForm : public QDialog
{
    Q_OBJECT
public:
    enum class Kind
    {
        Archive,
        Detail
    };
    explicit TSelectExcelFieldForm(Kind kind, QWidget* parent = nullptr);

    // The sheet's headings and the configured columns (column name, caption) in their order; the stored
    // pairs whose column is among them are listed.
    void setUp(const QStringList& headings, const QList<QPair<QString, QString>>& columns);
    ImportMapping::Pairs pairs() const;

    QComboBox* ComboBox1() const { return m_headings; }
    QComboBox* ComboBox2() const { return m_fields; }
    QListWidget* ListBox1() const { return m_headingList; }
    QListWidget* ListBox2() const { return m_fieldList; }
    QPushButton* Button_Add() const { return m_add; }
    QPushButton* Button_Delete() const { return m_delete; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    void Button_AddClick();
    void Button_DeleteClick();
    void okButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString mappingTable() const;
    void selectRow(int row);

    Kind m_kind;
    QList<QPair<QString, QString>> m_columns;
    QComboBox* m_headings;
    QComboBox* m_fields;
    QListWidget* m_headingList;
    QListWidget* m_fieldList;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_ok;
    QPushButton* m_close;
};
