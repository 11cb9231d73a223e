/*
 * Runs the data repair dialog. The repair button first copies the database folder to a place the
 * user picks, and only when that copy succeeds does it check every table and rebuild where needed.
 * BackupBeforeRepair sets m_copy, and RepairTables uses it to name the file for rows that could
 * not be recovered, so the two must run in that order. While a run goes on, both buttons are
 * disabled, and keyPressEvent reads that state to ignore F3, F4 and F12. Problems are collected in
 * m_lines and shown in a MessageForm; an empty list gives a plain success message instead.
 */
#include "gui/maintenance/DataRebuildForm.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/Files.h"
#include "core/common/MessageSink.h"
#include "core/maintenance/TableRepair.h"
#include "gui/dialogs/MessageForm.h"
#include "gui/dialogs/OpenDirDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Separator line of 51 dashes, put after each table's entry in the report.
const QString Dashes = QString(51, QLatin1Char('-'));

// Builds a word-wrapped label in red; both notices of the dialog use it.
QLabel* redLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
    return label;
}

} // namespace

TDataRebuildForm::TDataRebuildForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataRebuildForm"));
    setWindowTitle(QStringLiteral("数据修复管理窗口"));
    // A fixed dialog without the title bar's buttons: it closes by its own button, and not during a run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_label1 =
        redLabel(QStringLiteral("如果数据库文件损坏，可在此按修复按钮修复数据，如果数据库能正常备份，就说明数据库文件是"
                                "好的，就不要使用数据修复功能，以免修复过程发生错误后，影响系统使用！修复前请先将软件"
                                "安装目录下的data文件夹复制到其他地方备份下,如果修复失败用备份的data文件做手工修复!!!"),
                 QStringLiteral("Label1"), this);
    m_label2 = new QLabel(QStringLiteral("修复进度:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PBProgressBar"));
    m_bar->setAccessibleName(QStringLiteral("修复进度"));
    m_label2->setBuddy(m_bar);
    m_label3 =
        redLabel(QStringLiteral("到软件所在的目录下的data目录,把data目录复制到其他地方作个备份,然后用系统管理菜单下的"
                                "数据修复!"),
                 QStringLiteral("Label3"), this);
    m_ok = new QPushButton(QStringLiteral("修复"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    for (QPushButton* b : {m_ok, m_close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto* progress = new QHBoxLayout;
    progress->addWidget(m_label2);
    progress->addWidget(m_bar, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(m_label1);
    layout->addLayout(progress);
    layout->addWidget(m_label3);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Keeps room for about four lines of the wrapped warning, so the fixed-width dialog does not
    // clip it.
    m_label1->setMinimumHeight(m_label1->fontMetrics().lineSpacing() * 4);
    setFixedWidth(520);

    // Save-mode folder chooser for where the copy of the database folder goes; it is a child of
    // the dialog.
    m_dirDialog = new TOpenDirDialog(this);
    m_dirDialog->DialogType = TOpenDirDialog::Save;
    connect(m_ok, &QPushButton::clicked, this, &TDataRebuildForm::Button_okClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

TDataRebuildForm::~TDataRebuildForm() = default;

// Every showing starts from the idle look, with the progress row hidden and the warning shown.
// adjustSize runs after the base event so the dialog shrinks to the widgets still visible.
void TDataRebuildForm::showEvent(QShowEvent* event)
{
    m_label2->hide();
    m_bar->hide();
    m_label1->show();
    QDialog::showEvent(event);
    adjustSize();
}

void TDataRebuildForm::keyPressEvent(QKeyEvent* event)
{
    if (!m_ok->isEnabled()) // a run is going on
        return;
    switch (event->key()) {
    // F3 repairs, and F4 or F12 close, by clicking the buttons so the same slots run.
    case Qt::Key_F3:
        m_ok->click();
        return;
    case Qt::Key_F4:
    case Qt::Key_F12:
        m_close->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The repair starts only after a successful copy; a cancelled chooser or a failed copy leaves the
// database untouched.
void TDataRebuildForm::Button_okClick()
{
    if (BackupBeforeRepair())
        RepairTables();
}

bool TDataRebuildForm::BackupBeforeRepair()
{
    ShowWarning(QStringLiteral("修复前需要备份一下数据库文件,请选择保存备份文件的位置"));
    if (!m_dirDialog->Execute())
        return false;
    const AppContext& ctx = AppContext::instance();
    // The copy's name comes from the chosen folder and the current time. It is stored before the
    // database folder is checked, so m_copy changes even when the method then returns false.
    m_copy = TableRepair::copyName(m_dirDialog->FolderName(), Clock::now());
    // Without a database folder there is nothing to copy, and the method returns false without a
    // message.
    if (!IsFolder(ctx.DatabaseDir))
        return false;
    QString error;
    if (!TableRepair::copyDatabaseFolder(ctx.DatabaseDir, m_copy, &error)) {
        ShowWarning(QStringLiteral("数据库文件备份失败"));
        return false;
    }
    ShowWarning(QStringLiteral("数据库文件成功备份到：") + m_copy);
    return true;
}

void TDataRebuildForm::RepairTables()
{
    // Earlier results are dropped and the warning gives way to the progress bar. Both buttons stay
    // disabled until the end, so neither closing nor a second run can start midway.
    m_lines.clear();
    m_label1->hide();
    m_label2->show();
    m_bar->show();
    m_ok->setEnabled(false);
    m_close->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Moves the bar and lets it repaint, but user input is left out of processEvents, so no click
    // or key reaches the dialog during the run.
    const auto step = [this](int i) {
        m_bar->setValue(i);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    // The rejects file is named after m_copy, so this expects BackupBeforeRepair to have set it
    // first.
    TableRepair::TDatabaseRepair repair(TableRepair::rejectsName(m_copy));
    const QStringList tables = repair.tables();
    // The bar counts table indexes. With 5 tables the range is 0 to 4, and step(4) after the last
    // one fills it; with no tables the range stays 0 to 0.
    m_bar->setRange(0, qMax(0, int(tables.size()) - 1));
    step(0);
    for (int i = 0; i < tables.size(); ++i) {
        repair.verifyTable(tables[i]);
        step(i);
    }
    // The database is rebuilt only when verification asked for it. The bar is reset to 0, and the
    // rebuild reports its own steps through step.
    if (repair.needsRebuild()) {
        QList<TableRepair::TableResult> results;
        QString error;
        step(0);
        if (repair.rebuild(&results, step, &error)) {
            for (const TableRepair::TableResult& r : std::as_const(results)) {
                // A table with an error is listed as not repairable, and one with rejected rows is
                // listed with the count and the rejects file. A table with neither adds no line.
                if (!r.error.isEmpty()) {
                    m_lines << r.table + QStringLiteral(" 数据文件数据结构错误，不能修复！") << Dashes;
                } else if (r.rejected > 0) {
                    m_lines << r.table + QStringLiteral(" 数据文件修复失败！")
                            << QStringLiteral("    有 %1 条记录不能恢复,已保存在文件:").arg(r.rejected)
                            << QStringLiteral("    ") + repair.rejectsFile() << Dashes;
                }
            }
        } else {
            // When the rebuild as a whole fails, only its error is listed.
            m_lines << QStringLiteral("数据库文件重建失败: ") + error << Dashes;
        }
    }
    QApplication::restoreOverrideCursor();
    m_ok->setEnabled(true);
    m_close->setEnabled(true);
    // No lines means every table was sound or was repaired.
    if (m_lines.isEmpty()) {
        ShowWarning(QStringLiteral("数据库文件修复完成"));
        return;
    }
    // The report window gets the lines and a default file name for saving them.
    MessageForm list(this);
    list.setLines(m_lines);
    list.setFileName(QStringLiteral("数据修复结果.txt"));
    list.raise();
    list.exec();
}
