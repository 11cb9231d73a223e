#pragma once

#include "gui/forms/QnBasePopEditShowForm.h"

class AttachmentListForm;
class FieldSheet;
class QLabel;
class QPushButton;
class TQnQuery;

// "档案资料显示窗口": one archive shown read-only, laid out exactly as the record editor lays it out, for the
// query screens that find archives. Every column is a plain read-only edit whatever its input kind; the
// archive's documents (F5) and pictures (F6) can be opened for viewing when the caller's documents right
// allows it.
class TShowArchivesForm : public TQnBasePopEditShowForm
{
    Q_OBJECT
public:
    explicit TShowArchivesForm(QWidget* parent = nullptr);

    // What the caller sets before showing the sheet.
    void setRecordKey(const QString& key) { m_recordKey = key; }
    void setTypeKey(const QString& key) { m_typeKey = key; }
    void setDocumentsRight(bool on) { m_documents = on; }

    // Shows the archive modally and frees the sheet.
    static void showArchive(const QString& recordKey, const QString& typeKey, bool documentsRight, QWidget* parent);

    TQnQuery* QyMaster() const { return m_master; }
    QLabel* Label24() const { return m_typePath; }
    QLabel* positionLabel(int position) const;
    QWidget* control(const QString& column) const;
    int span(const QString& column) const;
    int row(const QString& column) const;

public slots:
    void Button_addClick() override;  // 电子文档
    void button_editClick() override; // 图片资料

protected:
    void FormShow() override;

private:
    void refreshButtons();
    void openAttachments(AttachmentListForm* form, QPushButton* button);

    TQnQuery* m_master;
    FieldSheet* m_sheet;
    QLabel* m_typePath;
    QString m_recordKey;
    QString m_typeKey;
    bool m_documents = false;
    bool m_built = false;
};
