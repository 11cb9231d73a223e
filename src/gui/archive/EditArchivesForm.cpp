#include "gui/archive/EditArchivesForm.h"

#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/dialogs/DateForm.h"
#include "gui/dialogs/SelectEditForm.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/QnColor.h"
#include "gui/widgets/WindowTag.h"

#include "core/archive/ArchiveNumbering.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString RecordKey = QStringLiteral("ARCHIVE_RECORD_ID");
const QString NumberColumn = QStringLiteral("ARCHIVE_ID");
const QString NameColumn = QStringLiteral("ARCHIVE_NAME");
const QString NoteColumn = QStringLiteral("TEXT_NOTE");
const QString TypeColumn = QStringLiteral("ARCHIVE_TYPE_ID");
const QString TypeNameColumn = QStringLiteral("ARCHIVE_TYPE_NAME");
const QString Undefined = QStringLiteral("未定义");
// Marks the number check's remembered value as changed, so a change of type alone checks the number again.
const QString TypeChanged = QStringLiteral("\x01");

bool hasValueList(const QString& column)
{
    return column == NameColumn || (column.startsWith(QLatin1String("TEXT_FIELD")) && column.mid(10).toInt() >= 1 &&
                                    column.mid(10).toInt() <= 12);
}

} // namespace

TEditArchivesForm::TEditArchivesForm(QWidget* parent) : TQnBasePopEditShowForm(parent)
{
    setObjectName(QStringLiteral("EditArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    Button_Print()->hide();
    button_Ok()->hide();

    auto* layout = new QVBoxLayout(Panel1());
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    m_typePath = new QLabel(Panel1());
    m_typePath->setObjectName(QStringLiteral("LabelType"));
    m_typePath->setAlignment(Qt::AlignCenter);
    m_typePath->setStyleSheet(QStringLiteral("color: red;"));
    setQnTag(m_typePath, WindowTag::Independent);
    layout->addWidget(m_typePath);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(6);
    layout->addLayout(m_grid);
    layout->addStretch(1);
    for (int p = 0; p < Positions; ++p) {
        m_labels[p] = new QLabel(Undefined, Panel1());
        m_labels[p]->setObjectName(QStringLiteral("Label%1").arg(p + 1));
        m_labels[p]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[p]->hide();
    }

    m_typeButton = new QPushButton(QStringLiteral("档案类别选择"));
    m_typeButton->setObjectName(QStringLiteral("Button_Type"));
    m_copyButton = new QPushButton(QStringLiteral("档案资料复制"));
    m_copyButton->setObjectName(QStringLiteral("Button_Copy"));
    addBarButton(m_typeButton, 4);
    addBarButton(m_copyButton, 5);
    connect(m_typeButton, &QPushButton::clicked, this, [this] { Button_TypeClick(); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { Button_CopyClick(); });
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshOwnButtons(); });
    setFixedWidth(990);
}

QLabel* TEditArchivesForm::positionLabel(int position) const
{
    return position >= 1 && position <= Positions ? m_labels[position - 1] : nullptr;
}

void TEditArchivesForm::setCurrentType(const QString& key, const QString& name)
{
    m_typeKey = key;
    m_typeName = name;
}

void TEditArchivesForm::FormShow()
{
    TQnBasePopEditShowForm::FormShow();
    if (const QScreen* s = screen())
        move(x(), s->availableGeometry().top() + 50);
    if (!m_built) {
        m_built = true;
        buildForm();
        EditSet()->SetCheckData(m_checks);
        DS()->RefreshControls();
    }
    updateTypePath();
    refreshOwnButtons();
    if (m_startAdding)
        Button_addClick();
    else
        button_editClick();
}

QWidget* TEditArchivesForm::makeControl(const ArchiveFields::Field& field)
{
    const QString column = field.name;
    const int bytes = Schema::textWidth(ArchiveFields::MasterTable, column);
    QWidget* w = nullptr;
    if (ArchiveFields::isDateType(field.type)) {
        auto* e = new TQnDBComboEdit(Panel1());
        e->setEditType(etDate);
        e->setGlyphKind(gkDropDown);
        e->setDataSource(DS());
        e->setDataField(column);
        connect(e, &TQnDBComboEdit::buttonClicked, this, [this, column] { pickDate(column); });
        e->setOnSelect([this, e, column](bool& keep) {
            if (!EditSet() || !EditSet()->isEditing() || !e->text().trimmed().isEmpty())
                return;
            keep = !pickDate(column);
        });
        w = e;
    } else if (field.findType.compare(QLatin1String("DT"), Qt::CaseInsensitive) == 0 && hasValueList(column)) {
        auto* e = new TQnDBComboEdit(Panel1());
        e->setGlyphKind(gkEllipsis);
        e->setDataSource(DS());
        e->setDataField(column);
        if (bytes > 0)
            InputLimits::limitGbkBytes(e, bytes);
        const QString caption = field.caption;
        connect(e, &TQnDBComboEdit::buttonClicked, this, [this, column, caption] { openValueList(column, caption); });
        e->setOnSelect([this, column, caption](bool& keep) {
            if (!EditSet() || !EditSet()->isEditing())
                return;
            keep = !openValueList(column, caption);
        });
        w = e;
    } else {
        auto* e = new TQnDBEdit(Panel1());
        e->setDataSource(DS());
        e->setDataField(column);
        if (ArchiveFields::valueKind(field.type) == FieldKind::Number) {
            e->setEditType(etFloat);
            e->setMaxLength(12);
        } else if (bytes > 0) {
            InputLimits::limitGbkBytes(e, bytes);
        }
        w = e;
    }
    w->setObjectName(QStringLiteral("Edit_") + column);
    w->setAccessibleName(field.caption);
    return w;
}

void TEditArchivesForm::buildForm()
{
    // The configured places, the number always at 1 and the note at 21.
    QHash<int, ArchiveFields::Field> at;
    ArchiveFields::Field note;
    ArchiveFields::Field number;
    number.name = NumberColumn;
    number.caption = ArchiveFields::captionOf(m_fields, NumberColumn);
    number.type = QStringLiteral("String");
    bool hasNote = false;
    for (const ArchiveFields::Field& f : std::as_const(m_fields)) {
        if (f.name == NumberColumn) {
            number = f;
        } else if (f.name == NoteColumn) {
            note = f;
            hasNote = true;
        } else if (f.order >= 2 && f.order < NotePosition && !at.contains(f.order)) {
            at.insert(f.order, f);
        }
    }
    number.findType = QStringLiteral("T"); // the number is always typed
    number.order = 1;
    at.insert(1, number);

    int lastRow = 0;
    QList<QPair<int, QWidget*>> order;
    for (int p = 1; p < NotePosition; ++p) {
        if (!at.contains(p))
            continue;
        const ArchiveFields::Field& f = at.value(p);
        const int r = (p - 1) / Columns, c = (p - 1) % Columns;
        // A control widens over the empty places to its right in its row; the number over one place at most.
        int span = 1;
        const int most = f.name == NumberColumn ? 2 : Columns - c;
        while (span < most && !at.contains(p + span))
            ++span;
        QLabel* label = m_labels[p - 1];
        label->setText(f.caption.isEmpty() ? Undefined : f.caption);
        label->setVisible(!f.caption.isEmpty());
        QWidget* w = makeControl(f);
        label->setBuddy(w);
        m_grid->addWidget(label, r, 2 * c);
        m_grid->addWidget(w, r, 2 * c + 1, 1, 2 * span - 1);
        m_controls.insert(f.name, w);
        m_spans.insert(f.name, span);
        m_rows.insert(f.name, r);
        order.append({p, w});
        lastRow = qMax(lastRow, r);
    }
    if (hasNote) {
        QLabel* label = m_labels[NotePosition - 1];
        label->setText(note.caption);
        label->setVisible(true);
        note.findType = QStringLiteral("T");
        QWidget* w = makeControl(note);
        label->setBuddy(w);
        // The note sits right below the last row in use.
        m_grid->addWidget(label, lastRow + 1, 0);
        m_grid->addWidget(w, lastRow + 1, 1, 1, 2 * Columns - 1);
        m_controls.insert(NoteColumn, w);
        m_spans.insert(NoteColumn, Columns);
        m_rows.insert(NoteColumn, lastRow + 1);
        order.append({NotePosition, w});
    }
    for (int c = 0; c < Columns; ++c)
        m_grid->setColumnStretch(2 * c + 1, 1);
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1).second, order.at(i).second);
    EditSet()->setActiveControl(QStringLiteral("Edit_") + NumberColumn);
    adjustSize();
}

void TEditArchivesForm::updateTypePath()
{
    QString key;
    if (EditSet() && EditSet()->isOpen() && !EditSet()->isEmpty())
        key = EditSet()->text(TypeColumn);
    if (key.isEmpty())
        key = m_typeKey;
    m_typePath->setText(key.isEmpty() || key == QLatin1String("G001") ? QString() : TypePath(key));
}

void TEditArchivesForm::refreshOwnButtons()
{
    const bool editing = EditSet() && EditSet()->isEditing();
    m_typeButton->setEnabled(editing);
    m_copyButton->setEnabled(Button_add()->isEnabled() && !editing);
}

void TEditArchivesForm::setScope(const QString& typeKey)
{
    TQnQuery* q = EditSet();
    if (!q)
        return;
    const ArchiveNumbering::Scope scope = ArchiveNumbering::scope(AppContext::instance().NumberingScheme, typeKey);
    QString own;
    if (q->state() == TQnQuery::Edit)
        // The archive being changed never clashes with itself.
        own = QStringLiteral(" AND NOT (") + RecordKey + QStringLiteral(" = ") +
              Sql::quote(q->oldValue(RecordKey).toString()) + QLatin1Char(')');
    if (scope.set) {
        for (TCheckData& c : q->checkData())
            if (c.checkedColumn != RecordKey)
                c.tail = scope.uniquenessTail + own;
    }
    TInsertDataArray inserts;
    inserts << [] {
        TInsertData key;
        key.fieldName = RecordKey;
        key.caption = QStringLiteral("记录编号");
        key.kind = QStringLiteral("T");
        key.prefix = QStringLiteral("A");
        return key;
    }();
    const AppContext& ctx = AppContext::instance();
    inserts << TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName)
            << TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate);
    if (scope.set) // mode 3 sets nothing: the last scope stays
        m_numberCondition = scope.numberCondition;
    if (m_autoNumber) {
        QString caption = ArchiveFields::captionOf(m_fields, NumberColumn);
        if (caption.isEmpty())
            caption = QStringLiteral("档案编号");
        inserts << ArchiveNumbering::archiveIdDefault(caption, q->yearMonth().left(4), m_numberCondition);
    }
    q->SetInsertData(inserts);
}

bool TEditArchivesForm::chooseType()
{
    if (!m_picker)
        m_picker = new TSelectArchivesTypeForm(this);
    return m_picker->choose();
}

bool TEditArchivesForm::numberUsedUp()
{
    if (!m_autoNumber || !ArchiveNumbering::exhausted(EditSet()->text(NumberColumn)))
        return false;
    EditSet()->CancelRecord();
    QString caption = ArchiveFields::captionOf(m_fields, NumberColumn);
    if (caption.isEmpty())
        caption = QStringLiteral("档案编号");
    ShowWarning(QStringLiteral("本年度的") + caption + QStringLiteral("已经用完,不能再自动编号"));
    return true;
}

void TEditArchivesForm::Button_addClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEditing())
        return;
    if (m_typeKey.isEmpty() || m_typeKey == QLatin1String("G001")) {
        if (!chooseType()) {
            ShowWarning(QStringLiteral("必须选择一个档案类别"));
            return;
        }
        m_typeKey = m_picker->selectedKey();
        m_typeName = m_picker->selectedName();
        updateTypePath();
    }
    setScope(m_typeKey);
    TQnBasePopEditShowForm::Button_addClick();
    if (q->state() != TQnQuery::Insert)
        return;
    q->setValue(TypeColumn, m_typeKey);
    q->setValue(TypeNameColumn, m_typeName);
    if (numberUsedUp())
        return;
    updateTypePath();
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

void TEditArchivesForm::button_editClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEmpty() || q->isEditing())
        return;
    TQnBasePopEditShowForm::button_editClick();
    if (q->state() != TQnQuery::Edit)
        return;
    setScope(q->text(TypeColumn));
    // An edited archive keeps the number its user typed: a clash is refused, not renumbered.
    for (TCheckData& c : q->checkData())
        if (c.checkedColumn == NumberColumn)
            c.noRenumber = true;
    updateTypePath();
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

void TEditArchivesForm::button_saveClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return;
    Panel2()->setFocus(Qt::OtherFocusReason); // what is being typed reaches the record
    auto required = [&](const QString& column) {
        if (!q->text(column).trimmed().isEmpty())
            return true;
        QString caption = ArchiveFields::captionOf(m_fields, column);
        if (caption.isEmpty())
            caption = column == NumberColumn ? QStringLiteral("档案编号") : QStringLiteral("档案名称");
        ShowWarning(QStringLiteral("必须输入") + caption);
        if (QWidget* w = control(column); w && w->isVisible() && w->isEnabled())
            w->setFocus();
        return false;
    };
    if (!required(NumberColumn) || !required(NameColumn))
        return;
    const bool adding = q->state() == TQnQuery::Insert;
    for (TCheckData& c : q->checkData())
        if (c.checkedColumn == NumberColumn)
            c.noRenumber = !adding || !m_autoNumber;
    TQnBasePopEditShowForm::button_saveClick();
}

void TEditArchivesForm::Button_TypeClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing() || !chooseType())
        return;
    m_typeKey = m_picker->selectedKey();
    m_typeName = m_picker->selectedName();
    q->setValue(TypeColumn, m_typeKey);
    q->setValue(TypeNameColumn, m_typeName);
    setScope(m_typeKey);
    if (q->state() == TQnQuery::Edit)
        for (TCheckData& c : q->checkData())
            for (TCheckFieldsData& cf : c.conditions)
                if (cf.queryColumn == NumberColumn)
                    cf.oldValue = TypeChanged;
    updateTypePath();
}

void TEditArchivesForm::Button_CopyClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEditing() || q->isEmpty() || !Button_add()->isEnabled())
        return;
    const QVariantMap source = q->record();
    const QString sourceType = source.value(TypeColumn).toString();
    // The copy is numbered within its own type's scope: it lands in that type.
    setScope(sourceType);
    RefreshLoginDate();
    if (!q->AppendRecord())
        return;
    m_added = true;
    static const QStringList fresh{RecordKey,
                                   NumberColumn,
                                   QStringLiteral("CREATE_NAME"),
                                   QStringLiteral("CREATE_DATE"),
                                   QStringLiteral("EDIT_NAME"),
                                   QStringLiteral("EDIT_DATE")};
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const QString column = it.key().toUpper();
        if (fresh.contains(column))
            continue;
        q->setValue(it.key(), it.value());
    }
    if (!m_autoNumber)
        q->setValue(NumberColumn, source.value(NumberColumn));
    m_typeKey = sourceType;
    m_typeName = source.value(TypeNameColumn).toString();
    if (numberUsedUp())
        return;
    updateTypePath();
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

bool TEditArchivesForm::openValueList(const QString& column, const QString& caption)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    QString value;
    if (!editValueList(column, caption, &value, this))
        return false;
    q->setValue(column, value);
    return true;
}

bool TEditArchivesForm::pickDate(const QString& column)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    const QString picked = PickDate(q->text(column), AppContext::instance().LoginDate, this);
    const QDate d = Sql::parseDate(picked);
    if (!d.isValid())
        return false;
    q->setValue(column, Sql::isoDate(d));
    return true;
}

void TEditArchivesForm::button1_firstClick()
{
    TQnBasePopEditShowForm::button1_firstClick();
    updateTypePath();
}

void TEditArchivesForm::button1_priorClick()
{
    TQnBasePopEditShowForm::button1_priorClick();
    updateTypePath();
}

void TEditArchivesForm::button1_nextClick()
{
    TQnBasePopEditShowForm::button1_nextClick();
    updateTypePath();
}

void TEditArchivesForm::button1_lastClick()
{
    TQnBasePopEditShowForm::button1_lastClick();
    updateTypePath();
}
