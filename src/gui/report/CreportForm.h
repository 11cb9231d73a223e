#pragma once

#include "core/report/PrintFields.h"
#include "core/report/ReportRunTime.h"
#include "core/report/TemplateStore.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QToolButton;
class ReportDesignDocument;
class ReportDesignView;
class ReportRowSource;

// What the report chooser tells the designer before it shows it.
struct ReportDesignerSettings
{
    QString reportGroup;                // PRINT_INDEX of the screen's templates
    QString kind = QStringLiteral("M"); // PRINT_TYPE: "M" single table, "MD" master with detail rows
    TemplatePlace place;                // the template folder (the database folder) or the template table
    QString printId;                    // a template to change; empty for a new one
    QString title;                      // its title
    TPrintFieldsArray printFields;
    QString masterBinding; // "M,ArchiveForm.Query"
    QString detailBinding; // "D,SelectArchivesLendForm.Query" or empty
    // The data the preview fills the template with (not owned; may be null), and how "SetDataSet" paths
    // of the bindings are found.
    ReportRowSource* master = nullptr;
    ReportRowSource* detail = nullptr;
    TReportRunTime::DataSetResolver resolver;
    QString companyName; // "单位名称"
};

// Opens the designer "报表设置" modally on a new template (printId empty) or on the stored template
// printId. True when the group's registered templates changed while it was open (a template saved to its
// place, added by 另存为, renamed or deleted in the template list), so the caller reloads its list.
bool DesignReport(const ReportDesignerSettings& settings, QWidget* parent = nullptr);

// "报表设置": the template on a page with the table commands, the cell dialogs, the format bar, the field
// lists, preview, and opening and saving in the registered places or in files. Every edit can be undone.
class TCreportForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCreportForm(const ReportDesignerSettings& settings, QWidget* parent = nullptr);
    ~TCreportForm() override;

    ReportDesignDocument& document() const { return *m_doc; }
    ReportDesignView* view() const { return m_view; }
    QAction* action(const QString& objectName) const;

    // State of the Part: the template came from or went to a registered place; the file it came from or
    // went to; the identifier and title of the registered template.
    bool isStored() const { return m_stored; }
    bool isChanged() const;
    QString currentFile() const { return m_currentFile; }
    QString printId() const { return m_printId; }
    QString title() const { return m_title; }
    bool savedSomething() const { return m_savedSomething; }
    int zoom() const { return m_zoom; }

    // Loads the registered template of printId (the chooser's 修改报表); false after a message.
    bool openStored(const QString& printId, const QString& title);
    // Test hook: the file the next open or save dialog of the designer returns (empty: cancelled).
    static void setNextFileName(const QString& path);

public slots:
    // 文件
    void openTemplate();
    void closeTemplate();
    bool saveTemplate();
    bool saveTemplateAs();
    void pageSetup();
    // 表格
    void newTable();
    void insertLine();
    void addLine();
    void deleteLines();
    void insertCell();
    void addCell();
    void deleteCells();
    void mergeCells();
    void splitCellPieces();
    void splitMergedCell();
    void borders();
    void diagonals();
    void chooseFont();
    void colors();
    void loadPicture();
    void clearPicture();
    // Tool bar
    void previewReport();
    void printReport();
    void zoomFit();
    void zoomIn();
    void zoomOut();
    void undo();
    void redo();
    // Field panel
    void addMasterField();
    void addDetailField();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void buildActions();
    void buildFormatBar(QWidget* bar);
    QWidget* buildFieldPanel();
    void updateCaption();
    void updateFormatBar();
    void placeView();
    void applyBarFont();
    void applyAlignment();
    void applyDisplayFormat(const QString& format);
    void applyFunction(const QString& item);
    void putField(QListWidget* list, QChar open, QChar close);
    bool needSelection(const QString& message);
    bool needFocusCell();
    QFont barFont() const;
    bool storeStream(const QByteArray& stream);
    bool runTemplate(bool print);
    QString askFileName(bool save);
    void setZoom(int percent);
    bool edit(const QString& text, const std::function<bool()>& fn);
    // "保存报表按“是”…": QMessageBox::Yes, No or Cancel.
    int askSaveQuestion();

    ReportDesignerSettings m_settings;
    ReportDesignDocument* m_doc;
    ReportDesignView* m_view;
    QScrollArea* m_scroll;
    QWidget* m_canvas;
    QLabel* m_status;
    QFontComboBox* m_fontName;
    QComboBox* m_fontSize;
    QToolButton* m_bold;
    QToolButton* m_italic;
    QToolButton* m_underline;
    QToolButton* m_align[3];
    QToolButton* m_valign[3];
    QComboBox* m_format;
    QComboBox* m_function;
    QListWidget* m_masterFields;
    QListWidget* m_detailFields;
    QMenu* m_popup;
    bool m_stored = false;
    bool m_savedSomething = false;
    bool m_updatingBar = false;
    QString m_currentFile;
    QString m_printId;
    QString m_title;
    // The registry row an earlier 另存为 of this window made (renamed by the next one).
    QString m_savedAsId;
    int m_zoom = 100;
};
