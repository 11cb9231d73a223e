#pragma once

#include "core/query/QnQuery.h"
#include "gui/forms/QnDForm.h"

#include <QString>

class QLabel;
class QPushButton;
class QTreeWidgetItem;
class TQnNDBGrid;
class TQnTreeView;

// What the two query windows across all archives share: the type tree on the left that restricts the list to
// a branch, the condition caption above the grid and a row of buttons under it, and the running of the
// list's statement. A statement that takes a while shows the progress window, whose 停止 interrupts it; the
// list shown before stays (with its condition) until the new one has its first rows, so a stopped search
// changes nothing. The rows come at once; the count and the footers follow in the background.
class BranchQueryForm : public TQnDForm
{
    Q_OBJECT
public:
    explicit BranchQueryForm(QWidget* parent = nullptr);

    TQnTreeView* QnTreeView() const { return m_tree; }
    QLabel* Qn3DLabel1() const { return m_conditionLabel; }
    TQnNDBGrid* DBGrid1() const { return m_grid; }
    // The query whose rows are on screen (two take turns, so that a stopped search leaves the old rows).
    TQnQuery* shownQuery() const;

    // Opens on this condition instead of asking for one (the overdue reminder).
    void setPreset(const QString& condition, const QString& caption);

    QString findCondition() const { return m_findCondition; }
    QString conditionCaption() const { return m_caption; }
    QString typeCondition() const { return m_typeCondition; }
    QString orderClause() const { return m_orderBy; }
    QString currentTypeKey() const { return m_typeKey; }
    // The statement of the list shown.
    QString listStatement() const { return m_shownStatement; }
    bool lastRunStopped() const { return m_stopped; }

    // When the progress window appears and how often 停止 is looked at while a statement runs (tests
    // shorten both).
    void setStopCheck(int delayMs, int intervalMs)
    {
        m_stopDelay = delayMs;
        m_stopInterval = intervalMs;
    }

protected:
    void FormShow() override;
    void FormClose() override;

    // The statement up to its conditions ("SELECT ... WHERE A.X = B.X ") and the condition that shows no row.
    virtual QString baseStatement() const = 0;
    virtual QString noRowsCondition() const = 0;
    // Asks for the sort order when none is chosen yet (the sort suffix may stay empty).
    virtual void chooseOrder() {}

    QPushButton* addButton(const char* name, const QString& caption);
    void setColumns(const TFieldsDataArray& fields);
    void setFindCondition(const QString& condition, const QString& caption);
    void setOrderClause(const QString& orderBy) { m_orderBy = orderBy; }
    bool hasPreset() const { return m_hasPreset; }
    QString presetCondition() const { return m_presetCondition; }
    QString presetCaption() const { return m_presetCaption; }
    bool treeEmpty() const;
    bool opened() const { return m_opened; }
    void setOpened() { m_opened = true; }
    // The list for the find condition, the branch and the order. Unless forced, nothing happens when the list
    // is open and neither the branch nor the condition changed. false when the statement failed or was
    // stopped: the list, condition, caption and order shown before are back.
    bool runQuery(bool force);
    // Called after the shown list changed.
    virtual void listChanged() {}

private:
    void nodeChanged(QTreeWidgetItem* node);
    bool openStatement(const QString& sql);

    TQnTreeView* m_tree;
    QLabel* m_conditionLabel;
    TQnNDBGrid* m_grid;
    QWidget* m_buttons;
    TQnQuery* m_spare;

    QString m_findCondition;
    QString m_caption;
    QString m_typeCondition;
    QString m_orderBy;
    QString m_typeKey;
    QString m_loadedKey;
    QString m_shownStatement;
    // What the list on screen was made for.
    bool m_hasShown = false;
    QString m_shownFind;
    QString m_shownCaption;
    QString m_shownOrder;
    bool m_nodeSelected = true;
    bool m_conditionChanged = true;
    bool m_hasPreset = false;
    QString m_presetCondition;
    QString m_presetCaption;
    bool m_opened = false;
    bool m_stopped = false;
    int m_stopDelay = 300;
    int m_stopInterval = 40;
};
