#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class TQnEdit;

// "档案提醒字段选择设置窗口": which date column the start-up reminder watches and after how many days. The
// caller fills the choice with the captions of the date columns (and two empty entries that turn the
// reminder off) and reads the chosen caption and the day count back after 确定.
class TSetArchivesDatePromptForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetArchivesDatePromptForm(QWidget* parent = nullptr);

    // The captions offered, the caption stored now and the day count stored now.
    void setChoices(const QStringList& captions, const QString& current, const QString& days);
    QString chosenCaption() const;
    int days() const;

    QComboBox* ComboBox1() const { return m_choice; }
    TQnEdit* Edit1() const { return m_days; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* CloseButton() const { return m_close; }

    void confirm();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* m_choice;
    TQnEdit* m_days;
    QPushButton* m_ok;
    QPushButton* m_close;
};
