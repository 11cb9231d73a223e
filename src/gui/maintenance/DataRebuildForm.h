#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class TOpenDirDialog;

// "数据修复管理窗口": copies the database folder to a place the user picks, then checks every table,
// rebuilds its indexes where the check fails and, where that is not enough, rebuilds the database by
// copying every readable row. Tables it could not repair are listed in the message window.
class TDataRebuildForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDataRebuildForm(QWidget* parent = nullptr);
    ~TDataRebuildForm() override;

    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }
    QLabel* Label3() const { return m_label3; }
    QProgressBar* PBProgressBar() const { return m_bar; }
    QPushButton* Button_ok() const { return m_ok; }
    QPushButton* Button_Close() const { return m_close; }

    // The copy of the database folder before a repair; false (after saying why) when there is none.
    bool BackupBeforeRepair();
    // Checks and repairs every table; tells the outcome.
    void RepairTables();

    // After a run: the copy made, the lines listed (empty when every table was sound or repaired).
    QString copyFolder() const { return m_copy; }
    QStringList reportLines() const { return m_lines; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Button_okClick();

    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QProgressBar* m_bar;
    QPushButton* m_ok;
    QPushButton* m_close;
    TOpenDirDialog* m_dirDialog;
    QString m_copy;
    QStringList m_lines;
};
