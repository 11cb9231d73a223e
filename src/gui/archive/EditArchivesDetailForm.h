#pragma once

#include "core/archive/ArchiveFields.h"
#include "gui/forms/QnBasePopEditShowForm.h"

class FieldSheet;
class QLabel;
class QPushButton;

// DetailName + "录入编辑窗口": one detail item on the detail window's list, laid out by the detail
// configuration as the record editor lays out an archive. The item's number is unique within its archive;
// with automatic numbers a new item takes the archive's next four-digit number.
class TEditArchivesDetailForm : public TQnBasePopEditShowForm
{
    Q_OBJECT
public:
    explicit TEditArchivesDetailForm(QWidget* parent = nullptr);

    // What the detail window hands over before showing the editor.
    void setFields(const ArchiveFields::Fields& fields) { m_fields = fields; }
    void setArchiveKey(const QString& key) { m_archiveKey = key; }
    void setAutomaticNumbers(bool on) { m_autoNumber = on; }
    enum class Start
    {
        Add,
        Edit,
        View, // on the current item, nothing started
    };
    void setStart(Start start) { m_start = start; }

    QPushButton* Button_Copy() const { return m_copyButton; }
    QLabel* positionLabel(int position) const;
    QWidget* control(const QString& column) const;
    int span(const QString& column) const;
    int row(const QString& column) const;

public slots:
    void Button_addClick() override;
    void button_editClick() override;
    void button_saveClick() override;
    void Button_CopyClick();

protected:
    void FormShow() override;

private:
    void focusNumber();
    bool openValueList(const QString& column, const QString& caption);
    bool pickDate(const QString& column);
    void refreshOwnButtons();

    ArchiveFields::Fields m_fields;
    QString m_archiveKey;
    bool m_autoNumber = false;
    Start m_start = Start::View;
    bool m_built = false;
    FieldSheet* m_sheet;
    QPushButton* m_copyButton;
};
