#pragma once

#include <QDialog>

class QPushButton;
class TQnEdit;

// "删除年份输入窗口": asks for the four digits of a year.
class TYearForm : public QDialog
{
    Q_OBJECT
public:
    explicit TYearForm(QWidget* parent = nullptr);

    TQnEdit* YearEdit() const { return m_year; }
    QPushButton* Button_ok() const { return m_ok; }
    QPushButton* Button_Close() const { return m_close; }
    // The year typed, after OK.
    int year() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Button_okClick();

    TQnEdit* m_year;
    QPushButton* m_ok;
    QPushButton* m_close;
};
