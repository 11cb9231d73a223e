/*
 * Report template designer. A ReportDesignDocument holds the template and its undo stack, and a
 * ReportDesignView draws it on a grey canvas inside a scroll area. Actions are made once, found
 * again by object name and shared by the tool bars, menus and popup. Each editing slot runs its
 * change through edit(), which first commits the view's in-place editing and then hands the change
 * to the document with an undo caption. Document and undo-stack signals re-place the view and
 * refresh the caption and format bar. Templates are read and written either in the settings'
 * template store or as loose files.
 */
#include "gui/report/CreportForm.h"

#include "core/common/MessageSink.h"
#include "core/report/ReportDesignDocument.h"
#include "core/report/ReportRowSource.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/report/BorderForm.h"
#include "gui/report/ColorForm.h"
#include "gui/report/DiagonalForm.h"
#include "gui/report/MarginkForm.h"
#include "gui/report/NewTableForm.h"
#include "gui/report/ReportDesignView.h"
#include "gui/report/ReportPrinting.h"
#include "gui/report/SavePrintTableEditForm.h"
#include "gui/report/SavePrintTableForm.h"
#include "gui/report/VSplitForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Queue of paths taken in order by askFileName and loadPicture instead of showing a file dialog;
// each call consumes one entry, and setNextFileName appends.
QStringList g_nextFileNames;

// Sizes offered in the editable size box; typed values are also accepted, and barFont falls back
// to 9 for anything unusable.
const QStringList FontSizes = {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
                               QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                               QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
                               QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
// The empty first entry means no format. updateFormatBar looks a cell's format up here, and a
// format not in the list shows as this empty entry.
const QStringList DisplayFormats = {QString(),
                                    QStringLiteral("0"),
                                    QStringLiteral("0.0"),
                                    QStringLiteral("0.00"),
                                    QStringLiteral("0,.00"),
                                    QStringLiteral("0,.000"),
                                    QStringLiteral("0,.0000"),
                                    QStringLiteral("大写金额")};
// Picked entries become cell text in angle brackets, e.g. "Date" becomes "<Date>"; "单位名称" is the
// variable runTemplate fills with the company name.
const QStringList Functions = {QStringLiteral("单位名称"), QStringLiteral("序号"),    QStringLiteral("SumPage()"),
                               QStringLiteral("Sum()"),    QStringLiteral("PageNum"), QStringLiteral("PageNum/"),
                               QStringLiteral("PageNum-"), QStringLiteral("Date"),    QStringLiteral("Time"),
                               QStringLiteral("DateTime")};

const QString SaveQuestion = QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”");

// The field lists start a drag with the bracketed caption.
class FieldList : public QListWidget
{
public:
    // The bracket pair is '{' '}' for master fields and '[' ']' for detail fields. Lists are
    // drag-only, so they accept no drops, and single selection keeps each drag to one caption.
    FieldList(QChar open, QChar close, QWidget* parent) : QListWidget(parent), m_open(open), m_close(close)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

    // Builds the drag data under the view's field type and as plain text. For example, caption
    // "金额" in the master list gives "{金额}".
    QMimeData* bracketed(const QString& caption) const
    {
        auto* mime = new QMimeData;
        const QString text = m_open + caption + m_close;
        mime->setData(QLatin1String(ReportDesignView::FieldMimeType), text.toUtf8());
        mime->setText(text);
        return mime;
    }

protected:
    // Only the field type is advertised, so the drag carries just what bracketed() produces.
    QStringList mimeTypes() const override { return {QLatin1String(ReportDesignView::FieldMimeType)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // With nothing selected no data is made and no drag starts.
        return items.isEmpty() ? nullptr : bracketed(items.first()->text());
    }

private:
    QChar m_open;
    QChar m_close;
};

} // namespace

// When a stored template is named it must open first; if it cannot be read, the designer is not
// shown and false is returned.
bool DesignReport(const ReportDesignerSettings& settings, QWidget* parent)
{
    TCreportForm form(settings, parent);
    if (!settings.printId.isEmpty() && !form.openStored(settings.printId, settings.title))
        return false;
    form.exec();
    // True when anything was written to or changed in the store during the session, so the caller
    // can read its list of templates again.
    return form.savedSomething();
}

void TCreportForm::setNextFileName(const QString& path)
{
    // Paths are used first in, first out, one per file or picture prompt.
    g_nextFileNames.append(path);
}

TCreportForm::TCreportForm(const ReportDesignerSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_doc(new ReportDesignDocument(this))
{
    setObjectName(QStringLiteral("CreportForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    m_title = settings.title;

    // The view is placed on the canvas by hand: the scroll area does not resize its widget, so
    // placeView sizes the canvas and positions the view on it.
    m_view = new ReportDesignView(*m_doc);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("ScrollBox"));
    m_canvas->setAutoFillBackground(true);
    QPalette pal = m_canvas->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    m_canvas->setPalette(pal);
    m_view->setParent(m_canvas);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);

    // Must run before the bars and menus below, which fetch the actions by object name.
    buildActions();

    // Two rows of tool buttons: the template as a whole, then its lines and cells.
    auto makeBar = [this](const QString& name, std::initializer_list<const char*> names) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(name);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const char* n : names) {
            // A null name in the list becomes a separator.
            if (!n)
                bar->addSeparator();
            else
                bar->addAction(action(QString::fromLatin1(n)));
        }
        return bar;
    };
    QToolBar* toolBar = makeBar(QStringLiteral("ToolBar"),
                                {"action_open", "action_close", "action_save", "action_saveAs", "action_pageSetup",
                                 nullptr, "action_undo", "action_redo", nullptr, "action_preview", "action_print",
                                 nullptr, "action_fit", "action_zoomIn", "action_zoomOut", nullptr, "action_exit"});
    QToolBar* tableBar = makeBar(QStringLiteral("TableBar"), {"action_newTable",
                                                              nullptr,
                                                              "action_insertLine",
                                                              "action_addLine",
                                                              "action_deleteLine",
                                                              nullptr,
                                                              "action_insertCell",
                                                              "action_addCell",
                                                              "action_deleteCell",
                                                              nullptr,
                                                              "action_merge",
                                                              "action_vsplit",
                                                              "action_split",
                                                              nullptr,
                                                              "action_border",
                                                              "action_diagonal",
                                                              "action_font",
                                                              "action_color",
                                                              nullptr,
                                                              "action_picture",
                                                              "action_clearPicture"});

    auto* formatBar = new QWidget(this);
    formatBar->setObjectName(QStringLiteral("FormatBar"));
    buildFormatBar(formatBar);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setFrameShape(QFrame::StyledPanel);

    auto* centre = new QSplitter(this);
    centre->addWidget(m_scroll);
    centre->addWidget(buildFieldPanel());
    // The canvas side takes the extra width when the window grows; the field panel starts near 200
    // pixels.
    centre->setStretchFactor(0, 1);
    centre->setSizes({820, 200});

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = menuBar->addMenu(QStringLiteral("文件(&F)"));
    // Menus reuse the same QAction objects as the tool bars, so enabling or disabling one updates
    // both places.
    for (const char* name :
         std::initializer_list<const char*>{"action_open", "action_close", "action_save", "action_saveAs", nullptr,
                                            "action_pageSetup", nullptr, "action_exit"}) {
        if (!name)
            file->addSeparator();
        else
            file->addAction(action(QString::fromLatin1(name)));
    }
    QMenu* editMenu = menuBar->addMenu(QStringLiteral("编辑(&E)"));
    editMenu->addAction(action(QStringLiteral("action_undo")));
    editMenu->addAction(action(QStringLiteral("action_redo")));
    QMenu* table = menuBar->addMenu(QStringLiteral("表格(&T)"));
    for (const char* name : std::initializer_list<const char*>{"action_newTable",
                                                               nullptr,
                                                               "action_insertLine",
                                                               "action_addLine",
                                                               "action_deleteLine",
                                                               nullptr,
                                                               "action_insertCell",
                                                               "action_addCell",
                                                               "action_deleteCell",
                                                               nullptr,
                                                               "action_merge",
                                                               "action_vsplit",
                                                               "action_split",
                                                               nullptr,
                                                               "action_border",
                                                               "action_diagonal",
                                                               "action_font",
                                                               "action_color",
                                                               nullptr,
                                                               "action_picture",
                                                               "action_clearPicture"}) {
        if (!name)
            table->addSeparator();
        else
            table->addAction(action(QString::fromLatin1(name)));
    }
    QMenu* viewMenu = menuBar->addMenu(QStringLiteral("查看(&V)"));
    for (const char* name : std::initializer_list<const char*>{"action_preview", "action_print", nullptr, "action_fit",
                                                               "action_zoomIn", "action_zoomOut"})
        if (!name)
            viewMenu->addSeparator();
        else
            viewMenu->addAction(action(QString::fromLatin1(name)));

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    // The popup uses action_vsplitPopup, a second action with its own caption that calls the same
    // slot as action_vsplit.
    for (const char* name : std::initializer_list<const char*>{
             "action_insertLine", "action_addLine", "action_deleteLine", "action_insertCell", "action_addCell",
             "action_deleteCell", "action_merge", "action_vsplitPopup", "action_split", nullptr, "action_border",
             "action_diagonal", "action_font", "action_color", nullptr, "action_undo", "action_redo"}) {
        if (!name)
            m_popup->addSeparator();
        else
            m_popup->addAction(action(QString::fromLatin1(name)));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(toolBar);
    layout->addWidget(tableBar);
    layout->addWidget(formatBar);
    layout->addWidget(centre, 1);
    layout->addWidget(m_status);

    // Clicking a cell shows its font, alignment and format in the bar.
    connect(m_view, &ReportDesignView::cellClicked, this, &TCreportForm::updateFormatBar);
    connect(m_view, &ReportDesignView::contextMenuWanted, this, [this](const QPoint& at) { m_popup->exec(at); });
    // A new template can have a different page size, so the view is placed again before the
    // caption is redone.
    connect(m_doc, &ReportDesignDocument::templateChanged, this, [this] {
        placeView();
        updateCaption();
    });
    connect(m_doc, &ReportDesignDocument::changedStateChanged, this, [this] { updateCaption(); });
    // Every undo step, done or undone, refreshes the bar and the undo and redo captions and
    // states.
    connect(m_doc->undoStack(), &QUndoStack::indexChanged, this, [this] {
        updateFormatBar();
        updateCaption();
    });

    // The first zoom and placing happen again on the resize event, where zoomFit runs with the
    // final viewport size.
    resize(1040, 720);
    updateCaption();
    updateFormatBar();
    placeView();
}

TCreportForm::~TCreportForm() = default;

QAction* TCreportForm::action(const QString& objectName) const
{
    // Searches this dialog's children by object name; buildActions gives every action a distinct
    // name, and a name not made there yields null.
    return findChild<QAction*>(objectName);
}

void TCreportForm::buildActions()
{
    // Each action is parented to and added on this dialog. That makes findChild see it, and its
    // shortcut works in the whole window even when no menu shows it.
    auto make = [this](const QString& name, const QString& text, const QString& hint, auto slot,
                       const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(hint.isEmpty() ? QString(text).remove(QStringLiteral("(&")).section(QLatin1Char(')'), -1) : hint);
        // Tool bars show text only, so the icon text is what appears on a button; some are
        // shortened after all actions exist.
        if (!hint.isEmpty())
            a->setIconText(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // WindowShortcut makes the key work anywhere in this window, not only when a bar or
            // menu has focus.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    make(QStringLiteral("action_open"), QStringLiteral("打开(&O)"), QStringLiteral("打开report文件"),
         &TCreportForm::openTemplate, QKeySequence(Qt::CTRL | Qt::Key_O));
    make(QStringLiteral("action_close"), QStringLiteral("关闭(&C)"), QStringLiteral("关闭当前文件"),
         &TCreportForm::closeTemplate);
    make(QStringLiteral("action_save"), QStringLiteral("保存"), QStringLiteral("保存"), &TCreportForm::saveTemplate,
         QKeySequence(Qt::Key_F2));
    make(QStringLiteral("action_saveAs"), QStringLiteral("另存为(&S)"), QStringLiteral("另存为"),
         &TCreportForm::saveTemplateAs, QKeySequence(Qt::CTRL | Qt::Key_S));
    make(QStringLiteral("action_pageSetup"), QStringLiteral("报表属性设置(&M)"), QStringLiteral("打印设置"),
         &TCreportForm::pageSetup);
    // Exit goes through close(), so closeEvent asks about unsaved changes.
    make(QStringLiteral("action_exit"), QStringLiteral("退出(&X)"), QStringLiteral("退出"), &QWidget::close,
         QKeySequence(Qt::ALT | Qt::Key_F4));
    make(QStringLiteral("action_undo"), QStringLiteral("撤销(&U)"), QStringLiteral("撤销"), &TCreportForm::undo,
         QKeySequence::Undo);
    QAction* redoAction = make(QStringLiteral("action_redo"), QStringLiteral("重做(&R)"), QStringLiteral("重做"),
                               &TCreportForm::redo, QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Replaces the single shortcut set above, giving redo both Ctrl+Y and Ctrl+Shift+Z.
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    make(QStringLiteral("action_newTable"), QStringLiteral("新建表格(&N)"), QStringLiteral("新建表格"),
         &TCreportForm::newTable, QKeySequence(Qt::CTRL | Qt::Key_N));
    make(QStringLiteral("action_insertLine"), QStringLiteral("插入行(&I)"), QStringLiteral("插入一行表格"),
         &TCreportForm::insertLine);
    make(QStringLiteral("action_addLine"), QStringLiteral("添加行(&A)"), QStringLiteral("添加一行表格"),
         &TCreportForm::addLine);
    make(QStringLiteral("action_deleteLine"), QStringLiteral("删除行(&D)"), QStringLiteral("删除一行表格"),
         &TCreportForm::deleteLines);
    make(QStringLiteral("action_insertCell"), QStringLiteral("插入单元格"), QStringLiteral("插入一个单元格"),
         &TCreportForm::insertCell);
    make(QStringLiteral("action_addCell"), QStringLiteral("添加单元格"), QStringLiteral("添加单元格"),
         &TCreportForm::addCell);
    make(QStringLiteral("action_deleteCell"), QStringLiteral("删除单元格"), QStringLiteral("删除单元格"),
         &TCreportForm::deleteCells);
    make(QStringLiteral("action_merge"), QStringLiteral("合并单元格(&C)"), QStringLiteral("合并单元格"),
         &TCreportForm::mergeCells);
    make(QStringLiteral("action_vsplit"), QStringLiteral("纵向拆分单元格"), QStringLiteral("纵向拆分单元格"),
         &TCreportForm::splitCellPieces);
    // Same slot as action_vsplit; only the caption differs.
    make(QStringLiteral("action_vsplitPopup"), QStringLiteral("拆分纵向单元格"), QStringLiteral("纵向拆分单元格"),
         &TCreportForm::splitCellPieces);
    make(QStringLiteral("action_split"), QStringLiteral("拆分单元格(&L)"), QStringLiteral("拆分合并的单元格"),
         &TCreportForm::splitMergedCell);
    make(QStringLiteral("action_border"), QStringLiteral("边框线"), QStringLiteral("单元格边框设置"),
         &TCreportForm::borders);
    make(QStringLiteral("action_diagonal"), QStringLiteral("斜线"), QStringLiteral("单元格斜线设置"),
         &TCreportForm::diagonals);
    make(QStringLiteral("action_font"), QStringLiteral("字体..."), QStringLiteral("字体设置"),
         &TCreportForm::chooseFont);
    make(QStringLiteral("action_color"), QStringLiteral("颜色..."), QStringLiteral("单元格颜色设置"),
         &TCreportForm::colors);
    make(QStringLiteral("action_picture"), QStringLiteral("填图片"), QStringLiteral("填图片"),
         &TCreportForm::loadPicture);
    make(QStringLiteral("action_clearPicture"), QStringLiteral("清图片"), QStringLiteral("清图片"),
         &TCreportForm::clearPicture);
    make(QStringLiteral("action_preview"), QStringLiteral("打印预览"), QStringLiteral("打印预览"),
         &TCreportForm::previewReport);
    make(QStringLiteral("action_print"), QStringLiteral("打印"), QStringLiteral("打印"), &TCreportForm::printReport);
    make(QStringLiteral("action_fit"), QStringLiteral("适合窗口"), QStringLiteral("宿放为窗口大小"),
         &TCreportForm::zoomFit);
    make(QStringLiteral("action_zoomIn"), QStringLiteral("放大"), QStringLiteral("放大"), &TCreportForm::zoomIn,
         QKeySequence(Qt::CTRL | Qt::Key_Plus));
    make(QStringLiteral("action_zoomOut"), QStringLiteral("缩小"), QStringLiteral("缩小"), &TCreportForm::zoomOut,
         QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Tool bar captions: the short names.
    action(QStringLiteral("action_open"))->setIconText(QStringLiteral("打开"));
    action(QStringLiteral("action_saveAs"))->setIconText(QStringLiteral("另存为"));
    action(QStringLiteral("action_split"))->setIconText(QStringLiteral("拆分合并"));
    action(QStringLiteral("action_close"))->setIconText(QStringLiteral("关闭"));
    action(QStringLiteral("action_pageSetup"))->setIconText(QStringLiteral("页面"));
    action(QStringLiteral("action_newTable"))->setIconText(QStringLiteral("新表"));
    action(QStringLiteral("action_insertLine"))->setIconText(QStringLiteral("插行"));
    action(QStringLiteral("action_addLine"))->setIconText(QStringLiteral("加行"));
    action(QStringLiteral("action_deleteLine"))->setIconText(QStringLiteral("删行"));
    action(QStringLiteral("action_insertCell"))->setIconText(QStringLiteral("插格"));
    action(QStringLiteral("action_addCell"))->setIconText(QStringLiteral("加格"));
    action(QStringLiteral("action_deleteCell"))->setIconText(QStringLiteral("删格"));
    action(QStringLiteral("action_merge"))->setIconText(QStringLiteral("合并"));
    action(QStringLiteral("action_vsplit"))->setIconText(QStringLiteral("纵向拆分"));
    action(QStringLiteral("action_border"))->setIconText(QStringLiteral("边框"));
    action(QStringLiteral("action_diagonal"))->setIconText(QStringLiteral("斜线"));
    action(QStringLiteral("action_font"))->setIconText(QStringLiteral("字体"));
    action(QStringLiteral("action_color"))->setIconText(QStringLiteral("颜色"));
    action(QStringLiteral("action_preview"))->setIconText(QStringLiteral("预览"));
    action(QStringLiteral("action_fit"))->setIconText(QStringLiteral("适合"));
}

void TCreportForm::buildFormatBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    // Not editable, so only listed faces can be chosen; the default face is added at the top when
    // the system list lacks it, so the lookup that follows finds an index.
    m_fontName = new QFontComboBox(bar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setAccessibleName(QStringLiteral("字体名称"));
    m_fontName->setEditable(false);
    m_fontName->setCurrentFont(QFont(QStringLiteral("宋体")));
    if (m_fontName->findText(QStringLiteral("宋体")) < 0)
        m_fontName->insertItem(0, QStringLiteral("宋体"));
    m_fontName->setCurrentIndex(m_fontName->findText(QStringLiteral("宋体")));
    m_fontSize = new QComboBox(bar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setAccessibleName(QStringLiteral("字号"));
    // Editable so sizes outside FontSizes can be typed; see the editingFinished handler below.
    m_fontSize->setEditable(true);
    m_fontSize->addItems(FontSizes);
    m_fontSize->setCurrentText(QStringLiteral("9"));
    auto toggle = [bar](const QString& name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setCheckable(true);
        b->setAutoRaise(true);
        return b;
    };
    m_bold = toggle(QStringLiteral("button_bold"), QStringLiteral("B"), QStringLiteral("粗体"));
    QFont f = m_bold->font();
    f.setBold(true);
    m_bold->setFont(f);
    m_italic = toggle(QStringLiteral("button_italic"), QStringLiteral("I"), QStringLiteral("斜体"));
    f = m_italic->font();
    f.setItalic(true);
    m_italic->setFont(f);
    m_underline = toggle(QStringLiteral("button_underline"), QStringLiteral("U"), QStringLiteral("下划线"));
    f = m_underline->font();
    f.setUnderline(true);
    m_underline->setFont(f);
    // Each group is exclusive, so one button per direction is checked. The ids 0 to 2 match the
    // alignment values that updateFormatBar reads from a cell.
    auto* hGroup = new QButtonGroup(bar);
    auto* vGroup = new QButtonGroup(bar);
    const QString hNames[3] = {QStringLiteral("button_left"), QStringLiteral("button_center"),
                               QStringLiteral("button_right")};
    const QString hTexts[3] = {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")};
    const QString hHints[3] = {QStringLiteral("左对齐"), QStringLiteral("水平居中"), QStringLiteral("右对齐")};
    const QString vNames[3] = {QStringLiteral("button_top"), QStringLiteral("button_middle"),
                               QStringLiteral("button_bottom")};
    const QString vTexts[3] = {QStringLiteral("上"), QStringLiteral("正"), QStringLiteral("下")};
    const QString vHints[3] = {QStringLiteral("顶端对齐"), QStringLiteral("垂直居中"), QStringLiteral("底端对齐")};
    for (int i = 0; i < 3; ++i) {
        m_align[i] = toggle(hNames[i], hTexts[i], hHints[i]);
        hGroup->addButton(m_align[i], i);
        m_valign[i] = toggle(vNames[i], vTexts[i], vHints[i]);
        vGroup->addButton(m_valign[i], i);
    }
    // Starting state: left and middle.
    m_align[0]->setChecked(true);
    m_valign[1]->setChecked(true);
    m_format = new QComboBox(bar);
    m_format->setObjectName(QStringLiteral("DisplayFormat"));
    m_format->setAccessibleName(QStringLiteral("数值格式:"));
    m_format->addItems(DisplayFormats);
    m_format->setMinimumWidth(90);
    m_function = new QComboBox(bar);
    m_function->setObjectName(QStringLiteral("Functions"));
    m_function->setAccessibleName(QStringLiteral("变量与函数"));
    // An empty first entry lets the box rest on nothing; the handler below returns to it after
    // every pick, so the box never looks like a setting of the cell.
    m_function->addItem(QString());
    m_function->addItems(Functions);
    m_function->setMinimumWidth(100);

    row->addWidget(m_fontName);
    row->addWidget(m_fontSize);
    row->addWidget(m_bold);
    row->addWidget(m_italic);
    row->addWidget(m_underline);
    row->addSpacing(8);
    for (QToolButton* b : m_align)
        row->addWidget(b);
    row->addSpacing(8);
    for (QToolButton* b : m_valign)
        row->addWidget(b);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("数值格式:"), bar));
    row->addWidget(m_format);
    row->addWidget(new QLabel(QStringLiteral("变量与函数"), bar));
    row->addWidget(m_function);
    row->addStretch();

    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this] { applyBarFont(); });
    // A size is taken when chosen from the list or when typing it is finished, not at every digit.
    connect(m_fontSize, &QComboBox::activated, this, [this] { applyBarFont(); });
    connect(m_fontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when focus just leaves the box; the modified flag is set only
        // by typing, so nothing is applied unless the text was changed. It is then cleared so the
        // next focus change does not apply again.
        if (!m_fontSize->lineEdit()->isModified())
            return;
        m_fontSize->lineEdit()->setModified(false);
        applyBarFont();
    });
    // toggled also fires when updateFormatBar sets the buttons from a cell; m_updatingBar stops
    // those from becoming edits.
    for (QToolButton* b : {m_bold, m_italic, m_underline})
        connect(b, &QToolButton::toggled, this, [this] { applyBarFont(); });
    connect(hGroup, &QButtonGroup::idClicked, this, [this] { applyAlignment(); });
    connect(vGroup, &QButtonGroup::idClicked, this, [this] { applyAlignment(); });
    // activated fires only on a user's choice, so loading a cell's format into the box does not
    // write it back.
    connect(m_format, &QComboBox::activated, this, [this](int i) { applyDisplayFormat(m_format->itemText(i)); });
    connect(m_function, &QComboBox::activated, this, [this](int i) {
        applyFunction(m_function->itemText(i));
        m_function->setCurrentIndex(0);
    });
}

QWidget* TCreportForm::buildFieldPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FieldPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* masterBox = new QGroupBox(QStringLiteral("主表数据 字段"), panel);
    auto* detailBox = new QGroupBox(QStringLiteral("从表数据 字段"), panel);
    m_masterFields = new FieldList(QLatin1Char('{'), QLatin1Char('}'), masterBox);
    m_masterFields->setObjectName(QStringLiteral("MasterFields"));
    m_masterFields->setAccessibleName(QStringLiteral("主表数据 字段"));
    m_detailFields = new FieldList(QLatin1Char('['), QLatin1Char(']'), detailBox);
    m_detailFields->setObjectName(QStringLiteral("DetailFields"));
    m_detailFields->setAccessibleName(QStringLiteral("从表数据 字段"));
    // A field marked both single and rows appears in both lists, with different brackets.
    for (const PrintField& f : std::as_const(m_settings.printFields)) {
        if (f.single)
            m_masterFields->addItem(f.caption);
        if (f.rows)
            m_detailFields->addItem(f.caption);
    }
    auto* addMaster = new QPushButton(QStringLiteral("增加到报表"), masterBox);
    addMaster->setObjectName(QStringLiteral("button_addMaster"));
    addMaster->setToolTip(QStringLiteral("将数据字段增加到报表中"));
    addMaster->setAutoDefault(false);
    auto* addDetail = new QPushButton(QStringLiteral("增加到报表"), detailBox);
    addDetail->setObjectName(QStringLiteral("button_addDetail"));
    addDetail->setToolTip(QStringLiteral("将从表数据字段增加到报表中"));
    addDetail->setAutoDefault(false);
    connect(addMaster, &QPushButton::clicked, this, &TCreportForm::addMasterField);
    connect(addDetail, &QPushButton::clicked, this, &TCreportForm::addDetailField);
    // Double-click and the add button both place the current field into the focused cell.
    connect(m_masterFields, &QListWidget::itemDoubleClicked, this, &TCreportForm::addMasterField);
    connect(m_detailFields, &QListWidget::itemDoubleClicked, this, &TCreportForm::addDetailField);
    auto* ml = new QVBoxLayout(masterBox);
    ml->addWidget(m_masterFields);
    ml->addWidget(addMaster);
    auto* dl = new QVBoxLayout(detailBox);
    dl->addWidget(m_detailFields);
    dl->addWidget(addDetail);
    layout->addWidget(masterBox, 1);
    layout->addWidget(detailBox, 1);
    auto* hint = new QLabel(QStringLiteral("双击或拖到单元格上放入字段"), panel);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    panel->setMinimumWidth(170);
    return panel;
}

bool TCreportForm::isChanged() const
{
    return m_doc->isChanged();
}

void TCreportForm::updateCaption()
{
    const TReportControl& r = m_doc->report();
    QString name;
    // Name order: the file name when a file is known; otherwise the title, or the id when the
    // title is empty, for a stored or titled template; otherwise "[无报表]" for an empty template or
    // "未命名报表". For example, a stored template titled "月报" shows "报表设置 - 月报", with " *" appended
    // while changed.
    if (!m_currentFile.isEmpty())
        name = QFileInfo(m_currentFile).fileName();
    else if (m_stored || !m_title.isEmpty())
        name = m_title.isEmpty() ? m_printId : m_title;
    if (name.isEmpty() && r.lineCount() == 0)
        name = QStringLiteral("[无报表]");
    else if (name.isEmpty())
        name = QStringLiteral("未命名报表");
    setWindowTitle(QStringLiteral("报表设置 - ") + name + (isChanged() ? QStringLiteral(" *") : QString()));
    QUndoStack* u = m_doc->undoStack();
    QAction* undoAction = action(QStringLiteral("action_undo"));
    QAction* redoAction = action(QStringLiteral("action_redo"));
    undoAction->setEnabled(u->canUndo());
    // The tooltips name the next step, e.g. "撤销" followed by the undo text of that step.
    undoAction->setToolTip(u->canUndo() ? QStringLiteral("撤销") + u->undoText() : QStringLiteral("撤销"));
    redoAction->setEnabled(u->canRedo());
    redoAction->setToolTip(u->canRedo() ? QStringLiteral("重做") + u->redoText() : QStringLiteral("重做"));
    // A stored template shows where it was saved: in the report folder when the place has a
    // folder, otherwise in the database.
    const QString where = m_stored ? (m_settings.place.folder.isEmpty() ? QStringLiteral("已保存在数据库里")
                                                                        : QStringLiteral("已保存在报表文件夹里"))
                                   : QString();
    // For example, zoom 80, 12 lines, changed and stored in the database gives "  80%  12 行  已修改
    // 已保存在数据库里".
    m_status->setText(QStringLiteral("  %1%  %2 行  %3%4")
                          .arg(m_zoom)
                          .arg(r.lineCount())
                          .arg(isChanged() ? QStringLiteral("已修改  ") : QString(), where));
}

QFont TCreportForm::barFont() const
{
    QFont f(m_fontName->currentText());
    // Text that is not a number gives 0, and anything outside 1 to 500 falls back to 9; "abc" or
    // "600" both give 9.
    const int size = m_fontSize->currentText().trimmed().toInt();
    f.setPointSize(size > 0 && size <= 500 ? size : 9);
    f.setBold(m_bold->isChecked());
    f.setItalic(m_italic->isChecked());
    f.setUnderline(m_underline->isChecked());
    return f;
}

void TCreportForm::updateFormatBar()
{
    const TReportCell* c = m_doc->report().focusCell();
    // With no focus cell the bar keeps whatever it showed last.
    if (!c)
        return;
    // Set while the controls are filled, so their change signals do not turn into edits of the
    // selection.
    m_updatingBar = true;
    const LogFont& lf = c->logFont();
    const QString face = lf.face();
    // A face the combo lacks is added so that it can be shown.
    if (m_fontName->findText(face) < 0)
        m_fontName->addItem(face);
    m_fontName->setCurrentIndex(m_fontName->findText(face));
    m_fontSize->setCurrentText(QString::number(qRound(lf.pointSize())));
    // Weight 700 or more counts as bold.
    m_bold->setChecked(lf.weight >= 700);
    m_italic->setChecked(lf.italic != 0);
    m_underline->setChecked(lf.underline != 0);
    // Out-of-range alignments are clamped to 0 to 2, so a bad value still checks a button.
    m_align[qBound(0, c->horzAlign(), 2)]->setChecked(true);
    m_valign[qBound(0, c->vertAlign(), 2)]->setChecked(true);
    m_format->setCurrentIndex(qMax(0, DisplayFormats.indexOf(c->displayFormat())));
    m_updatingBar = false;
}

bool TCreportForm::edit(const QString& text, const std::function<bool()>& fn)
{
    // Text being typed into a cell is committed first, so it is part of the template before the
    // new undo step is made.
    m_view->commitEdit();
    return m_doc->perform(text, fn);
}

void TCreportForm::applyBarFont()
{
    // The whole bar font, not just the changed attribute, is applied to every selected cell.
    if (m_updatingBar || m_doc->report().selectedCells().isEmpty())
        return;
    const QFont f = barFont();
    edit(QStringLiteral("设置字体"), [&] { return m_doc->report().setCellFont(f); });
}

void TCreportForm::applyAlignment()
{
    if (m_updatingBar)
        return;
    // Defaults match the starting buttons (left, middle) in case a group has nothing checked.
    int h = 0, v = 1;
    for (int i = 0; i < 3; ++i) {
        if (m_align[i]->isChecked())
            h = i;
        if (m_valign[i]->isChecked())
            v = i;
    }
    edit(QStringLiteral("设置对齐方式"), [&] { return m_doc->report().setAlignment(h, v); });
}

void TCreportForm::applyDisplayFormat(const QString& format)
{
    edit(QStringLiteral("设置数值格式"), [&] { return m_doc->report().setDisplayFormat(format); });
}

void TCreportForm::applyFunction(const QString& item)
{
    TReportControl& r = m_doc->report();
    // The focus cell must itself be selected; otherwise the pick is ignored silently.
    if (item.isEmpty() || !r.focusCell() || !r.isSelected(r.focusCell()))
        return;
    const QString text = QLatin1Char('<') + item + QLatin1Char('>');
    const QFont f = barFont();
    // Text and bar font go in one undo step; && skips the font when setting the text fails.
    edit(QStringLiteral("放入变量与函数"), [&] { return r.setCellText(text) && r.setCellFont(f); });
}

void TCreportForm::putField(QListWidget* list, QChar open, QChar close)
{
    TReportControl& r = m_doc->report();
    QListWidgetItem* item = list->currentItem();
    // The current item alone is not enough: it must also be selected.
    if (!item || !item->isSelected()) {
        ShowWarning(QStringLiteral("没有选择数据字段"));
        return;
    }
    if (!r.focusCell()) {
        ShowWarning(QStringLiteral("请先选择单元格!!!"));
        return;
    }
    if (!r.isSelected(r.focusCell())) {
        ShowWarning(QStringLiteral("请先选择单元格"));
        return;
    }
    // For example, detail field "数量" becomes "[数量]" in the cell, written in the bar's font.
    const QString text = open + item->text() + close;
    const QFont f = barFont();
    edit(QStringLiteral("放入数据字段"), [&] { return r.setCellText(text) && r.setCellFont(f); });
}

void TCreportForm::addMasterField()
{
    putField(m_masterFields, QLatin1Char('{'), QLatin1Char('}'));
}

void TCreportForm::addDetailField()
{
    putField(m_detailFields, QLatin1Char('['), QLatin1Char(']'));
}

bool TCreportForm::needSelection(const QString& message)
{
    if (!m_doc->report().selectedCells().isEmpty())
        return true;
    // An empty message makes the check silent.
    if (!message.isEmpty())
        ShowWarning(message);
    return false;
}

bool TCreportForm::needFocusCell()
{
    if (m_doc->report().focusCell())
        return true;
    ShowWarning(QStringLiteral("请先选择单元格!!!"));
    return false;
}

// ---- 表格

void TCreportForm::newTable()
{
    m_view->commitEdit();
    TReportControl& r = m_doc->report();
    // A new table is made only on an empty template; a template with lines must be closed first.
    if (r.lineCount() > 0) {
        ShowWarning(QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
        return;
    }
    TfrmNewTable form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    const int columns = form.columns();
    const int rows = form.rows();
    QString error;
    // An error is shown only when creating the table failed and reported a reason.
    if (!edit(QStringLiteral("新建表格"), [&] { return r.newTable(columns, rows, &error); }) && !error.isEmpty())
        ShowWarning(error);
    // The fit runs whether or not the table was made.
    zoomFit();
}

void TCreportForm::insertLine()
{
    // Which line or cells these slots change is decided by the report from its focus cell and
    // selection; each change becomes one undo step with the given caption.
    edit(QStringLiteral("插入行"), [this] { return m_doc->report().insertLine(); });
}

void TCreportForm::addLine()
{
    // On an empty template a line can be added with no focus cell; otherwise one is needed.
    if (m_doc->report().lineCount() > 0 && !needFocusCell())
        return;
    edit(QStringLiteral("添加行"), [this] { return m_doc->report().addLine(); });
}

void TCreportForm::deleteLines()
{
    edit(QStringLiteral("删除行"), [this] { return m_doc->report().deleteLines(); });
}

void TCreportForm::insertCell()
{
    edit(QStringLiteral("插入单元格"), [this] { return m_doc->report().insertCell(); });
}

void TCreportForm::addCell()
{
    edit(QStringLiteral("添加单元格"), [this] { return m_doc->report().addCell(); });
}

void TCreportForm::deleteCells()
{
    edit(QStringLiteral("删除单元格"), [this] { return m_doc->report().deleteCells(); });
}

void TCreportForm::mergeCells()
{
    edit(QStringLiteral("合并单元格"), [this] { return m_doc->report().mergeCells(); });
}

void TCreportForm::splitCellPieces()
{
    m_view->commitEdit();
    TReportControl& r = m_doc->report();
    // Splitting into pieces needs exactly one selected cell; any other count returns without a
    // message.
    if (r.selectedCells().size() != 1)
        return;
    TVSplitForm form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    const int pieces = form.count();
    edit(QStringLiteral("纵向拆分单元格"), [&] { return r.splitCell(pieces); });
}

void TCreportForm::splitMergedCell()
{
    TReportControl& r = m_doc->report();
    const QFont f = barFont();
    // The pieces of the split cell get the bar's font in the same undo step.
    edit(QStringLiteral("拆分单元格"), [&] { return r.splitMergedCell() && r.setCellFont(f); });
}

void TCreportForm::borders()
{
    m_view->commitEdit();
    if (!needSelection(QStringLiteral("请选择单元格!!!")))
        return;
    TReportControl& r = m_doc->report();
    TBorderForm form(this);
    // The dialog starts from the focus cell, or from the first selected cell when there is no
    // focus cell; needSelection has ensured the list is not empty.
    form.setBorders(r.focusCell() ? *r.focusCell() : *r.selectedCells().first());
    if (form.exec() != QDialog::Accepted)
        return;
    edit(QStringLiteral("设置边框线"),
         [&] { return r.setBorders(form.border(0), form.border(1), form.border(2), form.border(3)); });
}

void TCreportForm::diagonals()
{
    m_view->commitEdit();
    // With nothing selected this returns without a message.
    if (!needSelection(QString()))
        return;
    TReportControl& r = m_doc->report();
    TDiagonalForm form(this);
    form.setFlags((r.focusCell() ? r.focusCell() : r.selectedCells().first())->diagonal());
    if (form.exec() != QDialog::Accepted)
        return;
    const quint32 flags = form.flags();
    edit(QStringLiteral("设置斜线"), [&] { return r.setDiagonal(flags); });
}

void TCreportForm::chooseFont()
{
    m_view->commitEdit();
    if (!needSelection(QStringLiteral("请选择单元格!!!")))
        return;
    TReportControl& r = m_doc->report();
    const TReportCell* c = r.focusCell() ? r.focusCell() : r.selectedCells().first();
    // The dialog starts from the cell's stored font: face, point size, bold from weight 700 or
    // more, italic and underline.
    QFont initial(c->logFont().face());
    initial.setPointSizeF(c->logFont().pointSize());
    initial.setBold(c->logFont().weight >= 700);
    initial.setItalic(c->logFont().italic != 0);
    initial.setUnderline(c->logFont().underline != 0);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, this, QStringLiteral("字体"));
    if (!ok)
        return;
    edit(QStringLiteral("设置字体"), [&] { return r.setCellFont(f); });
    // The bar is refreshed explicitly so it shows the font just chosen.
    updateFormatBar();
}

void TCreportForm::colors()
{
    m_view->commitEdit();
    if (!needSelection(QStringLiteral("请选择单元格!!!")))
        return;
    TReportControl& r = m_doc->report();
    const TReportCell* c = r.focusCell() ? r.focusCell() : r.selectedCells().first();
    TColorForm form(this);
    form.setColors(c->textColor(), c->backColor());
    if (form.exec() != QDialog::Accepted)
        return;
    edit(QStringLiteral("设置颜色"), [&] { return r.setColors(form.textColor(), form.backColor()); });
}

void TCreportForm::loadPicture()
{
    m_view->commitEdit();
    if (!needFocusCell())
        return;
    QString path;
    // A queued path replaces the file dialog.
    if (!g_nextFileNames.isEmpty())
        path = g_nextFileNames.takeFirst();
    else
        path = QFileDialog::getOpenFileName(this, QStringLiteral("填图片"), QString(),
                                            QStringLiteral("Bitmaps (*.bmp *.jpg *.jpeg *.ico *.png);;*.bmp (*.bmp);;"
                                                           "*.jpg (*.jpg);;*.jpeg (*.jpeg);;*.ico (*.ico)"));
    if (path.isEmpty())
        return;
    // A picture the size of a wall is no cell picture: the reader stops there.
    QImageReader reader(path);
    // The limit is in megabytes; a larger image fails to read and gives a null image.
    reader.setAllocationLimit(64);
    const QImage image = reader.read();
    // Unreadable or over-limit images are dropped without a message.
    if (image.isNull())
        return;
    edit(QStringLiteral("填图片"), [&] { return m_doc->report().setPicture(image); });
}

void TCreportForm::clearPicture()
{
    m_view->commitEdit();
    if (!needFocusCell())
        return;
    edit(QStringLiteral("清图片"), [this] { return m_doc->report().clearPicture(); });
}

void TCreportForm::undo()
{
    // An open in-place edit is committed first, so it is undone or redone as its own step rather
    // than lost.
    m_view->commitEdit();
    m_doc->undoStack()->undo();
}

void TCreportForm::redo()
{
    m_view->commitEdit();
    m_doc->undoStack()->redo();
}

// ---- 文件

QString TCreportForm::askFileName(bool save)
{
    if (!g_nextFileNames.isEmpty())
        return g_nextFileNames.takeFirst();
    if (save) {
        QFileDialog dialog(this, QStringLiteral("另存为"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Files saved through this dialog get the "Rep" suffix when none is typed, and the current
        // file is preselected.
        dialog.setNameFilters({QStringLiteral("Lorvanefile (*.Rep)"), QStringLiteral("All Files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("Rep"));
        if (!m_currentFile.isEmpty())
            dialog.selectFile(m_currentFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    // The open dialog starts in the folder of the current file.
    return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QFileInfo(m_currentFile).path(),
                                        QStringLiteral("Lorvane Files (*.Rep);;All Files (*)"));
}

void TCreportForm::openTemplate()
{
    m_view->commitEdit();
    if (isChanged()) {
        // Opening another template would lose the changes of this one.
        const int answer = askSaveQuestion();
        // Cancel, or a failed save after "是", leaves the current template on screen.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !saveTemplate()))
            return;
    }
    const int choice =
        ChooseQuery2Pre(1, QStringLiteral("打开保存在数据库里的报表模板"),
                        QStringLiteral("打开保存在其它地方的报表模板"), QStringLiteral("操作选择窗口"), this);
    // 1 opens from the template store, 2 from a file; any other answer does nothing.
    if (choice == 1) {
        if (!m_settings.place.isSet()) {
            ShowWarning(QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件"));
            return;
        }
        TSavePrintTableEditForm list(m_settings.reportGroup, m_settings.kind, m_settings.place, this);
        if (!m_printId.isEmpty())
            list.selectTemplate(m_printId);
        const bool chosen = list.exec() == QDialog::Accepted;
        // The list dialog can change the store even when it is cancelled, so this is handled
        // before the chosen check.
        if (list.isModified()) {
            // The caller's list of templates has to be read again.
            m_savedSomething = true;
            // A stored template that can no longer be found is treated as unsaved: its file, id
            // and saved-as id are dropped.
            if (m_stored && !TemplateStore::find(m_settings.reportGroup, m_printId)) {
                // The template on screen was deleted: it is no longer stored anywhere.
                m_stored = false;
                m_currentFile.clear();
                m_printId.clear();
                m_savedAsId.clear();
                updateCaption();
            } else if (m_stored) {
                // Otherwise its title is read again, in case it was renamed in the list.
                m_title = TemplateStore::find(m_settings.reportGroup, m_printId)->printName;
                updateCaption();
            }
        }
        if (!chosen)
            return;
        // openStored shows its own warnings and, on failure, leaves the current template and its
        // fields as they were.
        openStored(list.chosen().printId, list.chosen().printName);
    } else if (choice == 2) {
        const QString path = askFileName(false);
        if (path.isEmpty())
            return;
        QByteArray stream;
        QString error;
        if (!TemplateStore::readFile(path, &stream, &error)) {
            ShowWarning(error);
            return;
        }
        if (!m_doc->load(stream, &error)) {
            ShowWarning(error);
            return;
        }
        // These fields change only after both reading and loading succeeded; for "月报.Rep" the
        // title becomes "月报".
        m_currentFile = path;
        m_title = QFileInfo(path).completeBaseName();
        m_stored = false;
        zoomFit();
        updateCaption();
    }
}

bool TCreportForm::openStored(const QString& printId, const QString& title)
{
    if (!m_settings.place.isSet()) {
        ShowWarning(QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件"));
        return false;
    }
    QByteArray stream;
    QString error;
    // The same warning is used for a read failure and a load failure, with the message from
    // whichever step failed.
    if (!TemplateStore::readStream(m_settings.place, printId, &stream, &error) || !m_doc->load(stream, &error)) {
        ShowWarning(error);
        return false;
    }
    m_printId = printId;
    m_title = title;
    m_stored = true;
    // When the store keeps templates in a folder, the file path is remembered so the caption shows
    // the file name.
    m_currentFile = m_settings.place.folder.isEmpty() ? QString() : TemplateStore::filePath(m_settings.place, printId);
    // The zoom is reset before fitting; zoomFit then works it out from the new page.
    m_zoom = 100;
    zoomFit();
    updateCaption();
    return true;
}

void TCreportForm::closeTemplate()
{
    m_view->commitEdit();
    if (isChanged()) {
        // The changes are not lost without the user's word.
        const int answer = askSaveQuestion();
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !saveTemplate()))
            return;
    } else if (!askOkCancel(QStringLiteral("确实要关闭报表吗？"))) {
        return;
    }
    // The replacement is an empty template with the default page size.
    TReportControl page;
    page.setPageSize(TReportControl::DefaultPageWidth, TReportControl::DefaultPageHeight);
    m_doc->reset(page);
    m_currentFile.clear();
    m_stored = false;
    m_printId.clear();
    m_title.clear();
    zoomFit();
    updateCaption();
}

bool TCreportForm::storeStream(const QByteArray& stream)
{
    // Writing needs a template id and a set place; both are checked before anything is written.
    if (m_printId.isEmpty()) {
        ShowWarning(QStringLiteral("没有报表模板记录编号,报表模板不能保存"));
        return false;
    }
    if (!m_settings.place.isSet()) {
        ShowWarning(QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件"));
        return false;
    }
    QString error;
    if (!TemplateStore::writeStream(m_settings.place, m_printId, stream, &error)) {
        ShowError(QStringLiteral("报表模板保存过程发生错误") + QLatin1Char('\n') + error);
        return false;
    }
    // Marks that the caller's list of templates may need reading again.
    m_savedSomething = true;
    return true;
}

bool TCreportForm::saveTemplate()
{
    m_view->commitEdit();
    // Three cases: unsaved and fileless goes to 另存为; unsaved with a file writes the file; stored
    // writes back to the store under m_printId.
    if (!m_stored) {
        if (m_currentFile.isEmpty())
            return saveTemplateAs();
        QString error;
        const QByteArray stream = m_doc->report().saveToBytes(&error);
        // An empty stream counts as a failed save, just like a failed write.
        if (stream.isEmpty() || !TemplateStore::writeFile(m_currentFile, stream, &error)) {
            ShowError(QStringLiteral("报表模板保存过程发生错误") + QLatin1Char('\n') + error);
            return false;
        }
    } else {
        QString error;
        const QByteArray stream = m_doc->report().saveToBytes(&error);
        if (stream.isEmpty()) {
            ShowError(QStringLiteral("报表模板保存过程发生错误") + QLatin1Char('\n') + error);
            return false;
        }
        if (!storeStream(stream))
            return false;
    }
    // The saved mark is set only after a successful write, so a failed save keeps the template
    // marked as changed.
    m_doc->markSaved();
    updateCaption();
    return true;
}

bool TCreportForm::saveTemplateAs()
{
    m_view->commitEdit();
    const int choice =
        ChooseQuery2Pre(1, QStringLiteral("将报表模板保存到数据库里"), QStringLiteral("将报表模板保存到其它地方"),
                        QStringLiteral("操作选择窗口"), this);
    // 0 means the choice window was left without a choice.
    if (choice == 0)
        return false;
    QString error;
    // The stream is made once, before choosing where it goes.
    const QByteArray stream = m_doc->report().saveToBytes(&error);
    if (stream.isEmpty()) {
        ShowError(QStringLiteral("报表模板保存过程发生错误") + QLatin1Char('\n') + error);
        return false;
    }
    if (choice == 2) {
        const QString path = askFileName(true);
        if (path.isEmpty())
            return false;
        if (!TemplateStore::writeFile(path, stream, &error)) {
            ShowError(QStringLiteral("报表模板保存过程发生错误") + QLatin1Char('\n') + error);
            return false;
        }
        // Saving to a file sets the current file but leaves the store state as it was.
        m_currentFile = path;
        m_doc->markSaved();
        updateCaption();
        return true;
    }
    if (!m_settings.place.isSet()) {
        ShowWarning(QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件"));
        return false;
    }
    TSavePrintTableForm titleForm(m_title, this);
    if (titleForm.exec() != QDialog::Accepted) {
        ShowWarning(QStringLiteral("报表模板没有保存到数据库里"));
        return false;
    }
    const QString newTitle = titleForm.title();
    // A second 另存为 in the same window reuses the row the first one made, as long as that row still
    // exists; otherwise a new row is added.
    if (!m_savedAsId.isEmpty() && TemplateStore::find(m_settings.reportGroup, m_savedAsId)) {
        // A second 另存为 in this window renames the row the first one made; the stream goes first.
        const QString keep = m_printId;
        // storeStream writes under m_printId, so the id is swapped in for the write and put back
        // if the write fails.
        m_printId = m_savedAsId;
        if (!storeStream(stream)) {
            m_printId = keep;
            return false;
        }
        if (!TemplateStore::renameTemplate(m_settings.reportGroup, m_savedAsId, newTitle, &error)) {
            ShowError(QStringLiteral("报表模板标题保存过程发生错误") + QLatin1Char('\n') + error);
            return false;
        }
    } else {
        QString id;
        const TemplateEntry entry{m_settings.reportGroup, QString(), newTitle, m_settings.kind};
        if (!TemplateStore::addTemplate(m_settings.place, entry, stream, &id, &error)) {
            ShowError(QStringLiteral("报表模板保存过程发生错误") + QLatin1Char('\n') + error);
            return false;
        }
        m_savedAsId = id;
        // The new row becomes the template on screen and the one a later 另存为 renames.
        m_printId = id;
        m_savedSomething = true;
    }
    m_title = newTitle;
    m_stored = true;
    if (!m_settings.place.folder.isEmpty())
        m_currentFile = TemplateStore::filePath(m_settings.place, m_printId);
    m_doc->markSaved();
    updateCaption();
    return true;
}

void TCreportForm::pageSetup()
{
    m_view->commitEdit();
    TReportControl& r = m_doc->report();
    TMarginkForm form(r, this);
    if (form.exec() != QDialog::Accepted)
        return;
    const ReportPageSettings s = form.settings();
    edit(QStringLiteral("报表属性设置"), [&] {
        // Settings are applied and the template laid out again in one undo step, which always
        // reports success.
        s.applyTo(r);
        r.layout();
        return true;
    });
    // The page size may have changed, so the zoom is worked out again.
    zoomFit();
}

// ---- preview and print

bool TCreportForm::runTemplate(bool print)
{
    m_view->commitEdit();
    // Printing needs a printer; preview does not.
    if (print && !ReportPrinting::hasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return false;
    }
    QString error;
    // The run uses the template as it is on screen, unsaved changes included.
    const QByteArray stream = m_doc->report().saveToBytes(&error);
    if (stream.isEmpty()) {
        ShowWarning(error);
        return false;
    }
    TReportRunTime rt;
    rt.setPrintFields(m_settings.printFields);
    if (m_settings.resolver)
        rt.setDataSetResolver(m_settings.resolver);
    QStringList commands;
    if (!m_settings.masterBinding.isEmpty())
        commands << QStringLiteral("SetDataSet(") + m_settings.masterBinding + QStringLiteral(");");
    if (!m_settings.detailBinding.isEmpty())
        commands << QStringLiteral("SetDataSet(") + m_settings.detailBinding + QStringLiteral(");");
    // The SetDataSet commands are handed over only when a resolver exists to carry them out.
    if (m_settings.resolver)
        rt.setSetData(commands);
    if (m_settings.master) {
        // The master data set is registered as "M" and also made the default; the detail one is
        // registered as "D".
        rt.registerDataSet(QStringLiteral("M"), m_settings.master);
        rt.setDefaultDataSet(m_settings.master);
    }
    if (m_settings.detail)
        rt.registerDataSet(QStringLiteral("D"), m_settings.detail);
    // Fills the "单位名称" variable that the Functions box can put into a cell.
    rt.setVarValue(QStringLiteral("单位名称"), m_settings.companyName);
    rt.setTitle(m_title);
    if (!rt.loadTemplate(stream)) {
        ShowWarning(QStringLiteral("打开报表错误"));
        return false;
    }
    return print ? ReportPrinting::print(rt, true, this) : ReportPrinting::preview(rt, 1, this);
}

void TCreportForm::previewReport()
{
    runTemplate(false);
}

void TCreportForm::printReport()
{
    runTemplate(true);
}

// ---- zoom and placing

void TCreportForm::setZoom(int percent)
{
    // The zoom is clamped to 10 to 400 percent; for example, zoomIn at 400 stays at 400, and
    // zoomOut at 10 stays at 10.
    m_zoom = qBound(10, percent, 400);
    m_view->setZoom(m_zoom);
    placeView();
    updateCaption();
}

void TCreportForm::zoomFit()
{
    const TReportControl& r = m_doc->report();
    const QSize area = m_scroll->viewport()->size();
    int zoom = 100;
    // The page fits the box with a little room around it.
    if (r.pageHeight() > area.height() - 20 || r.pageWidth() > area.width() - 20) {
        const int zh = int(std::lround(100.0 * (area.height() - 20) / qMax(1, r.pageHeight())));
        const int zw = int(std::lround(100.0 * (area.width() - 20) / qMax(1, r.pageWidth())));
        // The smaller ratio wins, with a floor of 10. For example, page 800 by 1100 in a 620 by
        // 520 viewport gives zh = round(100*500/1100) = 45 and zw = round(100*600/800) = 75, so
        // the zoom is 45.
        zoom = qMax(10, qMin(zh, zw));
    }
    setZoom(zoom);
}

void TCreportForm::zoomIn()
{
    setZoom(m_zoom + 10);
}

void TCreportForm::zoomOut()
{
    setZoom(m_zoom - 10);
}

void TCreportForm::placeView()
{
    const QSize page = m_view->pageSize();
    const QSize area = m_scroll->viewport()->size();
    // The canvas is at least the viewport size and at least the page plus 10 pixels, so scroll
    // bars appear only when the page overflows.
    const int w = qMax(area.width(), page.width() + 10);
    const int h = qMax(area.height(), page.height() + 10);
    m_canvas->resize(w, h);
    // Centred across, near the top; 5 pixels of grey when the page is wider or taller than the box.
    const int x = page.width() + 10 > area.width() ? 5 : (area.width() - page.width()) / 2;
    const int y = qMax(5, (area.height() - page.height()) / 2);
    // For example, viewport 800 by 600 and page 500 by 700 give a canvas of 800 by 710, with the
    // view at x = 150 and y = 5.
    m_view->move(x, page.height() + 10 > area.height() ? 5 : y);
}

void TCreportForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Each resize fits the page again, so a manual zoom lasts only until the window size changes.
    zoomFit();
}

// ---- closing

int TCreportForm::askSaveQuestion()
{
    // Returns the standard button value of the choice; the buttons are relabelled, and Yes is the
    // default.
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), SaveQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveQuestion"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec();
}

void TCreportForm::reject()
{
    // Escape and other rejects go through close(), so closeEvent asks about unsaved changes.
    close();
}

void TCreportForm::closeEvent(QCloseEvent* event)
{
    m_view->commitEdit();
    if (!isChanged()) {
        event->accept();
        // QDialog::reject ends exec() with the rejected result once the close is allowed.
        QDialog::reject();
        return;
    }
    const int answer = askSaveQuestion();
    // Cancel, or "是" followed by a failed save, keeps the designer open with its changes.
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !saveTemplate())) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::reject();
}
