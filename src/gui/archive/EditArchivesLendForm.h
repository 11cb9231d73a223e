#pragma once

#include "gui/forms/QnBasePopEditShowForm.h"

class QLabel;
class TQnDBComboEdit;
class TQnDBEdit;

// "档案借阅录入编辑窗口": one lending of the lending window's list: number, lending day, borrower (from the
// borrower list), return limit, remark and return day. With automatic lending numbers the number is drawn
// when the lending is added and cannot be typed over.
class TEditArchivesLendForm : public TQnBasePopEditShowForm
{
    Q_OBJECT
public:
    explicit TEditArchivesLendForm(QWidget* parent = nullptr);

    enum class Start
    {
        Add,
        Edit,
        View, // the current lending, nothing started
    };
    void setStart(Start start) { m_start = start; }
    void setArchiveKey(const QString& key) { m_archiveKey = key; }
    void setAutomaticNumbers(bool on) { m_autoNumber = on; }

    TQnDBEdit* Edit_LEND_ID() const { return m_lendId; }
    QLabel* Label_LEND_ID() const { return m_lendIdLabel; }
    TQnDBComboEdit* Edit_LEND_DATE() const { return m_lendDate; }
    TQnDBComboEdit* Edit_LEND_NAME() const { return m_lendName; }
    TQnDBComboEdit* Edit_RETURN_LIMIT_DATE() const { return m_limitDate; }
    TQnDBEdit* Edit_NOTE() const { return m_note; }
    TQnDBComboEdit* Edit_RETURN_DATE() const { return m_returnDate; }

public slots:
    void Button_addClick() override;
    void button_editClick() override;
    void button_saveClick() override;

protected:
    void FormShow() override;

private:
    TQnDBComboEdit* dateControl(const QString& column);
    // The date picker for a date column; true when a date was written.
    bool pickDate(const QString& column);
    bool pickBorrower();
    void focusAfterDate(const QString& column);

    Start m_start = Start::View;
    QString m_archiveKey;
    bool m_autoNumber = false;
    bool m_prepared = false;

    QLabel* m_lendIdLabel;
    TQnDBEdit* m_lendId;
    TQnDBComboEdit* m_lendDate;
    TQnDBComboEdit* m_lendName;
    TQnDBComboEdit* m_limitDate;
    TQnDBEdit* m_note;
    TQnDBComboEdit* m_returnDate;
};
