#pragma once

#include "core/archive/ArchiveFields.h"
#include "gui/forms/QnBasePopEditShowForm.h"

#include <QHash>
#include <QPointer>

class FieldSheet;
class QGridLayout;
class QLabel;
class QPushButton;
class TSelectArchivesTypeForm;

// The record editor of the archive browser ("档案资料录入编辑窗口"). It has no layout of its own: each time it
// opens it places one captioned control per configured column at the column's place among 21 (four places
// a row, the note below), the kind of control chosen by the column's input kind. It works on the browser's
// list, so what it saves or deletes is at once saved in or gone from the browser, and it limits the archive
// number's uniqueness and automatic numbering to the scope of the numbering mode.
class TEditArchivesForm : public TQnBasePopEditShowForm
{
    Q_OBJECT
public:
    static constexpr int Positions = 21;
    static constexpr int NotePosition = 21;
    static constexpr int Columns = 4;

    explicit TEditArchivesForm(QWidget* parent = nullptr);

    // What the browser hands over before showing the editor.
    void setFields(const ArchiveFields::Fields& fields) { m_fields = fields; }
    void setChecks(const TCheckDataArray& checks) { m_checks = checks; }
    void setCurrentType(const QString& key, const QString& name);
    void setAutomaticNumbers(bool on) { m_autoNumber = on; }
    void setTypePicker(TSelectArchivesTypeForm* picker) { m_picker = picker; }
    void setStartAdding(bool adding) { m_startAdding = adding; }
    // When not adding: start with an edit of the current row (true) or just show it.
    void setStartEditing(bool editing) { m_startEditing = editing; }
    // The letter the record keys of new rows begin with ("A" for archives).
    void setKeyPrefix(const QString& prefix) { m_keyPrefix = prefix; }

    QPushButton* Button_Type() const { return m_typeButton; }
    QPushButton* Button_Copy() const { return m_copyButton; }
    QLabel* typePathLabel() const { return m_typePath; }
    // The caption label of a place (1 to 21).
    QLabel* positionLabel(int position) const;
    // The control bound to a column, or null when the column is not on the form.
    QWidget* control(const QString& column) const;
    // Places a control spans (1 to 4).
    int span(const QString& column) const;
    // Grid row of a column's control (0 to 4 for the places, the note's row after them).
    int row(const QString& column) const;
    QString currentTypeKey() const { return m_typeKey; }

public slots:
    void Button_addClick() override;
    void button_editClick() override;
    void button_saveClick() override;
    void button1_firstClick() override;
    void button1_priorClick() override;
    void button1_nextClick() override;
    void button1_lastClick() override;
    void Button_TypeClick();
    void Button_CopyClick();

protected:
    void FormShow() override;
    // The path of the current row's type (or of the current type when the row has none).
    void updateTypePath();

private:
    void buildForm();
    void setScope(const QString& typeKey);
    bool openValueList(const QString& column, const QString& caption);
    bool pickDate(const QString& column);
    bool chooseType();
    bool numberUsedUp();
    void refreshOwnButtons();

    ArchiveFields::Fields m_fields;
    TCheckDataArray m_checks;
    QString m_typeKey;
    QString m_typeName;
    bool m_autoNumber = false;
    QString m_numberCondition;
    bool m_startAdding = false;
    bool m_startEditing = true;
    QString m_keyPrefix = QStringLiteral("A");
    bool m_built = false;
    QPointer<TSelectArchivesTypeForm> m_picker;

    QLabel* m_typePath;
    FieldSheet* m_sheet;
    QPushButton* m_typeButton;
    QPushButton* m_copyButton;
};
