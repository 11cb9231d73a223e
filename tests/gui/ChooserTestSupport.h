#pragma once

// What a screen hands the report chooser, read back as a user would see it: the chooser's picture, a print
// of the chosen template to a PDF (its text through pdftotext) and the spreadsheet export read back (header
// only; each tst_*.cpp is its own program).

#include "ComponentTestSupport.h"

#include "core/sheet/SheetReader.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/report/ReportPrinting.h"
#include "gui/report/SelectPrintTableForm.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace ChooserTest {

struct Outcome
{
    bool opened = false;
    QString group;      // the report group the screen gave
    QStringList titles; // the templates listed
    TReportRequest request;
    QString printed;    // the printed pages' text without blanks; empty when pdftotext is not there
    QStringList sheet;  // the exported workbook: headings, then each row, cells joined by '|'
    QString exportPath; // where the export went
};

// Arms the chooser that opens next: it is photographed (shot names the picture), the template titled
// `title` printed with F11 into a PDF, the list exported to a workbook, and the chooser closed with F12.
// The caller then does what opens the chooser and calls collect().
class Session
{
public:
    explicit Session(const QString& title, const QString& shot) : m_title(title), m_shot(shot)
    {
        m_pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
        m_xlsx = m_dir.filePath(QStringLiteral("exported.xlsx"));
        ReportPrinting::setPrintDialogHook([pdf = m_pdf](QPrinter& printer, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        ComponentTest::onNextModal([this](QWidget* w) { run(w); });
    }
    ~Session() { ReportPrinting::setPrintDialogHook(nullptr); }

    Outcome collect()
    {
        ReportPrinting::setPrintDialogHook(nullptr);
        m_out.exportPath = m_xlsx;
        // Beside the pictures, the printed pages for a person to look at.
        if (qEnvironmentVariableIsSet("VUZAZO_SHOTS"))
            QFile::copy(m_pdf,
                        qEnvironmentVariable("VUZAZO_SHOTS") + QLatin1Char('/') + m_shot + QStringLiteral(".pdf"));
        if (QFile::exists(m_pdf)) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {m_pdf, QStringLiteral("-")});
            // The PDF printer names some ideographs by their radicals (⼯ for 工): folded back.
            if (text.waitForFinished(20000) && text.exitCode() == 0)
                m_out.printed = QString::fromUtf8(text.readAllStandardOutput())
                                    .normalized(QString::NormalizationForm_KC)
                                    .remove(QLatin1Char(' '));
        }
        SheetReader reader;
        if (reader.open(m_xlsx)) {
            m_out.sheet << reader.headings().join(QLatin1Char('|'));
            QStringList cells;
            while (reader.readRow(&cells))
                m_out.sheet << cells.join(QLatin1Char('|'));
        }
        return m_out;
    }

private:
    void run(QWidget* w)
    {
        auto* chooser = qobject_cast<TSelectPrintTableForm*>(w);
        if (!chooser) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        m_out.opened = true;
        m_out.request = chooser->request();
        m_out.group = chooser->request().printIndex;
        for (const TemplateEntry& e : chooser->shown())
            m_out.titles << e.printName;
        ComponentTest::shoot(chooser, m_shot);
        for (const TemplateEntry& e : chooser->shown())
            if (e.printName == m_title) {
                chooser->choose(e.printId);
                QTest::keyClick(chooser, Qt::Key_F11);
                break;
            }
        if (chooser->button(QStringLiteral("Button_Excel"))->isVisible()) {
            TSelectPrintTableForm::setNextExcelPath(m_xlsx);
            ComponentTest::onNextModal([](QWidget* c) {
                if (auto* f = qobject_cast<TSelectItemForm*>(c)) {
                    f->RadioGroup()->setItemIndex(0); // 导出成Excel文件
                    f->okButton()->click();
                } else if (auto* d = qobject_cast<QDialog*>(c)) {
                    d->reject();
                }
            });
            chooser->button(QStringLiteral("Button_Excel"))->click();
        }
        QTest::keyClick(chooser, Qt::Key_F12);
    }

    QTemporaryDir m_dir;
    QString m_title;
    QString m_shot;
    QString m_pdf;
    QString m_xlsx;
    Outcome m_out;
};

} // namespace ChooserTest
