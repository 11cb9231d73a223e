#pragma once

#include "gui/forms/QnBaseForm.h"

#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TQnThread;
class TYearForm;

// "数据删除选择窗口": removes the finished lendings of a year, the archives a search in "档案删除窗口" selects
// with everything that hangs on them, or all archive data. The first and the last then pack the database.
class TDeleteDataForm : public TQnBaseForm
{
    Q_OBJECT
public:
    explicit TDeleteDataForm(QWidget* parent = nullptr);
    ~TDeleteDataForm() override;

    QGroupBox* RadioGroup1() const { return m_group; }
    QRadioButton* item(int index) const;
    QPushButton* Button_ok() const { return m_ok; }
    QPushButton* Button_Close() const { return m_close; }
    TQnThread* QnThread() const { return m_thread; }
    TYearForm* yearForm();

protected:
    void FormShow() override;

private:
    enum class Outcome
    {
        Cancelled,
        Done,
        Failed
    };
    void Button_okClick();
    Outcome removeLendings();
    Outcome removeChosenArchives();
    Outcome removeAll();
    bool pack(QString* error);

    QGroupBox* m_group;
    QButtonGroup* m_items;
    QPushButton* m_ok;
    QPushButton* m_close;
    TQnThread* m_thread;
    QPointer<TYearForm> m_yearForm;
};
