/*
 * Offers three removals in a radio group, and the checked button's id (0 to 2) picks which one
 * Button_okClick runs. Each removal returns an Outcome: Cancelled stays silent, Failed shows one
 * common error, and Done shows a success message. While a removal works, the TQnThread window is
 * shown around the call. The year dialog is created once and reused. The archive chooser is a new
 * TDeleteArchivesForm each time, and only its search condition is passed on to DataRemoval.
 */
#include "gui/maintenance/DeleteDataForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/maintenance/DataRemoval.h"
#include "core/maintenance/TablePacker.h"
#include "gui/dialogs/QnThread.h"
#include "gui/maintenance/DeleteArchivesForm.h"
#include "gui/maintenance/YearForm.h"
#include "gui/widgets/QnEdit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Failed = QStringLiteral("数据删除过程发生错误");

} // namespace

TDeleteDataForm::TDeleteDataForm(QWidget* parent) : TQnBaseForm(parent)
{
    setObjectName(QStringLiteral("DeleteDataForm"));
    setWindowTitle(QStringLiteral("数据删除选择窗口"));
    setComposeName(QStringLiteral("系统管理"));
    setProgramName(QStringLiteral("过时数据删除"));

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("RadioGroup1"));
    m_items = new QButtonGroup(this);
    auto* items = new QVBoxLayout(m_group);
    items->setContentsMargins(16, 12, 16, 12);
    items->setSpacing(12);
    // The order matters: index 0 removes lendings of a year, 1 archives by condition, 2 all
    // archives, matching the dispatch in Button_okClick.
    const char* const texts[] = {"删除指定年份的档案借阅纪录和档案归还纪录", "删除指定条件的档案纪录",
                                 "删除全部档案资料"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(texts[i]), m_group);
        b->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        m_items->addButton(b, i);
        items->addWidget(b);
    }

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    for (QPushButton* b : {m_ok, m_close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    layout->addWidget(m_group);
    layout->addLayout(buttons);

    m_thread = new TQnThread(this);
    m_thread->setObjectName(QStringLiteral("QnThread"));
    m_thread->setKind(crDelete);
    // F3 confirms, and F4 or F12 close.
    bindKey(Qt::Key_F3, m_ok);
    bindKey(Qt::Key_F4, m_close);
    bindKey(Qt::Key_F12, m_close);
    connect(m_ok, &QPushButton::clicked, this, &TDeleteDataForm::Button_okClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

TDeleteDataForm::~TDeleteDataForm() = default;

QRadioButton* TDeleteDataForm::item(int index) const
{
    return qobject_cast<QRadioButton*>(m_items->button(index));
}

TYearForm* TDeleteDataForm::yearForm()
{
    // Created on first use; because it is held in a QPointer, a deleted form is made again.
    if (!m_yearForm)
        m_yearForm = new TYearForm(this);
    return m_yearForm;
}

void TDeleteDataForm::FormShow()
{
    TQnBaseForm::FormShow();
    // Without the edit right the options are disabled, so none can be checked and the OK button
    // only warns.
    lookupRights();
    m_group->setEnabled(EditRight());
}

// Packs every table of the open database to give space back; the packing figures are dropped, and
// only success and the error are used.
bool TDeleteDataForm::pack(QString* error)
{
    TablePacker::PackResult result;
    return TablePacker::PackAllTables(Database::db(), &result, error);
}

TDeleteDataForm::Outcome TDeleteDataForm::removeLendings()
{
    TYearForm* form = yearForm();
    // The year field is cleared on every use, so an earlier year is not taken by accident.
    form->YearEdit()->clear();
    form->raise();
    if (form->exec() != QDialog::Accepted)
        return Outcome::Cancelled;
    ShowWarning(QStringLiteral("如果借出的档案未归还，该档案借阅纪录就不能删除"));
    m_thread->ShowWindow();
    qint64 removed = 0;
    QString error;
    // Packing runs only when the removal succeeded. The count of removed rows and the error text
    // are not shown to the user.
    const bool ok = DataRemoval::removeLendingsOfYear(form->year(), &removed, &error) && pack(&error);
    m_thread->HideWindow();
    return ok ? Outcome::Done : Outcome::Failed;
}

TDeleteDataForm::Outcome TDeleteDataForm::removeChosenArchives()
{
    QString condition;
    {
        TDeleteArchivesForm chooser(this);
        if (chooser.exec() != QDialog::Accepted)
            return Outcome::Cancelled;
        // An empty condition makes DataRemoval take every archive.
        condition = chooser.searchCondition();
    }
    m_thread->ShowWindow();
    qint64 removed = 0;
    QString error;
    // This removal leaves the tables unpacked: the next packing gives the space back.
    const bool ok = DataRemoval::removeArchives(condition, AppContext::instance().InstallDir, &removed, &error);
    m_thread->HideWindow();
    return ok ? Outcome::Done : Outcome::Failed;
}

TDeleteDataForm::Outcome TDeleteDataForm::removeAll()
{
    if (!AskYesNo(QStringLiteral("删除全部档案资料(包括档案电子文档资料、档案借阅资料)")))
        return Outcome::Cancelled;
    m_thread->ShowWindow();
    QString error;
    const bool ok = DataRemoval::removeAllArchiveData(AppContext::instance().InstallDir, &error) && pack(&error);
    m_thread->HideWindow();
    return ok ? Outcome::Done : Outcome::Failed;
}

void TDeleteDataForm::Button_okClick()
{
    // Gives -1 when no option is checked.
    const int chosen = m_items->checkedId();
    if (chosen < 0) {
        ShowWarning(QStringLiteral("必须选择删除选项"));
        return;
    }
    m_thread->setCaption(QStringLiteral("正在删除数据....."));
    // Each option runs its own confirmation or dialog, and a cancel there returns Cancelled with
    // no further message.
    const Outcome outcome = chosen == 0 ? removeLendings() : chosen == 1 ? removeChosenArchives() : removeAll();
    if (outcome == Outcome::Failed)
        ShowError(Failed);
    else if (outcome == Outcome::Done)
        ShowWarning(QStringLiteral("数据成功删除"));
}
