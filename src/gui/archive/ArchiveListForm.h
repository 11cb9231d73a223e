#pragma once

#include "core/archive/ArchiveFields.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/forms/QnDForm.h"

#include <QPointer>
#include <QSize>
#include <QString>

class QLabel;
class QTreeWidgetItem;
class QVBoxLayout;
class TFindFormDialog;
class TQnNDBGrid;
class TQnTreeView;

// The type tree on the left, and on the right the condition caption above a grid: the frame of every window
// that lists archives by a branch of the type tree.
struct BranchListFrame
{
    TQnTreeView* tree = nullptr;
    QLabel* conditionLabel = nullptr;
    TQnNDBGrid* grid = nullptr;
    QVBoxLayout* column = nullptr; // the right column, for what goes under the grid
};
BranchListFrame buildBranchListFrame(QWidget* panel, const QString& listName);

// The size of a window that fills the main window's client area, at least minimum.
QSize mainClientAreaSize(QSize minimum);

// The sort order of an archive or detail list: asked from the configured sort list when it holds at least
// `minimum` entries, by fallbackColumn when nothing is chosen. An empty orderBy is filled, a chosen one kept.
void chooseListOrder(const ArchiveFields::Fields& fields, QString* orderBy, const QString& fallbackColumn, int minimum,
                     QWidget* parent);

// What the archive browser and the staging browser share: the archives of the selected type and every type
// below it, filtered by the find dialog and sorted by a chosen column, in the columns, checks and search fields
// of the field configuration. The list is the window's own query, edited through the record editor.
class ArchiveListForm : public TQnDForm
{
    Q_OBJECT
public:
    // table: the archives listed (the archive table or the staging table); listName: the grid's accessible name.
    ArchiveListForm(const QString& table, const QString& listName, QWidget* parent = nullptr);
    ~ArchiveListForm() override;

    // Opens on this condition (the date reminder) instead of asking for one.
    void setPreset(const QString& condition, const QString& caption);

    TQnTreeView* QnTreeView() const { return m_frame.tree; }
    TQnNDBGrid* DBGrid1() const { return m_frame.grid; }
    QLabel* Qn3DLabel1() const { return m_frame.conditionLabel; }
    TFindFormDialog* findDialog() const { return m_find; }
    TSelectArchivesTypeForm* typePicker();

    QString currentTypeKey() const { return m_typeKey; }
    QString currentTypeName() const { return m_typeName; }
    QString searchCondition() const { return m_searchCondition; }
    QString orderClause() const { return m_orderBy; }
    const ArchiveFields::Fields& fields() const { return m_fields; }
    QList<ArchiveFields::SortEntry> sortList() const { return ArchiveFields::sortList(m_fields); }
    bool automaticNumbers() const { return m_autoNumber; }
    // Rows each transaction of a batch takes (tests make it small to stop half-way).
    void setBatchChunk(int n) { m_batchChunk = qMax(1, n); }

    // The statement of the list for the current node, condition and order, and its condition alone.
    QString listStatement() const;
    QString listCondition() const;

public slots:
    void button_findClick() override;

protected:
    void FormShow() override;
    void FormClose() override;

    QVBoxLayout* listColumn() const { return m_frame.column; }
    // The first showing, before the configuration is read: rights and defaults of the window.
    virtual void prepareFirstShowing() {}
    // Reads the field configuration into the query, the find dialog and the captions.
    virtual void readConfiguration();
    // The condition of the list for a type node; the root node shows every archive.
    virtual QString nodeCondition(const QString& typeKey) const;
    // The sort list is offered when it has at least this many entries.
    void setOrderChoiceMinimum(int n) { m_orderChoiceMinimum = n; }
    virtual void refreshCommandButtons() {}

    // Loads the list for the node, the condition and the order; unless forced, only when the node changed.
    void loadList(bool force);
    // Runs the find dialog; false when it was cancelled.
    bool askCondition();
    void clearSearch();
    bool treeEmpty() const;
    // The tree holds types and one is selected (not the root unless rootAllowed); else says what is missing,
    // the empty tree's message after lead.
    bool checkNode(bool rootAllowed = true, const QString& lead = QString());
    bool nodeSelected() const { return m_nodeSelected; }
    bool opened() const { return m_opened; }
    int batchChunk() const { return m_batchChunk; }

    ArchiveFields::Fields m_fields;
    QString m_typeKey;
    QString m_typeName;

private:
    void QnTreeViewChange(QTreeWidgetItem* node);

    QString m_table;
    BranchListFrame m_frame;
    TFindFormDialog* m_find;
    QPointer<TSelectArchivesTypeForm> m_typePicker;

    QString m_loadedKey;
    bool m_nodeSelected = true;
    QString m_searchCondition;
    QString m_typeCondition;
    QString m_orderBy;
    bool m_autoNumber = false;
    bool m_opened = false;
    bool m_hasPreset = false;
    QString m_presetCondition;
    QString m_presetCaption;
    int m_orderChoiceMinimum = 1;
    int m_batchChunk = 500;
};
