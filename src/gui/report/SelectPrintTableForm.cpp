/*
 * Lets a printing screen choose one of its report templates by title, then preview, print, design,
 * delete or export the screen's data with it. The caller fills the request before the first show.
 * That show reads the request once, sets up the export button and the full-page box, and then
 * reload() lists the group's registrations from TemplateStore. Every command re-reads the chosen
 * registration through chosen() before acting. prepare() builds a report run time from the stored
 * template, the request's field lists and bindings, and the full-page option. ReportSourceRows
 * walks a data set for the spreadsheet export and restores the position it found there.
 */
#include "gui/report/SelectPrintTableForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/report/ReportRowSource.h"
#include "core/report/ReportRunTime.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/platform/DesktopServices.h"
#include "gui/platform/QnExcel.h"
#include "gui/report/CreportForm.h"
#include "gui/report/ReportPrinting.h"

#include <QCheckBox>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Name of the setting behind the full-page box: it is written on every click and read on the first
// show.
const QString FullPageSetting = QStringLiteral("整页打印");
// Shared by every chooser: set by setNextExcelPath and cleared by the next file export, so it
// applies to one export only.
QString g_nextExcelPath;

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    // With auto-default off, a focused button does not become the dialog's default button for
    // Enter.
    b->setAutoDefault(false);
    b->setFixedSize(84, 26);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

ReportSourceRows::~ReportSourceRows()
{
    // m_start stays -2 until first() takes over the source, so a walk that never started leaves
    // the source alone. Otherwise the position is restored when it was valid (0 or more), and the
    // controls disabled in first() are enabled again.
    if (m_start != -2 && m_source) {
        if (m_start >= 0)
            m_source->seek(m_start);
        m_source->enableControls();
    }
}

bool ReportSourceRows::isOpen() const
{
    // Opens the source on demand; a null source counts as closed.
    return m_source && (m_source->isOpen() || m_source->open());
}

int ReportSourceRows::fieldIndex(const QString& name) const
{
    return m_source ? m_source->fieldIndex(name) : -1;
}

void ReportSourceRows::useFields(const QStringList& names)
{
    // Unknown names are dropped, so the source gets only indexes it has: names A, X, B with X
    // missing give two fields.
    QList<int> fields;
    for (const QString& n : names)
        if (const int f = fieldIndex(n); f >= 0)
            fields << f;
    if (m_source)
        m_source->useFields(fields);
}

bool ReportSourceRows::first()
{
    if (!isOpen())
        return false;
    // Only the first call records the position and disables the controls. A later first() restarts
    // at row 0, and the destructor still restores the position seen before the walk.
    if (m_start == -2) {
        m_start = m_source->position();
        m_source->disableControls();
    }
    m_row = 0;
    // An empty source gives false with m_row left at 0, so next() also returns false.
    return m_source->recordCount() > 0 && m_source->seek(0);
}

bool ReportSourceRows::next()
{
    // m_row is -1 before first(), so next() then returns false without touching the source. With 3
    // records, first() gives row 0, two next() calls give rows 1 and 2, and a third returns false.
    if (m_row < 0 || m_row + 1 >= m_source->recordCount())
        return false;
    return m_source->seek(++m_row);
}

QString ReportSourceRows::text(int field) const
{
    return SheetExport::valueText(m_source->value(field));
}

// ---------------------------------------------------------------------------------------------------------

TSelectPrintTableForm::TSelectPrintTableForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectPrintTableForm"));
    setWindowTitle(QStringLiteral("打印报表选择窗口"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(393, 270);

    m_radio = new OptionGroup(this);
    m_radio->setObjectName(QStringLiteral("RadioGroup1"));
    m_radio->setTitle(QStringLiteral("报表模板"));
    m_radio->setAccessibleName(QStringLiteral("报表模板"));
    // Eight titles in two columns of four: every template of a group is in sight.
    m_radio->setColumns(2);

    m_fullPage = new QCheckBox(QStringLiteral("不满整页按整页打印"), this);
    m_fullPage->setObjectName(QStringLiteral("CheckBox1"));
    m_add = makeButton(this, QStringLiteral("Button_Add"), QStringLiteral("新增报表"));
    m_edit = makeButton(this, QStringLiteral("Button_Edit"), QStringLiteral("修改报表"));
    m_delete = makeButton(this, QStringLiteral("Button_Delete"), QStringLiteral("删除报表"));
    m_preview = makeButton(this, QStringLiteral("Button_Preview"), QStringLiteral("打印预览"));
    m_print = makeButton(this, QStringLiteral("Button_Print"), QStringLiteral("打印[F11]"));
    m_excel = makeButton(this, QStringLiteral("Button_Excel"), QStringLiteral("导到Excel"));
    m_close = makeButton(this, QStringLiteral("Button_Close"), QStringLiteral("关闭[F12]"));
    // Stays disabled until the first show decides from the request.
    m_excel->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(m_radio, 1);
    layout->addWidget(m_fullPage);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(6);
    for (QPushButton* b : {m_add, m_edit, m_delete})
        row1->addWidget(b);
    row1->addStretch();
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(6);
    for (QPushButton* b : {m_preview, m_print, m_excel, m_close})
        row2->addWidget(b);
    row2->addStretch();
    layout->addLayout(row1);
    layout->addLayout(row2);

    connect(m_add, &QPushButton::clicked, this, &TSelectPrintTableForm::addTemplate);
    connect(m_edit, &QPushButton::clicked, this, &TSelectPrintTableForm::editTemplate);
    connect(m_delete, &QPushButton::clicked, this, &TSelectPrintTableForm::deleteTemplate);
    connect(m_preview, &QPushButton::clicked, this, &TSelectPrintTableForm::preview);
    connect(m_print, &QPushButton::clicked, this, &TSelectPrintTableForm::print);
    connect(m_excel, &QPushButton::clicked, this, &TSelectPrintTableForm::exportExcel);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The choice is saved as 是 or 否 at once, so it holds even if the dialog is then closed without
    // printing.
    connect(m_fullPage, &QCheckBox::clicked, this,
            [](bool on) { WriteSetting(FullPageSetting, on ? QStringLiteral("是") : QStringLiteral("否")); });
}

TSelectPrintTableForm::~TSelectPrintTableForm() = default;

QPushButton* TSelectPrintTableForm::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void TSelectPrintTableForm::setNextExcelPath(const QString& path)
{
    g_nextExcelPath = path;
}

void TSelectPrintTableForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The request is read only at the first show, so it must be filled before exec(); later shows
    // keep the list as it is.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The export button is the caller's to enable; unused, it makes room.
    m_excel->setEnabled(m_request.excelEnabled);
    m_excel->setVisible(m_request.excelEnabled);
    m_fullPage->setChecked(SettingIsOn(FullPageSetting));
    if (m_request.printIndex.isEmpty())
        ShowWarning(QStringLiteral("没有GPRINT_INDEX"));
    reload();
}

void TSelectPrintTableForm::reload()
{
    // The selection is carried across the reload by PRINT_ID, not by position.
    const QString keep = chosenId();
    m_shown.clear();
    if (!m_request.printIndex.isEmpty()) {
        QString error;
        QList<TemplateEntry> all = TemplateStore::list(m_request.printIndex, QString(), &error);
        // An error is shown, but whatever list came back is still used.
        if (!error.isEmpty())
            ShowWarning(error);
        // In PRINT_TYPE order, and by identifier within a kind.
        std::stable_sort(all.begin(), all.end(),
                         [](const TemplateEntry& a, const TemplateEntry& b) { return a.printType < b.printType; });
        // Only the first MaxTemplates after sorting are shown, so a ninth registration is not
        // listed.
        m_shown = all.mid(0, MaxTemplates);
    }
    QStringList titles;
    for (const TemplateEntry& r : std::as_const(m_shown))
        titles << r.printName;
    m_radio->setItems(titles);
    // If the kept template is gone, the first title is chosen; an empty list leaves nothing
    // chosen.
    if (!choose(keep) && !m_shown.isEmpty())
        m_radio->setItemIndex(0);
}

QString TSelectPrintTableForm::chosenId() const
{
    const int i = m_radio->itemIndex();
    // Out-of-range indexes, such as -1 with no selection, give an empty identifier.
    return i >= 0 && i < m_shown.size() ? m_shown.at(i).printId : QString();
}

bool TSelectPrintTableForm::choose(const QString& printId)
{
    for (int i = 0; i < m_shown.size(); ++i)
        if (!printId.isEmpty() && m_shown.at(i).printId == printId) {
            m_radio->setItemIndex(i);
            return true;
        }
    return false;
}

const TPrintFieldsArray* TSelectPrintTableForm::fieldsFor(const QString& printType) const
{
    // Only kinds "M" and "MD" have field lists; prepare() and editTemplate() refuse any other
    // kind.
    if (printType == QLatin1String("M"))
        return &m_request.singleFields;
    if (printType == QLatin1String("MD"))
        return &m_request.masterDetailFields;
    return nullptr;
}

bool TSelectPrintTableForm::chosen(Command command, TemplateEntry* out)
{
    // Each table is indexed by Command in its declared order (Preview, Print, Edit, Delete), so
    // the enum and these arrays must keep the same order.
    static const QString empty[] = {
        QStringLiteral("没有报表模版记录,不能预览报表"), QStringLiteral("没有报表模版记录,不能打印报表"),
        QStringLiteral("没有报表模版记录,不能修改报表模版"), QStringLiteral("没有报表模版记录,不能删除报表模版")};
    static const QString none[] = {QStringLiteral("请选择要预览的报表模版"), QStringLiteral("请选择要打印的报表模版"),
                                   QStringLiteral("请选择要修改的报表模版"), QStringLiteral("请选择要删除的报表模版")};
    static const QString missing[] = {
        QStringLiteral("没有找到报表模版,不能预览报表"), QStringLiteral("没有找到报表模版,不能打印报表"),
        QStringLiteral("没有找到报表模版,不能修改报表模版"), QStringLiteral("没有找到报表模版,不能删除报表模版")};
    const int k = int(command);
    // The refusals come in order: nothing listed, nothing chosen, then registration no longer in
    // the store.
    if (m_shown.isEmpty()) {
        ShowWarning(empty[k]);
        return false;
    }
    const QString id = chosenId();
    if (id.isEmpty()) {
        ShowWarning(none[k]);
        return false;
    }
    // The registration is read again: another window may have removed it since the list was shown.
    const std::optional<TemplateEntry> entry = TemplateStore::find(m_request.printIndex, id);
    if (!entry) {
        ShowWarning(missing[k]);
        return false;
    }
    *out = *entry;
    return true;
}

std::unique_ptr<TReportRunTime> TSelectPrintTableForm::prepare(const TemplateEntry& reg)
{
    const TPrintFieldsArray* fields = fieldsFor(reg.printType);
    if (!fields) {
        ShowWarning(QStringLiteral("没有打印字段列表"));
        return nullptr;
    }
    QByteArray stream;
    QString error;
    // The stream is read in both cases, so a missing template is refused before a run time is
    // made, although only the table case loads from these bytes.
    if (!TemplateStore::readStream(m_request.place, reg.printId, &stream, &error)) {
        ShowWarning(error);
        return nullptr;
    }
    auto rt = std::make_unique<TReportRunTime>();
    rt->setPrintFields(*fields);
    // A template from the folder is the run time's file, so the preview's page set-up is kept in it.
    if (!m_request.place.folder.isEmpty()) {
        if (!rt->setReportFile(TemplateStore::filePath(m_request.place, reg.printId)))
            return nullptr;
    } else if (!rt->loadTemplate(stream)) {
        return nullptr;
    }
    // The resolver captures its own copy of the hash, so it does not read m_request later.
    const QHash<QString, ReportRowSource*> components = m_request.components;
    // Paths are trimmed before lookup; an unknown path gives null.
    rt->setDataSetResolver([components](const QString& path) { return components.value(path.trimmed()); });
    QStringList commands;
    // For example, the binding "M,ArchiveForm.Query" becomes the command
    // "SetDataSet(M,ArchiveForm.Query);", and empty bindings add none.
    for (const QString& binding : {m_request.masterBinding, m_request.detailBinding})
        if (!binding.isEmpty())
            commands << QStringLiteral("SetDataSet(") + binding + QStringLiteral(");");
    rt->setDefaultDataSet(m_request.dataSet);
    rt->setSetData(commands);
    rt->setVarValue(QStringLiteral("单位名称"), AppContext::instance().CompanyName);
    // The box's state at preparing time decides; it is not re-read later.
    rt->setAddSpace(m_fullPage->isChecked());
    rt->setTitle(reg.printName);
    return rt;
}

void TSelectPrintTableForm::preview()
{
    TemplateEntry reg;
    if (!chosen(Command::Preview, &reg))
        return;
    if (auto rt = prepare(reg))
        ReportPrinting::preview(*rt, 1, this);
}

void TSelectPrintTableForm::print()
{
    TemplateEntry reg;
    if (!chosen(Command::Print, &reg))
        return;
    // Checked after chosen(), so template refusals come first, and before prepare(), so no run
    // time is built without a printer.
    if (!ReportPrinting::hasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return;
    }
    if (auto rt = prepare(reg)) {
        // Printing happens only when the build step succeeds.
        if (ReportPrinting::buildWithNotice(*rt, this))
            ReportPrinting::print(*rt, true, this);
    }
}

void TSelectPrintTableForm::addTemplate()
{
    QString error;
    // The store is counted, not m_shown, so a group already at the limit is refused even if the
    // list is stale. Without a group the limit is not checked, and a list error here is ignored.
    if (!m_request.printIndex.isEmpty() &&
        TemplateStore::list(m_request.printIndex, QString(), &error).size() >= MaxTemplates) {
        ShowWarning(QStringLiteral("不能超过%1个报表").arg(MaxTemplates));
        return;
    }
    design(nullptr);
}

void TSelectPrintTableForm::editTemplate()
{
    TemplateEntry reg;
    if (!chosen(Command::Edit, &reg))
        return;
    if (!fieldsFor(reg.printType)) {
        ShowWarning(QStringLiteral("没有打印字段列表"));
        return;
    }
    design(&reg);
}

void TSelectPrintTableForm::design(const TemplateEntry* entry)
{
    ReportDesignerSettings d;
    d.reportGroup = m_request.printIndex;
    // A new template takes its kind from newKind: 2 gives "MD", and any other value gives "M".
    d.kind = entry ? entry->printType : m_request.newKind == 2 ? QStringLiteral("MD") : QStringLiteral("M");
    d.place = m_request.place;
    if (entry) {
        d.printId = entry->printId;
        d.title = entry->printName;
    }
    // Never null here: a new kind is "M" or "MD", and editTemplate() refuses other kinds before
    // calling.
    d.printFields = *fieldsFor(d.kind);
    d.masterBinding = m_request.masterBinding;
    d.detailBinding = m_request.detailBinding;
    d.master = m_request.dataSet;
    const QHash<QString, ReportRowSource*> components = m_request.components;
    d.resolver = [components](const QString& path) { return components.value(path.trimmed()); };
    d.companyName = AppContext::instance().CompanyName;
    // The selection and the listed identifiers are taken before the designer runs, to tell
    // afterwards which registration is new.
    const QString keep = chosenId();
    QStringList before;
    for (const TemplateEntry& r : std::as_const(m_shown))
        before << r.printId;
    DesignReport(d, this);
    // The designer may register, change or delete templates, so the list is read again.
    reload();
    // A template the designer registered is the one the user wants next.
    for (const TemplateEntry& r : std::as_const(m_shown))
        if (!before.contains(r.printId)) {
            choose(r.printId);
            return;
        }
    choose(keep);
}

void TSelectPrintTableForm::deleteTemplate()
{
    TemplateEntry reg;
    if (!chosen(Command::Delete, &reg))
        return;
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        return;
    QString error;
    // On failure the error is shown, but the list is still reloaded, so it shows what the store
    // now holds.
    if (!TemplateStore::deleteTemplate(m_request.place, m_request.printIndex, reg.printId, &error))
        ShowWarning(QStringLiteral("报表模板删除过程发生错误：") + error);
    reload();
}

void TSelectPrintTableForm::exportExcel()
{
    // Keeps the slot inert when export was not requested, even if it is called directly.
    if (!m_request.excelEnabled)
        return;
    // An answer of 0 cancels, 2 exports into Excel itself, and any other answer writes a file.
    const int how = ChooseOne2(1, QStringLiteral("导出成Excel文件"), QStringLiteral("导出到Excel中"),
                               QStringLiteral("操作选择"), this);
    if (how == 0)
        return;
    // The export's own data set, when given, takes precedence over the screen's list.
    ReportRowSource* source = m_request.excelDataSet ? m_request.excelDataSet : m_request.dataSet;
    if (!source || (!source->isOpen() && !source->open())) {
        ShowWarning(QStringLiteral("没有数据源"));
        return;
    }
    if (how == 2) {
        // rows is destroyed at the return, which restores the data set's position and re-enables
        // its controls after the export.
        ReportSourceRows rows(source);
        QStringList names;
        for (const TExcelFieldName& c : std::as_const(m_request.excelColumns))
            names << c.FieldName;
        rows.useFields(names);
        TQnExcel excel;
        excel.setRows(&rows);
        excel.setReportName(m_request.excelName);
        excel.setID(m_request.excelRowNumbers);
        excel.ExportToExcel(m_request.excelColumns, m_request.excelHeadings, m_request.excelClosings);
        return;
    }
    // A path set by the test hook is used once, without asking.
    QString path = g_nextExcelPath;
    g_nextExcelPath.clear();
    if (path.isEmpty())
        path = DesktopServices::getSaveFileName(
            this, QStringLiteral("导出成Excel文件"),
            QDir::home().filePath(TQnExcel::fileNameFor(m_request.excelName) + QStringLiteral(".xlsx")),
            QStringLiteral("Excel文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // The extension is added when missing, so "report" becomes "report.xlsx", while "a.XLSX" is
    // kept.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    bool ok = false;
    QString error;
    {
        ReportSourceRows rows(source);
        QStringList names;
        for (const TExcelFieldName& c : std::as_const(m_request.excelColumns))
            names << c.FieldName;
        rows.useFields(names);
        ok =
            SheetExport::exportToXlsx(path, m_request.excelName, m_request.excelRowNumbers, &rows,
                                      m_request.excelColumns, m_request.excelHeadings, m_request.excelClosings, &error);
    }
    // Success and failure both go through ShowWarning: the saved path on success, the export's
    // error otherwise.
    ShowWarning(ok ? QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(path) : error);
}

void TSelectPrintTableForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F11:
        // F11 and F12 act only while their buttons are enabled, exactly as a click would. Other
        // keys go to QDialog.
        if (m_print->isEnabled())
            m_print->click();
        return;
    case Qt::Key_F12:
        if (m_close->isEnabled())
            m_close->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
