#pragma once

#include "core/archive/Attachments.h"
#include "gui/forms/QnBasePopEditShowForm.h"

class QLabel;
class TQnDBComboEdit;
class TQnDBEdit;

// The editor of one attachment on its list's query: 序号, the name and 备注. While the row is added or
// edited, the name's button chooses the file to attach (a row still being added is saved first, so the
// stored copy is named after its key); while browsing it views or exports the attachment. A chosen file is
// copied in chunks, under the progress window when it is big, to a temporary name that replaces the stored
// copy only when complete: a failed or stopped copy keeps the old file and row.
class AttachmentEditForm : public TQnBasePopEditShowForm
{
    Q_OBJECT
public:
    AttachmentEditForm(Attachments::Kind kind, QWidget* parent);

    Attachments::Kind kind() const { return m_kind; }
    // The list opens the editor adding a row or editing the current one.
    void setStartAdding(bool adding) { m_startAdding = adding; }

    TQnDBEdit* Edit_Order() const { return m_order; }
    TQnDBComboEdit* Edit_Name() const { return m_name; }
    TQnDBEdit* Edit_Note() const { return m_note; }

    // The name's button: attach while editing, view or export while browsing.
    void nameButtonClick();
    // Attaches a file to the current row (the row is being added or edited); false when nothing was
    // attached.
    bool attachFile();

public slots:
    void button_saveClick() override;

protected:
    void FormShow() override;

private:
    void refreshName();

    Attachments::Kind m_kind;
    bool m_startAdding = false;
    bool m_started = false;
    TQnDBEdit* m_order;
    TQnDBComboEdit* m_name;
    TQnDBEdit* m_note;
};
