#pragma once

#include <QDialog>

class QPushButton;
class TQnEdit;

// "标题编辑修改窗口": the name the archive room gives its detail items ("档案明细资料" unless renamed). Saving
// renames the detail query program and with it the main window's entry and tool button hint.
class TSetTitleNameForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetTitleNameForm(QWidget* parent = nullptr);

    TQnEdit* QnEdit1() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* CloseButton() const { return m_close; }

    // Every caption that carries the detail name takes the new one: the main window's entry and tool button
    // hint, and whatever followDetailName marked (window titles, buttons).
    static void applyDetailName(const QString& name);
    // Marks a window (its title), a button or an action (its text) as carrying the detail name: pattern with
    // "%1" where the name goes. The caption is set at once and follows every later rename.
    static void followDetailName(QObject* target, const QString& pattern);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button_okClick();

    TQnEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_close;
};
