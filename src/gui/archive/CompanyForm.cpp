/*
 * Edits the single organisation record in SYS_COMPANY_TABLE. The constructor lays out five
 * data-bound edits made by addField in a grid, sets the query's table, keys, fields and
 * duplicate-number check, and opens the query. FormShow sets the edit colour and the stamps
 * written on insert and edit. Adding is refused once a row exists. A save that completes copies
 * the name into AppContext and the main window's title.
 */
#include "gui/archive/CompanyForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/query/QnQuery.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/forms/QnMain.h"
#include "gui/widgets/InputLimits.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QToolButton>

namespace {

const QString Table = QStringLiteral("SYS_COMPANY_TABLE");

// Builds a field from Latin-1 names and a UTF-8 caption. The kind code is turned into a field kind
// by fieldKindFromCode, and the find kind stays empty unless it is given.
TFieldsData field(const char* name, const char* caption, const char* kind, bool required, bool visible,
                  const char* find = "")
{
    TFieldsData f;
    f.fieldName = QString::fromLatin1(name);
    f.caption = QString::fromUtf8(caption);
    f.valueKind = fieldKindFromCode(QString::fromLatin1(kind));
    f.required = required;
    f.visible = visible;
    f.findKind = QString::fromLatin1(find);
    return f;
}

} // namespace

TCompanyForm::TCompanyForm(QWidget* parent) : TQnDForm(parent)
{
    setObjectName(QStringLiteral("CompanyForm"));
    setWindowTitle(QStringLiteral("单位资料编辑窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(QStringLiteral("单位名称录入编辑"));
    // This form has no delete, find or print buttons.
    for (QToolButton* b : {button_delete(), button_find(), button_print()})
        setButtonShown(b, false);

    auto* grid = new QGridLayout(Panel1());
    grid->setContentsMargins(16, 22, 16, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    m_name = addField(QStringLiteral("EditName"), QStringLiteral("单位名称"), QStringLiteral("COMPANY_NAME"), 245);
    m_postcode =
        addField(QStringLiteral("EditPostcode"), QStringLiteral("邮编"), QStringLiteral("COMPANY_POSTCODE"), 124);
    m_address =
        addField(QStringLiteral("EditAddress"), QStringLiteral("单位地址"), QStringLiteral("COMPANY_ADDRESS"), 245);
    m_phone = addField(QStringLiteral("EditPhone"), QStringLiteral("电话"), QStringLiteral("COMPANY_PHONE"), 124);
    m_note = addField(QStringLiteral("EditNote"), QStringLiteral("备注"), QStringLiteral("NOTE"), 423);
    // Takes the caption label stored by addField and puts it right-aligned before its edit. Edits
    // spanning one column are placed left-aligned at their fixed width. The note spans three
    // columns (1 to 3) with no alignment, so it stretches across to the end of the right column.
    auto place = [&](TQnDBEdit* e, int row, int column, int span) {
        auto* label = qobject_cast<QLabel*>(e->property("captionLabel").value<QObject*>());
        grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
        if (span == 1)
            grid->addWidget(e, row, column + 1, 1, span, Qt::AlignLeft);
        else
            grid->addWidget(e, row, column + 1, 1, span); // the note lines up with the right column
    };
    place(m_name, 0, 0, 1);
    place(m_postcode, 0, 2, 1);
    place(m_address, 1, 0, 1);
    place(m_phone, 1, 2, 1);
    place(m_note, 2, 0, 3);
    // Stretching row 3 and column 4 takes up the extra space, which keeps the fields together at
    // the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(4, 1);
    // The tab order runs along each row, left to right, then down.
    setTabOrder(m_name, m_postcode);
    setTabOrder(m_postcode, m_address);
    setTabOrder(m_address, m_phone);
    setTabOrder(m_phone, m_note);

    Query()->setTableName(Table);
    // A save finds the row by its previous number and name together.
    Query()->setKeyColumns({QStringLiteral("COMPANY_ID"), QStringLiteral("COMPANY_NAME")});
    Query()->setActiveControl(QStringLiteral("EditName"));
    Query()->SetFieldsData(
        {field("COMPANY_ID", "单位编号", "C", true, false), field("COMPANY_NAME", "单位名称", "C", true, true, "T"),
         field("COMPANY_ADDRESS", "单位地址", "C", false, true, "T"),
         field("COMPANY_POSTCODE", "邮编", "C", false, true, "T"),
         field("COMPANY_PHONE", "电话", "C", false, true, "T"), field("NOTE", "备注", "C", false, true),
         field("CREATE_NAME", "建档人员", "C", false, true), field("CREATE_DATE", "建档日期", "D", false, true),
         field("EDIT_NAME", "修改人员", "C", false, true), field("EDIT_DATE", "修改日期", "D", false, true)});
    // The company number of a row being saved is checked against the table, and a duplicate is
    // refused.
    TCheckData unique;
    unique.head = QStringLiteral("SELECT COMPANY_ID FROM SYS_COMPANY_TABLE WHERE ");
    unique.conditions = {TCheckFieldsData::same(QStringLiteral("COMPANY_ID"))};
    unique.checkedColumn = QStringLiteral("COMPANY_ID");
    unique.message = QStringLiteral("单位重复");
    Query()->SetCheckData({unique});
    Query()->OpenQuery();

    // Setting the same minimum, maximum and size fixes the window at 500×300.
    setMinimumSize(Width, Height);
    setMaximumSize(Width, Height);
    resize(Width, Height);
}

// Makes a caption label and an edit bound to the column. The label is kept in the edit's
// captionLabel property so the constructor can place both. The label is also the edit's buddy.
// Input is limited to the column's width in GBK bytes, as read from the schema.
TQnDBEdit* TCompanyForm::addField(const QString& name, const QString& caption, const QString& column, int width)
{
    auto* label = new QLabel(caption, Panel1());
    auto* edit = new TQnDBEdit(Panel1());
    edit->setObjectName(name);
    edit->setDataSource(DS());
    edit->setDataField(column);
    edit->setAccessibleName(caption);
    // The note spans both columns and ends where the right column's edits end.
    if (column != QLatin1String("NOTE"))
        edit->setFixedWidth(width);
    edit->setProperty("captionLabel", QVariant::fromValue<QObject*>(label));
    label->setBuddy(edit);
    InputLimits::limitGbkBytes(edit, Schema::textWidth(Table, column));
    return edit;
}

// The stamps are rebuilt on each show from AppContext. New rows get a 6-wide company number plus
// the creator and login date, and edited rows get the editor and login date.
void TCompanyForm::FormShow()
{
    TQnDForm::FormShow();
    DS()->setEditColor(QColor(0, 255, 0)); // lime while editing
    DS()->RefreshControls();
    const AppContext& ctx = AppContext::instance();
    TInsertData id;
    id.fieldName = QStringLiteral("COMPANY_ID");
    id.caption = QStringLiteral("单位编号");
    id.kind = QStringLiteral("C");
    id.width = 6;
    TInsertData createName =
        TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName);
    TInsertData createDate =
        TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate);
    Query()->SetInsertData({id, createName, createDate});
    Query()->SetEditData({{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                          {QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
}

void TCompanyForm::button_addClick()
{
    // Only one organisation row may exist, so adding works only while the query is closed or
    // empty.
    if (Query()->isOpen() && !Query()->isEmpty()) {
        ShowWarning(QStringLiteral("单位名称只能有一个"));
        return;
    }
    TQnDForm::button_addClick();
}

void TCompanyForm::button_saveClick()
{
    // The editing state is read before the save. If nothing was being edited, or editing is still
    // on afterwards, the save did not complete and nothing else changes.
    const bool editing = Query()->isEditing();
    TQnDForm::button_saveClick();
    if (!editing || Query()->isEditing())
        return; // nothing saved: the name and the caption stay
    AppContext& ctx = AppContext::instance();
    ctx.CompanyName = Query()->text(QStringLiteral("COMPANY_NAME"));
    // The title is set to the saved name plus a fixed suffix, only when the controller and its
    // main window both exist.
    if (TQnMain* controller = TQnMain::instance())
        if (QMainWindow* main = controller->owner())
            main->setWindowTitle(ctx.CompanyName + QStringLiteral("vuzazo"));
}
