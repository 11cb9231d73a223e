#pragma once

#include "core/users/UserAccounts.h"
#include "gui/forms/QnDForm.h"

class QCheckBox;
class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class TFindSimpleFormDialog;
class TQnDBComboBox;
class TQnDBEdit;
class TQnNDBGrid;
class TQnPageControl;

// "用户管理" (administrators only): page "用户列表" lists, adds, edits, deletes, finds and prints the users;
// page "用户权限" grants a user the rights each program offers. Administrators are made only by the first-run
// enrolment and are never deleted or stopped here. Closing the window removes the rights and grid layouts
// of users that no longer exist.
class TUserForm : public TQnDForm
{
    Q_OBJECT
public:
    explicit TUserForm(QWidget* parent = nullptr);

    // The rights page's boxes in the order of the window: " 编辑", " 浏览", " 打印", " 审核", " 资料".
    static constexpr int BoxCount = 5;
    // The right index (Rights::Columns) of each box.
    static constexpr int BoxRight[BoxCount] = {0, 3, 4, 5, 6};

    TQnPageControl* PageControl() const { return m_pages; }
    TQnDBEdit* EditUseId() const { return m_useId; }
    TQnDBEdit* EditUseName() const { return m_useName; }
    TQnDBComboBox* ComboStopRight() const { return m_stopRight; }
    TQnDBEdit* EditNote() const { return m_note; }
    TQnNDBGrid* Grid() const { return m_grid; }
    QListView* UserList() const { return m_userList; }
    QListWidget* GroupList() const { return m_groupList; }
    QListWidget* ProgramList() const { return m_programList; }
    QCheckBox* RightBox(int i) const { return m_boxes[i]; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* InvertButton() const { return m_invert; }
    TFindSimpleFormDialog* FindDialog() const { return m_find; }

    // The triple the boxes show: user number, group number, program number (0 when none).
    QString shownUser() const { return m_shownUser; }
    int shownGroup() const { return m_shownGroup; }
    int shownProgram() const { return m_shownProgram; }

public slots:
    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    void button_saveClick() override;
    void button_findClick() override;
    void button_printClick() override;
    void selectAll();
    void invert();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    QWidget* buildListPage();
    QWidget* buildRightsPage();
    TQnDBEdit* addEdit(const QString& name, const QString& caption, const QString& column, QWidget* parent);
    void stateChanged();
    void pageChanged(int index);
    void applyPageButtons();
    void loadGroups();
    void groupChanged();
    void selectionChanged();
    void refreshBoxes();
    void clearBoxes(bool enabled);
    void boxClicked(int box, bool checked);
    void setBox(int box, bool checked);
    void syncUserList();

    TQnPageControl* m_pages;
    TQnDBEdit* m_useId;
    TQnDBEdit* m_useName;
    TQnDBComboBox* m_stopRight;
    TQnDBEdit* m_note;
    TQnNDBGrid* m_grid;
    QListView* m_userList;
    QListWidget* m_groupList;
    QListWidget* m_programList;
    QWidget* m_rightsBox;
    QCheckBox* m_boxes[BoxCount];
    QPushButton* m_selectAll;
    QPushButton* m_invert;
    TFindSimpleFormDialog* m_find;

    QList<UserAccounts::Program> m_programs;
    bool m_syncing = false;
    bool m_listPageShown = false;
    bool m_refreshing = false;
    QString m_shownUser;
    int m_shownGroup = 0;
    int m_shownProgram = 0;
};
