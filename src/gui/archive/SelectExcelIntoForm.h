#pragma once

#include "core/import/SheetImport.h"
#include "gui/archive/SelectArchivesTypeForm.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The import dialog: a spreadsheet file is chosen and its first rows shown, the mapping is set, and the rows
// are copied in. For archives ("档案资料从Excel文件导入临时中转库窗口") they go into the staging table under the
// chosen type, replacing the staged rows of its first-level type; for detail items they become items of the
// owning archive at once. Refused rows and cells that did not fit are listed in "信息显示窗口".
class TSelectExcelIntoForm : public QDialog
{
    Q_OBJECT
public:
    enum class Kind
    {
        Archive,
        Detail
    };
    // Rows shown in the preview; the import itself reads the whole sheet.
    static constexpr int PreviewRows = 1000;

    explicit TSelectExcelIntoForm(Kind kind, QWidget* parent = nullptr);
    ~TSelectExcelIntoForm() override;

    // Archives: the preselected type and the chooser its button opens.
    void setType(const QString& key, const QString& name);
    void setTypePicker(TSelectArchivesTypeForm* picker) { m_picker = picker; }
    // Detail items: the archive that owns them.
    void setOwner(const QString& archiveKey) { m_owner = archiveKey; }

    QString typeKey() const { return m_typeKey; }
    // Opens a file as the file button does after its dialog; false (with the message shown) when it cannot.
    bool openFile(const QString& path);
    const SheetImport::Result& importResult() const { return m_result; }
    // The message window of the last import, while it is open.
    QWidget* messageWindow() const { return m_messages; }

    QLineEdit* Edit_File() const { return m_file; }
    QLineEdit* Edit_Type() const { return m_type; }
    QPushButton* Button_File() const { return m_fileButton; }
    QPushButton* Button_Type() const { return m_typeButton; }
    QPushButton* Button_Start() const { return m_start; }
    QPushButton* closeButton() const { return m_close; }
    QTableView* DBGrid1() const { return m_grid; }
    QProgressBar* ProgressBar1() const { return m_progress; }

public slots:
    void Button_FileClick();
    void Button_TypeClick();
    void Button_StartClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showEmptyGrid();
    bool archive() const { return m_kind == Kind::Archive; }

    Kind m_kind;
    QString m_typeKey;
    QString m_typeName;
    QString m_owner;
    QString m_path; // the file whose rows are shown
    QStringList m_headings;
    qint64 m_rows = 0; // data rows of the sheet (counted when it was opened)
    bool m_open = false;
    SheetImport::Result m_result;
    QPointer<TSelectArchivesTypeForm> m_picker;
    QPointer<QWidget> m_messages;

    QLineEdit* m_file;
    QLineEdit* m_type = nullptr;
    QPushButton* m_fileButton;
    QPushButton* m_typeButton = nullptr;
    QPushButton* m_start;
    QPushButton* m_close;
    QLabel* m_rowsLabel;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QProgressBar* m_progress;
};
