#pragma once

#include "core/db/FieldConfig.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TQnComboBox;
class TQnEdit;

// "字段选择窗口": the caption, column, input kind and the two flags of one place of the entry form. 确定
// checks the choice against the whole configuration and writes it in one go; an empty caption clears the
// place (not at 1, 2 and 21). Works on the archive or the detail configuration, as it is given.
class TSelectArchiveFieldForm : public QDialog
{
    Q_OBJECT
public:
    TSelectArchiveFieldForm(const FieldConfig::Table& table, int position, const FieldConfig::Row& current,
                            QWidget* parent = nullptr);

    TQnEdit* QnEdit1() const { return m_caption; }
    TQnComboBox* QnComboBox1() const { return m_column; }
    TQnComboBox* QnComboBox2() const { return m_input; }
    QCheckBox* CheckBox1() const { return m_sort; }
    QCheckBox* CheckBox2() const { return m_duplicates; }
    QPushButton* Button_ok() const { return m_ok; }
    QPushButton* Button_Close() const { return m_close; }

    // After 确定: the row as written (empty when the place was cleared).
    FieldConfig::Row Result() const { return m_result; }

public slots:
    void Button_okClick();
    void Button_CloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    // The input kind follows the chosen column: fixed for dates, numbers, the number and the note.
    void columnChanged();
    QString chosenColumn() const;

    FieldConfig::Table m_table;
    int m_position;
    FieldConfig::Row m_current;
    FieldConfig::Row m_result;
    TQnEdit* m_caption;
    TQnComboBox* m_column;
    TQnComboBox* m_input;
    QCheckBox* m_sort;
    QCheckBox* m_duplicates;
    QLabel* m_place;
    QPushButton* m_ok;
    QPushButton* m_close;
};
