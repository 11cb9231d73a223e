/*
 * Exercises TSelectPrintTableForm, the chooser listing the report templates registered for a
 * screen's group, against a test database. Templates are registered in SYS_PRINT_NAME_TABLE with
 * their streams kept in a folder or a table, the chooser is given a request over an in-memory row
 * source, and its buttons are clicked. The modal windows those clicks open (the preview, the
 * designer and item choosers) are handled by actions armed beforehand with answer(), because a
 * click returns only once its modal has closed. Results are read back from the message sink, the
 * database, the chooser's visible titles and PDF text from pdftotext. init gives every test a
 * fresh environment, a fixed clock and a user context, and cleanup removes them.
 */
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/FieldConfig.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/DeliveredTemplates.h"
#include "core/report/ReportControl.h"
#include "core/report/ReportRowSource.h"
#include "core/report/TemplateStore.h"
#include "core/sheet/SheetReader.h"
#include "gui/archive/ArchiveForm.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/report/CreportForm.h"
#include "gui/report/PreviewForm.h"
#include "gui/report/ReportPageView.h"
#include "gui/report/ReportPrinting.h"
#include "gui/report/SelectPrintTableForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using Modal = std::function<void(QWidget*)>;

namespace {

// The next modal windows, one after the other, each handled by its action.
void answer(QList<Modal> actions)
{
    // An empty list arms nothing, which ends the chain.
    if (actions.isEmpty())
        return;
    // takeFirst works on the by-value copy and leaves the rest for the following modals.
    const Modal first = actions.takeFirst();
    // The rest are armed before the first action runs, because that action may itself click a
    // button that opens the next modal window. Arming them afterwards would miss that window.
    ComponentTest::onNextModal([first, actions](QWidget* w) {
        answer(actions);
        first(w);
    });
}

// A one-line list template whose title line names it, so a page tells which template printed it.
QByteArray listTemplate(const QString& title)
{
    // Same shape as the list template with a page-number footer, plus the variable 单位名称 beside the
    // title; the pages show it as the company name set in init.
    TReportControl c;
    c.newTable(2, 3);
    c.line(0)->cell(0)->setText(title);
    c.line(0)->cell(1)->setText(QStringLiteral("<单位名称>"));
    c.line(1)->cell(0)->setText(QStringLiteral("#M.NAME"));
    c.line(1)->cell(1)->setText(QStringLiteral("<序号>"));
    c.line(2)->cell(0)->setText(QStringLiteral("<PageNum/>"));
    c.layout();
    return c.saveToBytes();
}

// Registers a template: one row in SYS_PRINT_NAME_TABLE with the group as PRINT_INDEX, the id as
// PRINT_ID, the title and the type, each quoted with Sql::quote. The stream is written to the
// place only when it is non-empty, so an empty stream leaves a registration with nothing stored,
// which several tests rely on. A failed write fails the test through QVERIFY2, which returns from
// this helper only.
void registerTemplate(const QString& group, const QString& id, const QString& title, const QString& type,
                      const QByteArray& stream, const TemplatePlace& place)
{
    TestEnv::exec(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_ID, PRINT_NAME, PRINT_TYPE) "
                                 "VALUES (%1, %2, %3, %4)")
                      .arg(Sql::quote(group), Sql::quote(id), Sql::quote(title), Sql::quote(type)));
    if (!stream.isEmpty()) {
        QString error;
        QVERIFY2(TemplateStore::writeStream(place, id, stream, &error), qPrintable(error));
    }
}

// Returns a PDF's text as pdftotext prints it, normalized the way the page-number checks need. An
// empty result means the tool is missing, and callers then skip.
QString pdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {path, QStringLiteral("-")});
    p.waitForFinished(20000);
    // pdftotext gives some ideographs as their radicals (⽇ for 日); NFKC folds them back.
    return QString::fromUtf8(p.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .replace(QChar(0x2EDA), QChar(0x9875))
        .remove(QLatin1Char(' '));
}

} // namespace

// The report chooser as the printing screens use it: the templates of a group chosen by identifier,
// preview, print and PDF, the spreadsheet export, the full-page setting, deleting a registration, and the
// archive browser's 打印 from end to end.
class TestSelectPrintTableForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Recreated in init, so each test sees only its own messages and queued answers.
    std::unique_ptr<RecordingSink> m_sink;
    // Held by the fixture, so the data set outlives every chooser a test builds; fill replaces it.
    std::unique_ptr<MemoryRowSource> m_rows;

    // A folder place: the database directory with no table name. deleteRegistration builds the
    // table form instead.
    TemplatePlace folder() const { return {m_env->databaseDir(), {}}; }

    // A chooser on group "TestForm" over a list of n names.
    void fill(TSelectPrintTableForm& chooser, int n = 30)
    {
        // Replacing m_rows frees any source an earlier fill made.
        m_rows = std::make_unique<MemoryRowSource>(
            QList<MemoryRowSource::Field>{{QStringLiteral("NAME"), ReportRowSource::FieldKind::Text}},
            QList<QVariantList>{});
        for (int i = 0; i < n; ++i)
            m_rows->appendRow({QStringLiteral("项目%1").arg(i + 1)});
        // The request points the data set, the component TestForm.Query and the master binding of
        // M at the same rows, and names NAME as the one print field.
        TReportRequest& r = chooser.request();
        r.printIndex = QStringLiteral("TestForm");
        r.singleFields = {{QStringLiteral("NAME"), QStringLiteral("名称"), QStringLiteral("M"), true, true}};
        r.place = folder();
        r.dataSet = m_rows.get();
        r.components.insert(QStringLiteral("TestForm.Query"), m_rows.get());
        r.masterBinding = QStringLiteral("M,TestForm.Query");
    }
    // A failing QVERIFY here returns from open only, not from the calling test.
    static void open(TSelectPrintTableForm& chooser)
    {
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    }
    static QStringList titles(const TSelectPrintTableForm& chooser)
    {
        // Walks button ids from 0 until one is missing and keeps only the visible buttons; the
        // chooser hides the buttons it has no template for.
        QStringList out;
        for (int i = 0; chooser.RadioGroup()->button(i); ++i)
            if (chooser.RadioGroup()->button(i)->isVisible())
                out << chooser.RadioGroup()->button(i)->text();
        return out;
    }
    // Previews the chosen template and writes its pages to pdf from the preview's 导出PDF; the status bar's
    // text comes back.
    static QString previewToPdf(TSelectPrintTableForm& chooser, const QString& pdf, const QString& shot = {})
    {
        // The click on Button_Preview returns only after the armed action has rejected the
        // preview, so status is set by the time it is returned.
        QString status;
        TPreviewForm::setNextPdfPath(pdf);
        answer({[&status, shot](QWidget* w) {
            auto* preview = qobject_cast<TPreviewForm*>(w);
            QVERIFY2(preview, qPrintable(w->metaObject()->className()));
            if (!shot.isEmpty())
                ComponentTest::shoot(preview, shot);
            preview->findChild<QAbstractButton*>(QStringLiteral("button_pdf"))->click();
            // The export counts every page; the total then replaces the "…" shown while they were counted.
            auto* bar = preview->findChild<QLabel*>(QStringLiteral("statusBar"));
            // Waits up to 20 seconds for the count to finish.
            QTRY_VERIFY_WITH_TIMEOUT(!bar->text().contains(QStringLiteral("…")), 20000);
            status = bar->text();
            preview->reject();
        }});
        chooser.button(QStringLiteral("Button_Preview"))->click();
        return status;
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // A fixed clock makes anything stamped with the time repeatable.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        // Logs in as an administrator with a company name, which the printed pages show.
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("001");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = true;
        ctx.LoginDate = QStringLiteral("2009-03-25");
        ctx.CompanyName = QStringLiteral("东方市档案馆");
        ctx.DatabaseDir = m_env->databaseDir();
        // An empty hook leaves the print dialog unhooked, so no test inherits another test's hook.
        ReportPrinting::setPrintDialogHook({});
    }
    void cleanup()
    {
        ReportPrinting::setPrintDialogHook({});
        // Removed in reverse of init: the sink and the rows go before the environment.
        m_sink.reset();
        m_rows.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // Up to eight titles in PRINT_TYPE order; two of one title are two templates, each printing its own.
    void templatesOfAGroup()
    {
        // Registers BX0000000001 to BX0000000009, with ids zero-padded to ten digits. Templates 2
        // and 3 share a title, and template 1 has type MD. The template of another group checks
        // that only TestForm's templates are listed.
        for (int i = 1; i <= 9; ++i)
            registerTemplate(QStringLiteral("TestForm"), QStringLiteral("BX%1").arg(i, 10, 10, QLatin1Char('0')),
                             i == 2 || i == 3 ? QStringLiteral("同名报表") : QStringLiteral("报表%1").arg(i),
                             i == 1 ? QStringLiteral("MD") : QStringLiteral("M"),
                             listTemplate(QStringLiteral("模板%1").arg(i)), folder());
        registerTemplate(QStringLiteral("OtherForm"), QStringLiteral("BX9999999999"), QStringLiteral("别的报表"),
                         QStringLiteral("M"), listTemplate(QStringLiteral("别的")), folder());
        TSelectPrintTableForm chooser;
        fill(chooser);
        open(chooser);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("打印报表选择窗口"));
        QCOMPARE(chooser.size(), QSize(393, 270));
        ComponentTest::shoot(&chooser, QStringLiteral("selectprinttableform"));
        // "M" sorts before "MD": the master-detail template comes last and the ninth is not shown.
        QCOMPARE(titles(chooser),
                 (QStringList{"同名报表", "同名报表", "报表4", "报表5", "报表6", "报表7", "报表8", "报表9"}));
        // The first listed template is the one chosen at the start.
        QCOMPARE(chooser.chosenId(), QStringLiteral("BX0000000002"));
        // Without a caller's export the button makes room.
        QVERIFY(!chooser.button(QStringLiteral("Button_Excel"))->isVisible());

        QTemporaryDir dir;
        // choose picks by id, so of the two same-named templates it is the third that is
        // previewed, as the PDF text shows.
        QVERIFY(chooser.choose(QStringLiteral("BX0000000003")));
        const QString status = previewToPdf(chooser, dir.filePath(QStringLiteral("3.pdf")));
        QVERIFY2(status.startsWith(QStringLiteral("第1／")), qPrintable(status));
        const QString text = pdfText(dir.filePath(QStringLiteral("3.pdf")));
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY2(text.contains(QStringLiteral("模板3")) && !text.contains(QStringLiteral("模板2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("东方市档案馆")));
        // The last of the 30 rows reached the PDF.
        QVERIFY(text.contains(QStringLiteral("项目30")));
        // No message was raised along the way.
        QCOMPARE(m_sink->texts(), QStringList());
    }

    // Each refusal says why and changes nothing.
    void refusals_data()
    {
        // setup names how the group is prepared before the click, command names the button
        // clicked, and message is the last message expected.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("preview, empty") << "none"
                                        << "Button_Preview"
                                        << "没有报表模版记录,不能预览报表";
        QTest::newRow("print, empty") << "none"
                                      << "Button_Print"
                                      << "没有报表模版记录,不能打印报表";
        QTest::newRow("delete, empty") << "none"
                                       << "Button_Delete"
                                       << "没有报表模版记录,不能删除报表模版";
        QTest::newRow("preview, nothing chosen") << "unchosen"
                                                 << "Button_Preview"
                                                 << "请选择要预览的报表模版";
        QTest::newRow("delete, nothing chosen") << "unchosen"
                                                << "Button_Delete"
                                                << "请选择要删除的报表模版";
        // The %1 is filled by the test with the template's path in the database folder, in native
        // separators.
        QTest::newRow("preview, file gone") << "nofile"
                                            << "Button_Preview"
                                            << "报表模版文件:%1\r\n没有找到报表模版文件";
        QTest::newRow("preview, registration gone") << "unregistered"
                                                    << "Button_Preview"
                                                    << "没有找到报表模版,不能预览报表";
        QTest::newRow("print, registration gone") << "unregistered"
                                                  << "Button_Print"
                                                  << "没有找到报表模版,不能打印报表";
        QTest::newRow("preview, unknown kind") << "kind"
                                               << "Button_Preview"
                                               << "没有打印字段列表";
        QTest::newRow("print, no printer") << "noprinter"
                                           << "Button_Print"
                                           << "未安装打印机";
        QTest::newRow("id that climbs out") << "climb"
                                            << "Button_Preview"
                                            << "报表模板记录编号不正确: ../secret";
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, command);
        QFETCH(QString, message);
        QString id = QStringLiteral("BX0000000001");
        if (setup == QLatin1String("climb")) {
            // A registration that names a file outside the folder is refused, not followed.
            id = QStringLiteral("../secret");
            // The file sits one level above the database folder and holds a real template, so the
            // refusal cannot come from a missing file.
            QFile secret(QDir(m_env->databaseDir()).filePath(QStringLiteral("../secret")));
            QVERIFY(secret.open(QIODevice::WriteOnly));
            secret.write(listTemplate(QStringLiteral("外面的文件")));
            secret.close();
        }
        // Every setup except none registers one template. The nofile and climb setups register
        // without a stream, and kind registers type X.
        if (setup != QLatin1String("none"))
            registerTemplate(QStringLiteral("TestForm"), id, QStringLiteral("报表"),
                             setup == QLatin1String("kind") ? QStringLiteral("X") : QStringLiteral("M"),
                             setup == QLatin1String("nofile") || setup == QLatin1String("climb")
                                 ? QByteArray()
                                 : listTemplate(QStringLiteral("模板")),
                             folder());
        // The hook answers no, so a print that gets as far as the dialog prints nothing. The
        // noprinter row only runs where no printer is installed.
        if (setup != QLatin1String("noprinter"))
            ReportPrinting::setPrintDialogHook([](QPrinter&, int) { return false; });
        else if (ReportPrinting::hasPrinter())
            QSKIP("this machine has a printer");
        TSelectPrintTableForm chooser;
        fill(chooser);
        open(chooser);
        // Index -1 leaves no template chosen.
        if (setup == QLatin1String("unchosen"))
            chooser.RadioGroup()->setItemIndex(-1);
        // Deleted after the chooser has loaded its list, so the title is still shown while its
        // registration is gone.
        if (setup == QLatin1String("unregistered"))
            TestEnv::exec(QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE"));
        // The row count taken before the click is compared after it, so a refusal is shown to
        // delete nothing.
        const QString before = TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"));
        chooser.button(command)->click();
        // message.arg fills the %1 of the file-gone message and leaves the other messages as they
        // are.
        QCOMPARE(m_sink->last(), message.arg(QDir::toNativeSeparators(QDir(m_env->databaseDir()).filePath(id))));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), before);
        // No modal window other than the chooser is left open.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &chooser);
    }

    // A screen without a report group still exports.
    void withoutGroup()
    {
        TSelectPrintTableForm chooser;
        fill(chooser);
        // The group is cleared after fill and before the chooser is shown; the message comes when
        // the chooser opens.
        chooser.request().printIndex.clear();
        open(chooser);
        QCOMPARE(m_sink->texts(), QStringList{"没有GPRINT_INDEX"});
        QVERIFY(titles(chooser).isEmpty());
    }

    // A registration goes; its stream goes with it unless another registration still names it.
    void deleteRegistration_data()
    {
        // inTable keeps streams in SYS_PRINT_ARCHIVE_MASTER_TABLE instead of the folder. shared
        // adds a second registration of the same id under OtherForm. fileThere stores a stream for
        // the id. yes is the answer given to the confirmation.
        QTest::addColumn<bool>("inTable");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("yes");
        QTest::newRow("folder") << false << false << true << true;
        QTest::newRow("folder, shared") << false << true << true << true;
        QTest::newRow("folder, file already gone") << false << false << false << true;
        QTest::newRow("folder, answered no") << false << false << true << false;
        QTest::newRow("table") << true << false << true << true;
        QTest::newRow("table, shared") << true << true << true << true;
    }
    void deleteRegistration()
    {
        QFETCH(bool, inTable);
        QFETCH(bool, shared);
        QFETCH(bool, fileThere);
        QFETCH(bool, yes);
        const TemplatePlace place =
            inTable ? TemplatePlace{{}, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE")} : folder();
        const QString id = QStringLiteral("BX0903250930");
        // A second template of the group, BX0000000001, which has to survive the delete.
        registerTemplate(QStringLiteral("TestForm"), QStringLiteral("BX0000000001"), QStringLiteral("留下的"),
                         QStringLiteral("M"), listTemplate(QStringLiteral("留下")), place);
        registerTemplate(QStringLiteral("TestForm"), id, QStringLiteral("要删的"), QStringLiteral("M"),
                         fileThere ? listTemplate(QStringLiteral("删")) : QByteArray(), place);
        if (shared)
            registerTemplate(QStringLiteral("OtherForm"), id, QStringLiteral("要删的"), QStringLiteral("M"), {}, place);
        // Tells whether the id's stream is still stored: as one row in the table, or as the file
        // in the database folder.
        auto streamThere = [&] {
            return inTable ? TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE "
                                                           "WHERE PRINT_ID = %1")
                                                .arg(Sql::quote(id)))
                                     .toInt() == 1
                           : QFile::exists(QDir(m_env->databaseDir()).filePath(id));
        };
        TSelectPrintTableForm chooser;
        fill(chooser);
        chooser.request().place = place;
        open(chooser);
        QVERIFY(chooser.choose(id));
        // Queued before the click, this answer replies to the confirmation that the sink records.
        m_sink->queueAnswer(yes);
        chooser.button(QStringLiteral("Button_Delete"))->click();
        QCOMPARE(m_sink->texts(), QStringList{"请确认是否删除"});
        QCOMPARE(titles(chooser), yes ? QStringList{"留下的"} : (QStringList{"留下的", "要删的"}));
        // Registrations of the id that are left: 0 after yes or 1 after no, plus 1 for the shared
        // one. For example, the row "folder, shared" gives 0 + 1 = 1.
        QCOMPARE(
            TestEnv::value(
                QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = %1").arg(Sql::quote(id)))
                .toInt(),
            (yes ? 0 : 1) + (shared ? 1 : 0));
        // The stream survives unless it existed and its last naming registration went. For "table,
        // shared", true && (!true || true) is true, so the stream stays.
        QCOMPARE(streamThere(), fileThere && (!yes || shared));
        // The other template of the group is untouched.
        QVERIFY(chooser.choose(QStringLiteral("BX0000000001")));
    }

    // The check box is the setting 整页打印, remembered at once; with it the last page is filled with empty
    // rows down to the footer.
    void fullPage()
    {
        registerTemplate(QStringLiteral("TestForm"), QStringLiteral("BX0000000001"), QStringLiteral("报表"),
                         QStringLiteral("M"), listTemplate(QStringLiteral("模板")), folder());
        QList<int> lines;
        // Two choosers in turn, first off and then on. The first finds the box unchecked, toggles
        // it both ways to check the stored setting, previews, and then leaves the box checked, so
        // the second chooser opens checked.
        for (bool on : {false, true}) {
            TSelectPrintTableForm chooser;
            fill(chooser, 3);
            open(chooser);
            QCOMPARE(chooser.fullPageBox()->isChecked(), on);
            if (!on) {
                chooser.fullPageBox()->click();
                QCOMPARE(ReadSetting(QStringLiteral("整页打印")), QStringLiteral("是"));
                chooser.fullPageBox()->click();
                QCOMPARE(ReadSetting(QStringLiteral("整页打印")), QStringLiteral("否"));
            }
            answer({[&lines](QWidget* w) {
                auto* preview = qobject_cast<TPreviewForm*>(w);
                QVERIFY(preview);
                // Counts the lines on the page the preview shows.
                lines << preview->findChild<ReportPageView*>()->report()->lineCount();
                preview->reject();
            }});
            chooser.button(QStringLiteral("Button_Preview"))->click();
            if (!on)
                chooser.fullPageBox()->click();
        }
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], 5); // title, three rows, page number
        // Filled down to the footer, the page has far more lines than the five it had without the
        // setting.
        QVERIFY2(lines[1] > 20, qPrintable(QString::number(lines[1])));
    }

    // 新增报表 and 修改报表 open the designer "报表设置" on the group's place, new or on the chosen template;
    // afterwards the list shows what it registered. A full group takes no more.
    void toTheDesigner()
    {
        registerTemplate(QStringLiteral("TestForm"), QStringLiteral("BX0000000001"), QStringLiteral("报表"),
                         QStringLiteral("M"), listTemplate(QStringLiteral("模板")), folder());
        TSelectPrintTableForm chooser;
        fill(chooser);
        open(chooser);
        QString newId, editedId;
        answer({[&](QWidget* w) {
            auto* designer = qobject_cast<TCreportForm*>(w);
            QVERIFY2(designer, qPrintable(w->metaObject()->className()));
            QVERIFY2(designer->windowTitle().startsWith(QStringLiteral("报表设置")),
                     qPrintable(designer->windowTitle()));
            newId = designer->printId();
            ComponentTest::shoot(designer, QStringLiteral("creportform-from-chooser"));
            // A template registered while the designer is open, as its 另存为 does.
            registerTemplate(QStringLiteral("TestForm"), QStringLiteral("BX0903250930"), QStringLiteral("新报表"),
                             QStringLiteral("M"), listTemplate(QStringLiteral("新")), folder());
            static_cast<QDialog*>(designer)->reject();
        }});
        // After the designer closes, the chooser lists the new registration and chooses it.
        chooser.button(QStringLiteral("Button_Add"))->click();
        QVERIFY(newId.isEmpty());
        QCOMPARE(titles(chooser), (QStringList{"报表", "新报表"}));
        QCOMPARE(chooser.chosenId(), QStringLiteral("BX0903250930"));

        QVERIFY(chooser.choose(QStringLiteral("BX0000000001")));
        answer({[&](QWidget* w) {
            auto* designer = qobject_cast<TCreportForm*>(w);
            QVERIFY2(designer, qPrintable(w->metaObject()->className()));
            editedId = designer->printId();
            static_cast<QDialog*>(designer)->reject();
        }});
        chooser.button(QStringLiteral("Button_Edit"))->click();
        QCOMPARE(editedId, QStringLiteral("BX0000000001"));
        QCOMPARE(chooser.chosenId(), QStringLiteral("BX0000000001"));

        // BX0000000001 and BX0903250930 are already registered, so ids 2 to MaxTemplates − 1 bring
        // the group to exactly MaxTemplates. Their streams are left empty, since only the titles
        // count here.
        for (int i = 2; i < TSelectPrintTableForm::MaxTemplates; ++i)
            registerTemplate(QStringLiteral("TestForm"), QStringLiteral("BX%1").arg(i, 10, 10, QLatin1Char('0')),
                             QStringLiteral("报表%1").arg(i), QStringLiteral("M"), {}, folder());
        // reload rereads the registrations added since the chooser opened.
        chooser.reload();
        QCOMPARE(titles(chooser).size(), TSelectPrintTableForm::MaxTemplates);
        // A full group answers Add with a message.
        chooser.button(QStringLiteral("Button_Add"))->click();
        QCOMPARE(m_sink->last(), QStringLiteral("不能超过8个报表"));
    }

    // The archive browser's 打印: the delivered list previewed with its page count, written to PDF from the
    // preview, printed through the print dialog (to a PDF file here), exported to .xlsx and read back; the
    // grid's record stays where it was.
    void fromTheArchiveBrowser()
    {
        // Registers the delivered templates, which include the archive list titled 档案资料.
        QVERIFY(DeliveredTemplates::registerAll());
        // Gives user 001 rights on program 2, print included, so the browser's print button is
        // enabled.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                     "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                     "CURRENCY_RIGHT) VALUES ('001', 1, 2, '是', '是', '是', '是', '是', '否', '是')"));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, "
                                     "ARCHIVE_TYPE_NAME, ORDER_ID) VALUES ('001', 'G001', '文书档案', 1)"));
        // 95 archives, numbered A001 to A095, with archive ids made of 2009 followed by six
        // digits.
        const int n = 95;
        for (int i = 1; i <= n; ++i)
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                         "ARCHIVE_ID, ARCHIVE_NAME, CREATE_NAME, CREATE_DATE) VALUES (%1, '001', %2, "
                                         "%3, '李四', '2009-01-01')")
                              .arg(Sql::quote(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))),
                                   Sql::quote(QStringLiteral("2009%1").arg(i, 6, 10, QLatin1Char('0'))),
                                   Sql::quote(QStringLiteral("第%1号档案").arg(i))));
        TArchiveForm form;
        // Kept alive after it closes, so the test can still read its query.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // The browser opens two modals as it starts: the find form, answered with all data, and
        // then the order chooser, set to the entry containing 档案编号.
        answer({[](QWidget* w) {
                    auto* f = qobject_cast<TQnFindForm*>(w);
                    QVERIFY2(f, qPrintable(w->metaObject()->className()));
                    f->AllDataButton()->click();
                },
                [](QWidget* w) { // the order of the list: by number
                    auto* f = qobject_cast<TSelectItemForm*>(w);
                    QVERIFY2(f, qPrintable(w->metaObject()->className()));
                    for (int i = 0; f->RadioGroup()->button(i); ++i)
                        if (f->RadioGroup()->button(i)->text().contains(QStringLiteral("档案编号")))
                            f->RadioGroup()->setItemIndex(i);
                    f->okButton()->click();
                }});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.Query()->isOpen());
        // Finishes the count, so recordCount is the full 95.
        form.Query()->finishCount();
        QCOMPARE(form.Query()->recordCount(), n);
        // Row 7 is checked again at the end, to show that printing moves no record.
        form.Query()->setCurrentRow(7);
        QVERIFY(form.button_print()->isEnabled());

        QTemporaryDir dir;
        const QString previewPdf = dir.filePath(QStringLiteral("preview.pdf"));
        const QString printedPdf = dir.filePath(QStringLiteral("printed.pdf"));
        const QString xlsx = dir.filePath(QStringLiteral("档案资料.xlsx"));
        QString status;
        int printedPages = 0;
        // The print dialog is replaced by a hook that sends the print to a PDF file, records the
        // page count it was given and answers yes.
        ReportPrinting::setPrintDialogHook([&](QPrinter& printer, int pages) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printedPdf);
            printedPages = pages;
            return true;
        });
        bool ran = false;
        // Runs inside the chooser that F11 on the browser opens; ran shows that the action ran at
        // all.
        answer({[&](QWidget* w) {
            auto* chooser = qobject_cast<TSelectPrintTableForm*>(w);
            QVERIFY2(chooser, qPrintable(w->metaObject()->className()));
            ran = true;
            QCOMPARE(titles(*chooser), QStringList{"档案资料"});
            QVERIFY(chooser->button(QStringLiteral("Button_Excel"))->isVisible());
            ComponentTest::shoot(chooser, QStringLiteral("selectprinttableform-archive"));
            status = previewToPdf(*chooser, previewPdf, QStringLiteral("previewform-archive"));
            // F11 on the chooser sends the print through the hook above.
            QTest::keyClick(chooser, Qt::Key_F11);
            // The Excel path is set first, and the 操作选择 chooser that the export opens is armed to
            // take its first entry.
            TSelectPrintTableForm::setNextExcelPath(xlsx);
            answer({[](QWidget* c) {
                auto* f = qobject_cast<TSelectItemForm*>(c);
                QVERIFY2(f, qPrintable(c->metaObject()->className()));
                QCOMPARE(f->windowTitle(), QStringLiteral("操作选择"));
                f->RadioGroup()->setItemIndex(0);
                f->okButton()->click();
            }});
            chooser->button(QStringLiteral("Button_Excel"))->click();
            QTest::keyClick(chooser, Qt::Key_F12);
        }});
        QTest::keyClick(&form, Qt::Key_F11);
        QVERIFY(ran);
        QCOMPARE(form.Query()->currentRow(), 7);
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(xlsx)});

        // The page count on the status bar, once counted, is the same on paper.
        QVERIFY2(status.startsWith(QStringLiteral("第1／")), qPrintable(status));
        // Takes the total out of 第1／N页: it starts after the three characters 第, 1 and ／ and ends
        // before 页. For 第1／12页, indexOf gives 5 and mid(3, 2) gives 12.
        const int pages = status.mid(3, status.indexOf(QStringLiteral("页")) - 3).toInt();
        QVERIFY2(pages >= 3, qPrintable(status));
        // The print dialog was given the same page count that the preview showed.
        QCOMPARE(printedPages, pages);

        SheetReader reader;
        QVERIFY2(reader.open(xlsx), qPrintable(reader.errorString()));
        QVERIFY2(reader.headings().contains(QStringLiteral("档案编号")), qPrintable(reader.headings().join(',')));
        QVERIFY(reader.headings().contains(QStringLiteral("档案名称")));
        const int nameColumn = int(reader.headings().indexOf(QStringLiteral("档案名称")));
        QStringList cells;
        QStringList names;
        // readRow fills cells one row at a time, and only the name column is kept.
        while (reader.readRow(&cells))
            names << cells.value(nameColumn);
        QCOMPARE(names.size(), n + 1); // the archives and the closing entry
        QCOMPARE(names.first(), QStringLiteral("第1号档案"));
        QVERIFY(names.contains(QStringLiteral("第95号档案")));

        for (const QString& pdf : {previewPdf, printedPdf}) {
            const QString text = pdfText(pdf);
            if (text.isEmpty())
                QSKIP("pdftotext is not installed");
            // One form feed per sheet, so each PDF has as many sheets as the status bar's total.
            QCOMPARE(text.count(QLatin1Char('\f')), pages);
            QVERIFY2(text.contains(QStringLiteral("东方市档案馆")), qPrintable(text.left(400)));
            QVERIFY(text.contains(QStringLiteral("第1号档案")));
            QVERIFY(text.contains(QStringLiteral("第95号档案")));
            // The last page's footer reads N of N.
            QVERIFY2(text.contains(QStringLiteral("第%1/%1页").arg(pages)), qPrintable(text.right(300)));
        }
    }
};

QTEST_MAIN(TestSelectPrintTableForm)
#include "tst_selectprinttableform.moc"
