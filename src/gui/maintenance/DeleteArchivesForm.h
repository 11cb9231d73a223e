#pragma once

#include "core/archive/ArchiveFields.h"
#include "gui/forms/QnAppPopForm.h"

#include <QPointer>

class QLabel;
class TFindFormDialog;
class TQnQuery;
class TSelectArchivesTypeForm;

// "档案删除窗口": the archives to remove, chosen with the archive browser's find dialog (the type through the
// type chooser, the value lists of the text columns) and listed in the browser's columns and order. 删除 (F3)
// asks once more and closes with OK; the caller then removes what searchCondition() selects (empty: every
// archive).
class TDeleteArchivesForm : public TQnAppPopForm
{
    Q_OBJECT
public:
    explicit TDeleteArchivesForm(QWidget* parent = nullptr);
    ~TDeleteArchivesForm() override;

    QString searchCondition() const { return m_condition; }
    QString orderClause() const { return m_orderBy; }
    QLabel* Label24() const { return m_caption; }
    TQnQuery* QyFieldName() const { return m_fieldQuery; }
    TFindFormDialog* FindFormDialog() const { return m_find; }
    TSelectArchivesTypeForm* typeChooser();

public slots:
    void button_findClick() override;
    void button_OkClick() override;

protected:
    void FormShow() override;

private:
    // Runs the find dialog; cancelled gives cancelledCondition.
    void askCondition(const QString& cancelledCondition);
    void loadList();

    QLabel* m_caption;
    TQnQuery* m_fieldQuery;
    TFindFormDialog* m_find;
    QPointer<TSelectArchivesTypeForm> m_typeChooser;
    ArchiveFields::Fields m_fields;
    QString m_condition;
    QString m_orderBy;
    bool m_opened = false;
};
