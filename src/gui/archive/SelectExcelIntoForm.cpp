/*
 * Runs the spreadsheet import. openFile reads the chosen sheet once: it counts the rows, keeps up
 * to PreviewRows of them for the grid, and records the headings, path and row count.
 * Button_StartClick checks those values, gets the heading-to-column pairs from
 * TSelectExcelFieldForm and builds a SheetImport::Target for the kind. It then reopens the file
 * and hands it to SheetImport::run, with a TQnThread window that shows progress and can stop the
 * run. Refused rows come back in m_result and are listed in a MessageForm that can outlive the
 * dialog.
 */
#include "gui/archive/SelectExcelIntoForm.h"

#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/archive/SelectExcelFieldForm.h"
#include "gui/dialogs/MessageForm.h"
#include "gui/dialogs/QnThread.h"
#include "gui/platform/DesktopServices.h"

#include "core/archive/ArchiveFields.h"
#include "core/archive/DetailFields.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/sheet/SheetReader.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <climits>

namespace {

// Archive imports go into this staging table instead of the archive table itself.
const QString Staging = QStringLiteral("QN_TARCHIVE_MASTER_TABLE");

} // namespace

TSelectExcelIntoForm::TSelectExcelIntoForm(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind)
{
    const QString detail = AppContext::instance().DetailName;
    setObjectName(archive() ? QStringLiteral("SelectExcelIntoForm")
                            : QStringLiteral("SelectArchivesDetailExcelIntoForm"));
    setWindowTitle(archive() ? QStringLiteral("档案资料从Excel文件导入临时中转库窗口")
                             : detail + QStringLiteral("从Excel文件导入窗口"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    outer->addLayout(form);
    auto* fileLabel = new QLabel(archive() ? QStringLiteral("选择档案资料的Excel文件")
                                           : QStringLiteral("选择") + detail + QStringLiteral("的Excel文件"),
                                 this);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("Edit_File"));
    m_file->setReadOnly(true);
    fileLabel->setBuddy(m_file);
    m_file->setAccessibleName(fileLabel->text());
    m_fileButton = new QPushButton(QStringLiteral("..."), this);
    m_fileButton->setObjectName(QStringLiteral("Button_File"));
    m_fileButton->setAccessibleName(QStringLiteral("选择Excel文件"));
    m_fileButton->setFixedWidth(32);
    form->addWidget(fileLabel, 0, 0);
    form->addWidget(m_file, 0, 1);
    form->addWidget(m_fileButton, 0, 2);
    // Only archive imports have the type row. For detail items, m_type and m_typeButton stay null,
    // and showEvent checks for that.
    if (archive()) {
        auto* typeLabel = new QLabel(QStringLiteral("档案类别"), this);
        m_type = new QLineEdit(this);
        m_type->setObjectName(QStringLiteral("Edit_Type"));
        m_type->setReadOnly(true);
        typeLabel->setBuddy(m_type);
        m_type->setAccessibleName(typeLabel->text());
        m_typeButton = new QPushButton(QStringLiteral("..."), this);
        m_typeButton->setObjectName(QStringLiteral("Button_Type"));
        m_typeButton->setAccessibleName(QStringLiteral("档案类别选择"));
        m_typeButton->setFixedWidth(32);
        form->addWidget(typeLabel, 1, 0);
        form->addWidget(m_type, 1, 1);
        form->addWidget(m_typeButton, 1, 2);
        connect(m_typeButton, &QPushButton::clicked, this, &TSelectExcelIntoForm::Button_TypeClick);
    }
    m_rowsLabel = new QLabel(this);
    m_rowsLabel->setObjectName(QStringLiteral("Label_Rows"));
    outer->addWidget(m_rowsLabel);
    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Excel文件资料"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    outer->addWidget(m_grid, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->setMaximum(0);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    outer->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch();
    m_start = new QPushButton(QStringLiteral("开始导入"), this);
    m_start->setObjectName(QStringLiteral("Button_Start"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* b : {m_start, m_close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    connect(m_fileButton, &QPushButton::clicked, this, &TSelectExcelIntoForm::Button_FileClick);
    connect(m_start, &QPushButton::clicked, this, &TSelectExcelIntoForm::Button_StartClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The lettered placeholder columns show until a sheet has been opened.
    showEmptyGrid();
    resize(760, 480);
}

TSelectExcelIntoForm::~TSelectExcelIntoForm() = default;

void TSelectExcelIntoForm::setType(const QString& key, const QString& name)
{
    m_typeKey = key;
    m_typeName = name;
}

void TSelectExcelIntoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The type path is worked out again each time the dialog is shown, so a key passed to setType
    // before showing appears here.
    if (m_type)
        m_type->setText(m_typeKey.isEmpty() ? QString() : TypePath(m_typeKey));
}

void TSelectExcelIntoForm::showEmptyGrid()
{
    // Until a sheet is open the grid shows the empty columns of a sheet.
    m_model->clear();
    // Thirteen columns, lettered A to M.
    m_model->setColumnCount(13);
    QStringList letters;
    for (int i = 0; i < 13; ++i)
        letters << QString(QChar(u'A' + i));
    m_model->setHorizontalHeaderLabels(letters);
    // Clearing these means a failed open also leaves no sheet to import, and Button_StartClick
    // refuses with "没有打开Excel文件".
    m_open = false;
    m_rows = 0;
    m_headings.clear();
    m_rowsLabel->clear();
}

bool TSelectExcelIntoForm::openFile(const QString& path)
{
    m_file->setText(path);
    showEmptyGrid();
    SheetReader reader;
    // failed returns false so that every error branch can be written as "return failed(...)".
    auto failed = [this, &path](const QString& why) {
        ShowWarning(QStringLiteral("Excel文件:") + path + QStringLiteral("\r\n") +
                    QStringLiteral("该文件打开过程发生错误,数据不能导入") +
                    (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why));
        showEmptyGrid();
        m_file->clear();
        m_file->setFocus();
        return false;
    };
    if (!reader.open(path))
        return failed(reader.errorString());
    m_headings = reader.headings();
    QStringList cells;
    qint64 rows = 0;
    QList<QList<QStandardItem*>> shown;
    // The whole sheet is read once to count its rows; only the first rows are kept for the grid.
    while (reader.readRow(&cells)) {
        ++rows;
        // Rows past PreviewRows are counted but never turned into items.
        if (shown.size() < PreviewRows) {
            QList<QStandardItem*> items;
            for (const QString& c : std::as_const(cells))
                items << new QStandardItem(c);
            shown << items;
        }
    }
    // Items not yet appended to the model are not owned by it, so they are deleted here when
    // reading fails.
    if (reader.hasError()) {
        for (auto& r : shown)
            qDeleteAll(r);
        return failed(reader.errorString());
    }
    // Clearing the model drops the A to M placeholder headers before the sheet's own headings are
    // set.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(m_headings);
    for (const auto& r : std::as_const(shown))
        m_model->appendRow(r);
    // Every column 15 characters wide, as the sheet's own columns are.
    const int width = m_grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 15;
    for (int i = 0; i < m_headings.size(); ++i)
        m_grid->setColumnWidth(i, width);
    // m_path, m_rows and m_open are set only once the whole read has succeeded.
    m_path = path;
    m_rows = rows;
    m_open = true;
    // The range is the row count kept between 1 and INT_MAX. For example, 5 rows gives 0 to 5, and
    // 0 rows gives 0 to 1, which avoids the busy indicator that a 0 to 0 range shows.
    m_progress->setRange(0, int(qMin<qint64>(qMax<qint64>(rows, 1), INT_MAX)));
    m_progress->setValue(0);
    // For example, 2500 rows gives "共 2500 行,下面显示前 1000 行", while 300 rows gives "共 300 行".
    m_rowsLabel->setText(rows > PreviewRows ? QStringLiteral("共 %1 行,下面显示前 %2 行").arg(rows).arg(PreviewRows)
                                            : QStringLiteral("共 %1 行").arg(rows));
    return true;
}

void TSelectExcelIntoForm::Button_FileClick()
{
    const QString path = DesktopServices::getOpenFileName(
        this, QStringLiteral("选择记录客户资料的Excel文件"), QString(),
        QStringLiteral("Excel (*.xlsx *.xls *.csv);;Excel 2007 (*.xlsx);;Excel 97-2003 (*.xls);;CSV (*.csv)"));
    // Cancelling the file dialog keeps the sheet that is already open.
    if (path.isEmpty())
        return;
    openFile(path);
}

void TSelectExcelIntoForm::Button_TypeClick()
{
    // A chooser is made the first time if setTypePicker gave none. Because m_picker is a QPointer,
    // a chooser that was deleted is also made again.
    if (!m_picker)
        m_picker = new TSelectArchivesTypeForm(this);
    if (!m_picker->choose())
        return;
    m_typeKey = m_picker->selectedKey();
    m_typeName = m_picker->selectedName();
    m_type->setText(TypePath(m_typeKey));
}

void TSelectExcelIntoForm::Button_StartClick()
{
    const AppContext& ctx = AppContext::instance();
    const QString what = archive() ? QStringLiteral("档案资料") : QStringLiteral("档案明细");
    auto refuse = [](const QString& text, QWidget* focus) {
        ShowWarning(text);
        focus->setFocus();
    };
    // The checks run in this order: file chosen, sheet not empty, type chosen (archives only),
    // sheet opened. Only the first failing check is reported.
    if (m_file->text().trimmed().isEmpty())
        return refuse(QStringLiteral("必须选择要导入") + what + QStringLiteral("的Excel文件"), m_file);
    if (m_rows <= 0 && m_open)
        return refuse(QStringLiteral("Excel文件里没有") + what, m_file);
    if (archive() && (m_typeKey.isEmpty() || m_type->text().isEmpty()))
        return refuse(QStringLiteral("必须选择档案类别"), m_type);
    if (!m_open)
        return refuse(QStringLiteral("没有打开Excel文件"), m_file);

    // The mapping first: closed without 确定, nothing is imported and the dialog ends.
    QList<QPair<QString, QString>> columns;
    QString error;
    const auto fields = archive() ? ArchiveFields::read(&error) : DetailFields::read(&error);
    // When the field configuration cannot be read, the mapping window gets no columns and its Add
    // button stays disabled.
    for (const ArchiveFields::Field& f : fields.value_or(ArchiveFields::Fields()))
        columns << qMakePair(f.name, f.caption);
    TSelectExcelFieldForm mapping(
        archive() ? TSelectExcelFieldForm::Kind::Archive : TSelectExcelFieldForm::Kind::Detail, this);
    mapping.setUp(m_headings, columns);
    if (mapping.exec() != QDialog::Accepted) {
        accept();
        return;
    }
    const ImportMapping::Pairs pairs = mapping.pairs();

    SheetImport::Target target;
    if (archive()) {
        // The first three characters of the type key pick the first-level type. It is named in the
        // question below and used to clear the staged rows under it.
        const QString first = m_typeKey.left(3);
        const QString firstName =
            LookupText(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ") +
                       Sql::quote(first));
        if (!AskYesNo(
                QStringLiteral("档案类别: ") + firstName + QStringLiteral("\n\r") +
                QStringLiteral("导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,是否开始导入")))
            return;
        target.table = Staging;
        target.keyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
        target.keyPrefix = QStringLiteral("B");
        // Every imported row gets the chosen type key; the creator name and date are added after
        // the branch.
        target.fixed = {{QStringLiteral("ARCHIVE_TYPE_ID"), m_typeKey}};
        target.clearCondition = Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), first);
        target.numberColumn = QStringLiteral("ARCHIVE_ID");
        target.rowLabel = QStringLiteral("档案记录:");
        target.rowRefused = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
    } else {
        if (!AskYesNo(QStringLiteral("是否开始导入")))
            return;
        target.table = DetailFields::DetailTable;
        target.keyColumn = DetailFields::RecordKey;
        target.keyPrefix = QStringLiteral("C");
        // The owning archive key comes from setOwner, and each row gets it.
        target.fixed = {{DetailFields::OwnerKey, m_owner}};
        target.uniqueColumn = DetailFields::NumberColumn;
        target.uniqueOwnerColumn = DetailFields::OwnerKey;
        // The number column's configured caption names the field in the duplicate message, with
        // 资料编号 used when no caption is found.
        QString caption = DetailFields::captionOf(fields.value_or(ArchiveFields::Fields()), DetailFields::NumberColumn);
        target.uniqueMessage = (caption.isEmpty() ? QStringLiteral("资料编号") : caption) + QStringLiteral("重复");
        target.rowLabel = QStringLiteral("档案明细:");
        target.rowRefused = QStringLiteral("该档案明细导入过程发生错误，没能导入到数据库中");
    }
    // The login date is refreshed before it is stamped on the rows and its first four characters
    // are taken as numberYear.
    RefreshLoginDate();
    target.fixed << qMakePair(QStringLiteral("CREATE_NAME"), ctx.UserName)
                 << qMakePair(QStringLiteral("CREATE_DATE"), ctx.LoginDate);
    target.numberYear = ctx.LoginDate.left(4);

    // A new reader opens the file, so the import reads the whole sheet from its first row, not
    // just the preview.
    SheetReader reader;
    if (!reader.open(m_path)) {
        ShowWarning(QStringLiteral("Excel文件:") + m_path + QStringLiteral("\r\n") +
                    QStringLiteral("该文件打开过程发生错误,数据不能导入"));
        return;
    }
    TQnThread thread;
    thread.setCaption(QStringLiteral("正在导入....."));
    thread.setKind(crCopy);
    thread.setShowStopButton(true);
    thread.setProgressBar1(true);
    // The thread window's maximum is the same as the progress bar's, so the position set below
    // fits both.
    thread.SetMax(m_progress->maximum());
    thread.ShowWindow();
    const bool ok = SheetImport::run(
        reader, pairs, target,
        [this, &thread](qint64 done, qint64) {
            // The count of rows done is kept at or below the maximum. processEvents lets the
            // windows repaint and the stop button be clicked, and returning false asks run to
            // stop.
            const int at = int(qMin<qint64>(done, m_progress->maximum()));
            thread.SetPosition(at);
            m_progress->setValue(at);
            QApplication::processEvents();
            return !thread.Stopped();
        },
        &m_result, &error);
    thread.HideWindow();
    m_progress->setValue(0);
    // A failed run shows its error and leaves the dialog open.
    if (!ok) {
        ShowWarning(error);
        return;
    }
    if (m_result.stopped) {
        ShowWarning(QStringLiteral("导入已停止,没有导入任何资料"));
        return;
    }
    // The report window appears only when there are lines to list.
    const QStringList lines = SheetImport::reportLines(m_result, target);
    if (!lines.isEmpty()) {
        // The report is parented to this dialog's parent when there is one, so it stays open after
        // accept() closes the import dialog. WA_DeleteOnClose deletes it when it is closed, which
        // also clears m_messages.
        auto* report = new MessageForm(parentWidget() ? parentWidget() : this);
        report->setAttribute(Qt::WA_DeleteOnClose);
        report->setLines(lines);
        report->setFileName(archive() ? QStringLiteral("档案资料导入错误.txt")
                                      : QStringLiteral("档案明细导入错误.txt"));
        report->show();
        m_messages = report;
    }
    ShowWarning(archive() ? QStringLiteral("档案资料导入完成") : QStringLiteral("档案明细资料导入完成"));
    accept();
}

void TSelectExcelIntoForm::keyPressEvent(QKeyEvent* event)
{
    // F3 starts the import; F4 and F12 close the dialog.
    switch (event->key()) {
    case Qt::Key_F3:
        Button_StartClick();
        return;
    case Qt::Key_F4:
    case Qt::Key_F12:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
