/*
 * Drives the archive browser (TArchiveForm) and its record editor (TEditArchivesForm) through
 * keys, buttons and dialogs, then checks the outcome in the database, the grid and the messages
 * collected by a recording sink. Every test starts from a fresh TestEnv with the clock fixed on
 * 2009-03-25, user 001 signed in, the type tree 001 (with 001001 and 001002) and 002, and three
 * archives A1 to A3, one per leaf type. Modal windows are answered ahead of time: answer() queues
 * one action per window, and the queue must be armed before the key or click that opens the first
 * of them. The static helpers seed attachments, details, lendings and stored files so that deletes
 * can be checked for what they take with them.
 */
#include "ArchiveTestSupport.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/EditArchivesForm.h"
#include "gui/archive/SelectArchiveFieldForm.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/archive/SetArchiveFieldForm.h"
#include "gui/archive/SetArchivesDatePromptForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/QnTreeView.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/Gbk.h"
#include "core/common/MessageSink.h"
#include "core/db/FieldConfig.h"
#include "core/db/Lookups.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace ArchiveTest;

// The archive browser and its record editor driven as a user drives them: opening with a search and a sort,
// type branches, adding, copying, changing and deleting with everything that hangs on an archive, the
// numbering modes, batches stopped half-way, hostile text, and the layout the configuration gives the editor.
class TestArchiveForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects the texts of the messages shown during a test, so tests can compare them, and hands
    // out the answers queued with queueAnswer to the questions asked, in the order they were
    // queued.
    std::unique_ptr<RecordingSink> m_sink;

    // Adds a type row. A three-character key hangs under the root G001 and a longer key under the
    // key minus its last three characters, so "001002" gets the parent "001". ORDER_ID is the last
    // three characters read as a number, so "001002" gets 2.
    static void type(const QString& key, const QString& name)
    {
        const QString parent = key.size() == 3 ? QStringLiteral("G001") : key.left(key.size() - 3);
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES (%1, %2, %3, %4)")
                          .arg(Sql::quote(key), Sql::quote(parent), Sql::quote(name))
                          .arg(key.right(3).toInt()));
    }
    // Inside the class this overload hides ArchiveTest::archive, so unqualified calls here take a
    // type key as well. Creator 李四 and date 2001-01-01 are fixed so rows saved by the signed-in
    // user 张三 can be told apart by CREATE_NAME, as addCopyEditDelete and hostileText do.
    static void archive(const QString& key, const QString& typeKey, const QString& number, const QString& name)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME, CREATE_NAME, CREATE_DATE) VALUES (%1, %2, %3, %4, "
                                     "'李四', '2001-01-01')")
                          .arg(Sql::quote(key), Sql::quote(typeKey), Sql::quote(number), Sql::quote(name)));
    }
    // Qualified on purpose: an unqualified call would find this one-argument member instead of
    // ArchiveTest::configure.
    static void configure(const QList<FieldConfig::Row>& rows)
    {
        ArchiveTest::configure(QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"), rows);
    }
    // Four fields at places 1, 2, 5 and 21; only DATE_FIELD1 is a date column, searched with the
    // find kind "D", and no row is offered for sorting, so the browser sorts by number without
    // asking.
    static QList<FieldConfig::Row> plainConfig()
    {
        return {row("ARCHIVE_ID", "档案编号", 1), row("ARCHIVE_NAME", "档案名称", 2),
                row("DATE_FIELD1", "档案日期", 5, "Date", "D"), row("TEXT_NOTE", "档案备注", 21)};
    }
    // A failing QVERIFY only leaves this helper; the failure is still recorded against the running
    // test.
    static void setting(const QString& name, const QString& value) { QVERIFY(WriteSetting(name, value)); }

    // Answers the find dialog that opens with the browser by listing every archive; any other
    // window fails the check and its class name is printed.
    static Modal allData()
    {
        return [](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->AllDataButton()->click();
        };
    }
    // Rejects the find dialog, which leaves the list empty and the caption reading 查找条件：不显示资料.
    static Modal cancelFind()
    {
        return [](QWidget* w) {
            QVERIFY(qobject_cast<TQnFindForm*>(w));
            static_cast<QDialog*>(w)->reject();
        };
    }
    // A condition "caption relation value" in the find dialog, then 确定.
    static Modal findBy(const QString& caption, const QString& relation, const QString& value)
    {
        // Captures by value because the action runs later, from the dialog's own event loop, after
        // findBy has returned.
        return [=](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY(f);
            // MatchContains lets a caption match the combo entry that contains it, not only an
            // entry equal to it.
            f->ComboBox1()->setCurrentIndex(f->ComboBox1()->findText(caption, Qt::MatchContains));
            // Called before the relation is looked up, so the relation list is the one for the
            // field just chosen.
            f->fieldChanged();
            f->ComboBox2()->setCurrentIndex(f->ComboBox2()->findText(relation));
            // The value arrives as an input-method commit, as Chinese text does when typed.
            ComponentTest::commitText(f->TextEdit(), value);
            // The condition is taken with DownButton first and only then confirmed with
            // SureButton.
            f->DownButton()->click();
            f->SureButton()->click();
        };
    }
    // Picks a type in the type window: the whole tree is expanded, the first node carrying key is
    // made current and the window confirmed; a missing key fails the test.
    static Modal pickType(const QString& key)
    {
        return [key](QWidget* w) {
            auto* f = qobject_cast<TSelectArchivesTypeForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->QnTreeView()->expandAll();
            const auto nodes = f->QnTreeView()->nodesWithKey(key);
            QVERIFY(!nodes.isEmpty());
            f->QnTreeView()->setCurrentItem(nodes.first());
            f->Button_ok()->click();
        };
    }
    // Rejects whatever window comes next; the cast takes it for a dialog.
    static Modal close()
    {
        return [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    }
    // Makes the node of a type current; the list then follows the branch chosen. The key is
    // printed when no node carries it.
    static void select(TArchiveForm& form, const QString& key)
    {
        form.QnTreeView()->expandAll();
        const auto nodes = form.QnTreeView()->nodesWithKey(key);
        QVERIFY2(!nodes.isEmpty(), qPrintable(key));
        form.QnTreeView()->setCurrentItem(nodes.first());
    }
    // The answers are armed before show() because the find dialog and the sort chooser open while
    // the browser is being shown. Deleting on close is turned off since the form lives on the
    // test's stack and is destroyed when the test returns. QTRY_VERIFY waits until the list query
    // is open before the picture is taken.
    static void show(TArchiveForm& form, QList<Modal> modals)
    {
        answer(modals);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.Query()->isOpen());
        ComponentTest::shoot(&form, QStringLiteral("archiveform"));
    }
    // The keys of the listed archives, in list order.
    static QStringList listed(TArchiveForm& form)
    {
        // ARCHIVE_RECORD_ID is the record key (A1, A2, ...), not the archive number shown to the
        // user.
        return ArchiveTest::listed(form.Query(), QStringLiteral("ARCHIVE_RECORD_ID"));
    }
    static QStringList headers(TArchiveForm& form) { return ArchiveTest::headers(form.DBGrid1()); }
    // The editor opened by 增加 (F5) or 编辑 (F6), handled by body, then closed.
    static void inEditor(TArchiveForm& form, int key, std::function<void(TEditArchivesForm*)> body,
                         QList<Modal> before = {})
    {
        // Keys here are Qt::Key_F5 for a new record and Qt::Key_F6 for the current one.
        ArchiveTest::inEditor<TEditArchivesForm>(&form, key, std::move(body), std::move(before));
    }
    // The stored copy of an attachment is a file named by the attachment's key in DataFile under
    // the installation folder; mkpath runs first since the folder may not be there yet.
    static void saveFile(const QString& key)
    {
        QDir().mkpath(AppContext::instance().InstallDir + QStringLiteral("/DataFile"));
        QFile f(AppContext::instance().InstallDir + QStringLiteral("/DataFile/") + key);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static bool fileThere(const QString& key)
    {
        return QFile::exists(AppContext::instance().InstallDir + QStringLiteral("/DataFile/") + key);
    }
    // An archive with a document, a picture, a detail item with its own document and picture, and a lending;
    // every attachment has its stored copy.
    static void withEverything(const QString& key)
    {
        // Keys derive from the archive key: F and P for its document and picture, D for the detail
        // item, DF and DP for the detail's document and picture, L for the lending. The detail's
        // attachments hang on the detail key, not on the archive key, so a delete has to reach
        // them through the detail.
        const QString k = Sql::quote(key);
        TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID, ARCHIVE_RECORD_ID, "
                                     "FILE_TITLE_NAME) VALUES (%1, %2, 'a.doc')")
                          .arg(Sql::quote(key + "F"), k));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID, "
                                     "ARCHIVE_RECORD_ID, PICTURE_TITLE_NAME) VALUES (%1, %2, 'a.bmp')")
                          .arg(Sql::quote(key + "P"), k));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "DETAIL_ARCHIVE_ID) VALUES (%1, %2, '1')")
                          .arg(k, Sql::quote(key + "D")));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "FILE_TITLE_NAME) VALUES (%1, %2, 'd.doc')")
                          .arg(Sql::quote(key + "DF"), Sql::quote(key + "D")));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID, "
                                     "DETAIL_RECORD_ID, PICTURE_TITLE_NAME) VALUES (%1, %2, 'd.bmp')")
                          .arg(Sql::quote(key + "DP"), Sql::quote(key + "D")));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE (ARCHIVE_RECORD_ID, LEND_ID) VALUES (%1, %2)")
                          .arg(k, Sql::quote(key + "L")));
        // Four stored files, one per attachment row; the detail and the lending have none.
        for (const char* s : {"F", "P", "DF", "DP"})
            saveFile(key + QString::fromLatin1(s));
    }
    // Counts every row withEverything leaves on an archive, across the six tables: 6 right after
    // seeding, 0 once a delete has taken them all.
    static int hanging(const QString& key)
    {
        const QString k = Sql::quote(key);
        return count("QN_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID = " + k) +
               count("QN_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID = " + k) +
               count("QN_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = " + k) +
               count("QN_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID = " + Sql::quote(key + "D")) +
               count("QN_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID = " + Sql::quote(key + "D")) +
               count("QN_ARCHIVE_LEND_TABLE", "ARCHIVE_RECORD_ID = " + k);
    }
    // 0 to 4: how many of the archive's four stored files are still on disk.
    static int filesThere(const QString& key)
    {
        int n = 0;
        for (const char* s : {"F", "P", "DF", "DP"})
            n += fileThere(key + QString::fromLatin1(s)) ? 1 : 0;
        return n;
    }

private slots:
    // Runs once for the whole program, before the first test.
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // Fixed time: creation and edit stamps read 2009-03-25, automatic numbers fall in the year
        // 2009, and the preset reminder counts days from this date.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        signIn(QStringLiteral("2009-03-25"));
        type("001", "文书档案");
        type("001001", "永久");
        type("001002", "长期");
        type("002", "会计档案");
        // A1, A2 and A3 carry numbers 2009000001 to 2009000003, one per leaf type (001001, 001002,
        // 002).
        archive("A1", "001001", "2009000001", "办公室工作计划");
        archive("A2", "001002", "2009000002", "财务预算报告");
        archive("A3", "002", "2009000003", "工程验收合同");
        // With these dates a sort by DATE_FIELD1 gives A2 (2008-06-01), A1 (2009-01-05), A3
        // (2009-02-01), the order the "all data" row of opening expects.
        TestEnv::exec(
            QStringLiteral("UPDATE QN_ARCHIVE_MASTER_TABLE SET DATE_FIELD1 = CASE ARCHIVE_RECORD_ID WHEN 'A1' "
                           "THEN '2009-01-05' WHEN 'A2' THEN '2008-06-01' ELSE '2009-02-01' END"));
    }
    void cleanup()
    {
        // Torn down in the reverse order of init: the sink before the environment, then the clock
        // released.
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // The main window's entry opens the browser; its archive and numbering entries stay locked meanwhile.
    void reachedFromMainWindow()
    {
        configure(plainConfig());
        MainForm main;
        // The main window is refreshed and shown by hand; the browser's entry has to be enabled
        // before it is triggered.
        main.setFirstShowingEnabled(false);
        main.refreshEntries();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QAction* entry = main.entry(QStringLiteral("action_Archive"));
        QVERIFY(entry->isEnabled());
        // Armed before trigger, since the find dialog opens from within it.
        answer({allData()});
        entry->trigger();
        QPointer<TArchiveForm> form = main.findChild<TArchiveForm*>();
        QVERIFY(form && form->isVisible());
        QCOMPARE(listed(*form).size(), 3);
        // While the browser is open its own entry and the numbering entry are disabled; the
        // archive type entry stays usable.
        QVERIFY(!entry->isEnabled());
        QVERIFY(!main.entry(QStringLiteral("action_Numbering"))->isEnabled());
        QVERIFY(main.entry(QStringLiteral("action_ArchiveType"))->isEnabled());
        form->close();
        // QPointer turns null once the closed form is deleted; QTRY_VERIFY waits for that before
        // the entry is checked again.
        QTRY_VERIFY(!form);
        QVERIFY(entry->isEnabled());
    }

    // The first search and the sort order, or the reminder's condition instead of a search.
    void opening_data()
    {
        // how picks the way the first search is answered, caption is the expected search label,
        // keys the listed record keys in order.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("search cancelled") << "cancel"
                                          << "查找条件：不显示资料" << QStringList();
        QTest::newRow("all data") << "all"
                                  << "查找条件：" << QStringList{"A2", "A1", "A3"};
        QTest::newRow("name like") << "like"
                                   << "查找条件： 档案名称 相似 合同" << QStringList{"A3"};
        // The preset condition, not the caption, picks the rows: ARCHIVE_ID = '2009000001' matches
        // only A1.
        QTest::newRow("preset") << "preset"
                                << "查找条件：(档案日期 - 2009年03月25日) 小于等于 10" << QStringList{"A1"};
    }
    // No configure() here, so the configuration delivered with the installation is in force, with
    // six columns offered for sorting.
    void opening()
    {
        QFETCH(QString, how);
        QFETCH(QString, caption);
        QFETCH(QStringList, keys);
        TArchiveForm form;
        QList<Modal> modals;
        if (how == QLatin1String("preset"))
            form.setPreset(QStringLiteral("ARCHIVE_ID = '2009000001'"), caption);
        else if (how == QLatin1String("cancel"))
            modals << cancelFind();
        else if (how == QLatin1String("all"))
            modals << allData();
        else
            modals << findBy(QStringLiteral("档案名称"), QStringLiteral("相似"), QStringLiteral("合同"));
        // The third sort choice sorts by DATE_FIELD1, as the check of orderClause below shows.
        modals << option(3); // the delivered configuration offers every column: by date
        show(form, modals);
        QCOMPARE(form.Qn3DLabel1()->text(), caption);
        QCOMPARE(form.orderClause(), QStringLiteral(" ORDER BY DATE_FIELD1"));
        QCOMPARE(count("SYS_ARCHIVE_FIELD_TABLE", "FIELD_ORDER_TYPE = '是'"), 6);
        QCOMPARE(listed(form), keys);
        // The caption is read from the configuration, so TEXT_FIELD2 is named though plainConfig
        // does not hold it.
        QCOMPARE(ArchiveCaptions::caption(QStringLiteral("TEXT_FIELD2")), QStringLiteral("存放位置"));
        ComponentTest::shoot(&form, QStringLiteral("archiveform-") + how);
    }

    // The root lists everything, a type its own archives and those of every type below it.
    void branches_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("keys");
        // Lists are sorted by ARCHIVE_ID, so a branch's keys come out in number order.
        QTest::newRow("root") << "G001" << QStringList{"A1", "A2", "A3"};
        QTest::newRow("first level") << "001" << QStringList{"A1", "A2"};
        QTest::newRow("second level") << "001002" << QStringList{"A2"};
        QTest::newRow("other first level") << "002" << QStringList{"A3"};
    }
    void branches()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, keys);
        configure(plainConfig()); // nothing offered for sorting: by number, no chooser
        TArchiveForm form;
        show(form, {allData()});
        QCOMPARE(form.orderClause(), QStringLiteral(" ORDER BY ARCHIVE_ID"));
        select(form, node);
        QCOMPARE(form.currentTypeKey(), node);
        QCOMPARE(listed(form), keys);
        // The sort order is kept in the statement built for the branch, not only in the first
        // list.
        QVERIFY(form.listStatement().contains(QStringLiteral(" ORDER BY ARCHIVE_ID")));
    }

    // A saved configuration change reaches the grid, the checks and the editor at once.
    void configurationReachesGridAndEditor()
    {
        configure(plainConfig());
        TArchiveForm form;
        show(form, {allData()});
        // The grid shows the type column first and the four creation and edit stamps last, around
        // the configured fields in place order.
        QCOMPARE(headers(form), (QStringList{"档案类别", "档案编号", "档案名称", "档案日期", "档案备注", "建档人员",
                                             "建档日期", "修改人员", "修改日期"}));
        // One caption changed straight in the table and one row written, TEXT_FIELD3 at place 3,
        // offered for sorting and with repeat number 1; nothing shows until
        // configurationChanged().
        TestEnv::exec(QStringLiteral("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_DISPLAY_NAME = '题名' WHERE "
                                     "FIELD_NAME = 'ARCHIVE_NAME'"));
        QVERIFY(FieldConfig::writeRow(QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"),
                                      row("TEXT_FIELD3", "责任者", 3, "String", "DT", true, 1)));
        form.configurationChanged(); // the order chosen stays
        QCOMPARE(form.orderClause(), QStringLiteral(" ORDER BY ARCHIVE_ID"));
        QCOMPARE(headers(form), (QStringList{"档案类别", "档案编号", "题名", "责任者", "档案日期", "档案备注",
                                             "建档人员", "建档日期", "修改人员", "修改日期"}));
        QCOMPARE(ArchiveCaptions::caption(QStringLiteral("ARCHIVE_NAME")), QStringLiteral("题名"));
        QStringList messages;
        for (const TCheckData& c : form.Query()->checkData())
            messages << c.message;
        // The duplicate checks follow the configuration: the number, the new field with repeat
        // number 1 (its message asks whether to save anyway), and the record key.
        QCOMPARE(messages, (QStringList{"档案编号重复", "责任者重复,是否保存", "纪录编号重复"}));
        select(form, QStringLiteral("001001"));
        inEditor(form, Qt::Key_F6, [](TEditArchivesForm* e) {
            QVERIFY(e->control(QStringLiteral("TEXT_FIELD3")));
            QCOMPARE(e->control(QStringLiteral("TEXT_FIELD3"))->accessibleName(), QStringLiteral("责任者"));
            // Position labels follow the FIELD_ORDER places: 2 holds the renamed name field and 3
            // the new field.
            QCOMPARE(e->positionLabel(2)->text(), QStringLiteral("题名"));
            QCOMPARE(e->positionLabel(3)->text(), QStringLiteral("责任者"));
        });
    }

    // 设 置 -> 设置档案字段 opens the field designer; a field placed there reaches the grid, the find dialog,
    // the sort list, the duplicate checks, the print fields and the editor as soon as the designer closes.
    void designerChangeReachesTheBrowser()
    {
        configure(plainConfig());
        TArchiveForm form;
        show(form, {allData()});
        // Button_Other opens a choice window whose first option is the field designer.
        QVERIFY(form.Button_Other()->isVisible());
        bool designed = false;
        // designed records that the designer really opened; the checks below need it to have been
        // closed by its button.
        const Modal designer = [&designed](QWidget* w) {
            auto* d = qobject_cast<TSetArchiveFieldForm*>(w);
            QVERIFY2(d, qPrintable(w->metaObject()->className()));
            d->SpeedButton(3)->click(); // the field dialog is answered by the next action
            QCOMPARE(d->SpeedButton(3)->text(), QStringLiteral("责任者"));
            ComponentTest::shoot(d, QStringLiteral("archiveform-field-designer"));
            designed = true;
            d->Button_Close()->click();
        };
        // Fills the field dialog opened by the designer's third place: caption, column, input
        // kind, sorting and duplicate check, then F3.
        const Modal field = [](QWidget* w) {
            auto* f = qobject_cast<TSelectArchiveFieldForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            ComponentTest::commitText(f->QnEdit1(), QStringLiteral("责任者"));
            f->QnComboBox1()->setCurrentIndex(f->QnComboBox1()->findText(QStringLiteral("3字符字段")));
            f->QnComboBox2()->setCurrentIndex(f->QnComboBox2()->findText(QStringLiteral("直接输入")));
            f->CheckBox1()->setChecked(true); // offered for sorting
            f->CheckBox2()->setChecked(true); // checked for duplicates
            QTest::keyClick(f, Qt::Key_F3);
        };
        // answer() arms the next window before running the current action, so the field dialog,
        // opened from inside the designer's action, is still caught.
        answer({option(1), designer, field});
        form.Button_Other()->click();
        QVERIFY(designed);
        // No message may have been shown while designing; on failure the messages are printed
        // joined by '|'.
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        QCOMPARE(headers(form), (QStringList{"档案类别", "档案编号", "档案名称", "责任者", "档案日期", "档案备注",
                                             "建档人员", "建档日期", "修改人员", "修改日期"}));
        QStringList sortable;
        for (const ArchiveFields::SortEntry& e : form.sortList())
            sortable << e.column;
        // Only the new field is offered for sorting, since plainConfig offers none.
        QCOMPARE(sortable, QStringList{"TEXT_FIELD3"});
        QStringList printed;
        for (const PrintField& p : form.printFields())
            printed << p.fieldName;
        QVERIFY2(printed.contains(QStringLiteral("TEXT_FIELD3")), qPrintable(printed.join(',')));
        QStringList messages;
        for (const TCheckData& c : form.Query()->checkData())
            messages << c.message;
        QVERIFY2(messages.contains(QStringLiteral("责任者重复,是否保存")), qPrintable(messages.join('|')));
        QCOMPARE(listed(form).size(), 3);
        // The find dialog offers the new field, and the sort chooser of the next search offers its order.
        TestEnv::exec(QStringLiteral("UPDATE QN_ARCHIVE_MASTER_TABLE SET TEXT_FIELD3 = '王五' WHERE "
                                     "ARCHIVE_RECORD_ID = 'A2'"));
        // The sort chooser of this search offers one order, the new field's, taken with option 1.
        answer({findBy(QStringLiteral("责任者"), QStringLiteral("相似"), QStringLiteral("王五")), option(1)});
        form.button_findClick();
        QCOMPARE(form.orderClause(), QStringLiteral(" ORDER BY TEXT_FIELD3"));
        QCOMPARE(listed(form), QStringList{"A2"});
        select(form, QStringLiteral("001002"));
        inEditor(form, Qt::Key_F6, [](TEditArchivesForm* e) {
            QVERIFY(e->control(QStringLiteral("TEXT_FIELD3")));
            QCOMPARE(e->positionLabel(3)->text(), QStringLiteral("责任者"));
            QCOMPARE(qobject_cast<QLineEdit*>(e->control(QStringLiteral("TEXT_FIELD3")))->text(),
                     QStringLiteral("王五"));
        });
    }

    // Add, copy, change and delete through the editor; the delete takes everything hanging on the archive,
    // rows and stored copies, and nothing of any other archive.
    void addCopyEditDelete()
    {
        configure(plainConfig());
        setting(QStringLiteral("档案编号"), QStringLiteral("是"));
        withEverything(QStringLiteral("A1"));
        withEverything(QStringLiteral("A2"));
        TArchiveForm form;
        show(form, {allData()});
        select(form, QStringLiteral("001002"));
        QString added;
        // With automatic numbers on, the new number follows the three of A1 to A3: 2009000004.
        inEditor(form, Qt::Key_F5, [&](TEditArchivesForm* e) {
            QCOMPARE(e->EditSet()->state(), TQnQuery::Insert);
            QCOMPARE(e->EditSet()->text(QStringLiteral("ARCHIVE_ID")), QStringLiteral("2009000004"));
            QCOMPARE(e->typePathLabel()->text(), QStringLiteral("文书档案 长期"));
            typeInto(e, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("新增档案"));
            QTest::keyClick(e, Qt::Key_F8);
            QCOMPARE(e->EditSet()->state(), TQnQuery::Browse);
            // The key given on saving is kept to check its shape after the editor closes.
            added = e->EditSet()->text(QStringLiteral("ARCHIVE_RECORD_ID"));
            // The copy: a new key and number at once, fresh creation stamps, everything else carried over.
            e->Button_Copy()->click();
            QCOMPARE(e->EditSet()->state(), TQnQuery::Insert);
            // The copy takes the next number, 2009000005, because 2009000004 is already stored.
            QCOMPARE(e->EditSet()->text(QStringLiteral("ARCHIVE_ID")), QStringLiteral("2009000005"));
            QCOMPARE(e->EditSet()->text(QStringLiteral("ARCHIVE_NAME")), QStringLiteral("新增档案"));
            QTest::keyClick(e, Qt::Key_F8);
            QCOMPARE(e->EditSet()->state(), TQnQuery::Browse);
        });
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        // Rows saved by 张三 only, concatenated in number order: both carry type 001002 of the
        // selected branch and the fixed date.
        QCOMPARE(stored("SELECT group_concat(ARCHIVE_ID || ARCHIVE_TYPE_ID || ARCHIVE_NAME || CREATE_NAME || "
                        "CREATE_DATE, '|') FROM (SELECT * FROM QN_ARCHIVE_MASTER_TABLE WHERE CREATE_NAME = '张三' "
                        "ORDER BY ARCHIVE_ID)"),
                 QStringLiteral("2009000004001002新增档案张三2009-03-25|2009000005001002新增档案张三2009-03-25"));
        QVERIFY(added.startsWith(QLatin1Char('A')));

        // Edit the first listed archive (A2): new name, stamps.
        select(form, QStringLiteral("001"));
        // Selecting 001 makes A1 current: this configuration lists by ARCHIVE_ID and A1 holds the
        // lowest number.
        QCOMPARE(form.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A1"));
        inEditor(form, Qt::Key_F6, [&](TEditArchivesForm* e) {
            QCOMPARE(e->EditSet()->state(), TQnQuery::Edit);
            typeInto(e, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("办公室计划(修订)"));
            QTest::keyClick(e, Qt::Key_F8);
            QCOMPARE(e->EditSet()->state(), TQnQuery::Browse);
        });
        // The edit stamps carry the signed-in user and the fixed date.
        QCOMPARE(stored("SELECT ARCHIVE_NAME || EDIT_NAME || EDIT_DATE FROM QN_ARCHIVE_MASTER_TABLE WHERE "
                        "ARCHIVE_RECORD_ID = 'A1'"),
                 QStringLiteral("办公室计划(修订)张三2009-03-25"));

        // Delete A1 with F7 and a yes.
        QCOMPARE(filesThere(QStringLiteral("A1")), 4);
        // The yes answers the delete question asked by F7.
        m_sink->queueAnswer(true);
        QTest::keyClick(&form, Qt::Key_F7);
        QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 0);
        QCOMPARE(hanging(QStringLiteral("A1")), 0);
        QCOMPARE(filesThere(QStringLiteral("A1")), 0);
        // A2, seeded the same way, keeps all six rows and four files: the delete reaches only A1.
        QCOMPARE(hanging(QStringLiteral("A2")), 6);
        QCOMPARE(filesThere(QStringLiteral("A2")), 4);
        // 4 left: A2, A3 and the two archives added above.
        QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE"), 4);
        QVERIFY(!listed(form).contains(QStringLiteral("A1")));
    }

    // The archive number under the four numbering modes: a second archive with the same number.
    void numberingModes_data()
    {
        // mode is the 分类编号 setting, into the type the new archive goes into, refused whether the
        // duplicate number 2009000001 is turned down.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("into");
        QTest::addColumn<bool>("refused");
        // A1 (2009000001) lies in 001001.
        QTest::newRow("0 same type") << 0 << "001001" << true;
        QTest::newRow("0 other first level") << 0 << "002" << true;
        QTest::newRow("1 same first level") << 1 << "001002" << true;
        QTest::newRow("1 other first level") << 1 << "002" << false;
        QTest::newRow("2 same type") << 2 << "001001" << true;
        QTest::newRow("2 sibling type") << 2 << "001002" << false;
        QTest::newRow("3 same type") << 3 << "001001" << false;
    }
    void numberingModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, into);
        QFETCH(bool, refused);
        configure(plainConfig());
        setting(QStringLiteral("分类编号"), QString::number(mode));
        TArchiveForm form;
        show(form, {allData()});
        select(form, into);
        inEditor(form, Qt::Key_F5, [&](TEditArchivesForm* e) {
            typeInto(e, QStringLiteral("ARCHIVE_ID"), QStringLiteral("2009000001"));
            typeInto(e, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("重号档案"));
            QTest::keyClick(e, Qt::Key_F8);
            // A refused save leaves the editor editing; an accepted one returns it to browsing.
            QCOMPARE(e->EditSet()->isEditing(), refused);
        });
        QCOMPARE(m_sink->texts(), refused ? QStringList{QStringLiteral("档案编号重复")} : QStringList());
        QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE", "ARCHIVE_ID = '2009000001'"), refused ? 1 : 2);
    }

    // Changing only the type of an archive checks its number again in the new scope.
    void typeChangeChecksNumber()
    {
        configure(plainConfig());
        // Mode 2 checks within one type only; A4 holds A1's number in 001002, which is allowed
        // while they sit in different types.
        setting(QStringLiteral("分类编号"), QStringLiteral("2"));
        archive(QStringLiteral("A4"), QStringLiteral("001002"), QStringLiteral("2009000001"), QStringLiteral("同号"));
        TArchiveForm form;
        show(form, {allData()});
        select(form, QStringLiteral("001001"));
        QCOMPARE(form.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A1"));
        inEditor(form, Qt::Key_F6, [&](TEditArchivesForm* e) {
            // Armed inside the editor's action because the type window opens from Button_Type,
            // within the editor.
            answer({pickType(QStringLiteral("001002"))});
            e->Button_Type()->click();
            QCOMPARE(e->typePathLabel()->text(), QStringLiteral("文书档案 长期"));
            QTest::keyClick(e, Qt::Key_F8);
            QVERIFY(e->EditSet()->isEditing());
        });
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("档案编号重复")});
        // The refused save leaves the stored type of A1 unchanged.
        QCOMPARE(stored("SELECT ARCHIVE_TYPE_ID FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"),
                 QStringLiteral("001001"));
    }

    // Automatic numbers: the highest sequence of the year within the scope, among numbers of the documented
    // shape only; a used-up sequence is refused.
    void automaticNumbers_data()
    {
        QTest::addColumn<int>("mode");
        // Each entry reads type:number, split with section(':').
        QTest::addColumn<QStringList>("others"); // type:number of archives already there
        QTest::addColumn<QString>("expected");   // empty: refused
        // Only ten digits opening with 2009 count: 2009ABCDEF holds letters, 20091234567 has
        // eleven characters and 2008000099 another year. Whole catalogue: highest 41 (in 002), so
        // 42. First level 001: A1 1, A2 2, 7, so 8. Own type 001001: only A1 counts, so 2.
        const QStringList mixed{"001002:2009000007", "002:2009000041", "001001:2009ABCDEF", "001001:20091234567",
                                "001001:2008000099"};
        QTest::newRow("whole catalogue") << 0 << mixed << "2009000042";
        QTest::newRow("first level") << 1 << mixed << "2009000008";
        QTest::newRow("own type") << 2 << mixed << "2009000002";
        // 999999 is the last sequence of the year, so no number is left to give.
        QTest::newRow("used up") << 0 << QStringList{"002:2009999999"} << QString();
    }
    void automaticNumbers()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, others);
        QFETCH(QString, expected);
        configure(plainConfig());
        setting(QStringLiteral("档案编号"), QStringLiteral("是"));
        setting(QStringLiteral("分类编号"), QString::number(mode));
        // Extra archives get keys B11, B12, ... that cannot clash with A1 to A3.
        int n = 10;
        for (const QString& o : others)
            archive(QStringLiteral("B%1").arg(++n), o.section(':', 0, 0), o.section(':', 1), QStringLiteral("其它"));
        TArchiveForm form;
        show(form, {allData()});
        select(form, QStringLiteral("001001"));
        inEditor(form, Qt::Key_F5, [&](TEditArchivesForm* e) {
            if (expected.isEmpty()) {
                // The editor opens but does not start a new record when the numbers are used up.
                QVERIFY(!e->EditSet()->isEditing());
                return;
            }
            QCOMPARE(e->EditSet()->text(QStringLiteral("ARCHIVE_ID")), expected);
        });
        if (expected.isEmpty())
            QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("本年度的档案编号已经用完,不能再自动编号")});
    }

    // 增加 on the root asks for a type first; without one nothing is added.
    void addOnRootAsksForType()
    {
        configure(plainConfig());
        TArchiveForm form;
        show(form, {allData()});
        // The root is current after show(); the type window that F5 opens is rejected, and the
        // editor that still opens must not be editing.
        inEditor(form, Qt::Key_F5, [&](TEditArchivesForm* e) { QVERIFY(!e->EditSet()->isEditing()); }, {close()});
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("必须选择一个档案类别")});
        // Nothing was added: the three seeded archives remain.
        QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE"), 3);
    }

    // Batch move and batch delete of the listed archives, stopped after the first chunk: only whole chunks are
    // done, the rest untouched.
    void batches_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("move") << 1;
        QTest::newRow("delete") << 2;
    }
    void batches()
    {
        QFETCH(int, operation);
        configure(plainConfig());
        // A4 to A7 in 001001, numbers 2009000004 to 2009000007: arg pads i to two digits with '0'.
        for (int i = 4; i <= 7; ++i)
            archive(QStringLiteral("A%1").arg(i), QStringLiteral("001001"),
                    QStringLiteral("20090000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("批量"));
        // A3 lies in 002, outside the branch 001 used below, so it gets no attachments.
        for (int i = 1; i <= 7; ++i)
            if (i != 3)
                withEverything(QStringLiteral("A%1").arg(i));
        TArchiveForm form;
        show(form, {allData()});
        select(form, QStringLiteral("001"));
        // 001 lists A1, A2 and A4 to A7: six archives.
        QCOMPARE(listed(form).size(), 6);
        // Chunks of two, so stopping at the bar's value 2 ends the batch after exactly one chunk.
        form.setBatchChunk(2);
        // The first yes answers the backup question; a delete asks once more before starting.
        m_sink->queueAnswer(true); // backed up
        if (operation == 2)
            m_sink->queueAnswer(true); // start deleting
        // F8 opens a choice window; option 1 moves, option 2 deletes, and a move asks for its
        // target type next.
        QList<Modal> modals{option(operation)};
        if (operation == 1)
            modals << pickType(QStringLiteral("002"));
        answer(modals);
        // Lives until the end of the test so the progress window shown by F8 is watched.
        StopAt stop(2);
        QTest::keyClick(&form, Qt::Key_F8);
        if (operation == 1) {
            // 002 held A3; the stopped move added two, which alone carry the edit stamps of 张三 and
            // the fixed date.
            QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE", "ARCHIVE_TYPE_ID = '002'"), 3);
            QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE", "ARCHIVE_TYPE_ID = '002' AND EDIT_NAME = '张三' AND "
                                                      "EDIT_DATE = '2009-03-25'"),
                     2);
        } else {
            // 7 archives before, one chunk of two deleted.
            QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE"), 5);
            int gone = 0, kept = 0;
            for (int i = 1; i <= 7; ++i) {
                if (i == 3)
                    continue;
                const QString k = QStringLiteral("A%1").arg(i);
                if (count("QN_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = " + Sql::quote(k)) == 0) {
                    ++gone;
                    QCOMPARE(hanging(k) + filesThere(k), 0);
                } else {
                    ++kept;
                    QCOMPARE(hanging(k), 6);
                    QCOMPARE(filesThere(k), 4);
                }
            }
            QCOMPARE(gone, 2);
            QCOMPARE(kept, 4);
        }
        // Either way two of the six left the branch, so four remain listed.
        QCOMPARE(listed(form).size(), operation == 1 ? 4 : 4);
        // A later single delete cascades again.
        m_sink->queueAnswer(true);
        // Whatever archive is current now; its seeded rows and files must go with it.
        const QString next = form.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID"));
        QTest::keyClick(&form, Qt::Key_F7);
        QCOMPARE(hanging(next) + filesThere(next), 0);
    }

    // Quotes and injections are stored and searched as plain text; over-long text never reaches the table.
    void hostileText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("injection") << "' OR '1'='1";
        QTest::newRow("comment") << "x'); DELETE FROM QN_ARCHIVE_MASTER_TABLE; --";
        // 200 copies of one CJK character, 400 bytes once encoded in GBK, wider than the text
        // columns checked below.
        QTest::newRow("over-long") << QString(200, QChar(0x6863));
    }
    void hostileText()
    {
        QFETCH(QString, text);
        QList<FieldConfig::Row> rows = plainConfig();
        // Twelve text fields at places 6 to 17, odd ones with find kind "DT", even ones "T", so
        // the hostile text goes into as many columns as possible.
        for (int i = 1; i <= 12; ++i)
            rows << FieldConfig::Row{QStringLiteral("TEXT_FIELD%1").arg(i),
                                     QStringLiteral("文本%1").arg(i),
                                     QStringLiteral("String"),
                                     i % 2 ? QStringLiteral("DT") : QStringLiteral("T"),
                                     50,
                                     10,
                                     5 + i,
                                     false,
                                     0};
        configure(rows);
        TArchiveForm form;
        show(form, {allData()});
        select(form, QStringLiteral("002"));
        inEditor(form, Qt::Key_F5, [&](TEditArchivesForm* e) {
            typeInto(e, QStringLiteral("ARCHIVE_ID"), text);
            typeInto(e, QStringLiteral("ARCHIVE_NAME"), text);
            typeInto(e, QStringLiteral("TEXT_NOTE"), text);
            for (int i = 1; i <= 12; ++i)
                typeInto(e, QStringLiteral("TEXT_FIELD%1").arg(i), text);
            QTest::keyClick(e, Qt::Key_F8);
            // The save must succeed; on failure the messages shown are printed.
            QVERIFY2(!e->EditSet()->isEditing(), qPrintable(m_sink->texts().join('|')));
        });
        // The three seeded archives plus the new one.
        QCOMPARE(count("QN_ARCHIVE_MASTER_TABLE"), 4);
        // The seeded archives were created by 李四, so 张三 marks the one just saved.
        const QString key = stored("SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE WHERE CREATE_NAME = '张三'");
        for (const QString& column : {QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME"),
                                      QStringLiteral("TEXT_FIELD1"), QStringLiteral("TEXT_FIELD12")}) {
            const QString value = stored("SELECT " + column +
                                         " FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = " + Sql::quote(key));
            // Cut to the column's width, never beyond it.
            QVERIFY2(text.startsWith(value) && !value.isEmpty(), qPrintable(column + ": " + value));
            // Widths are counted in GBK bytes, the measure Schema::textWidth is compared with
            // here.
            QVERIFY(Gbk::byteLength(value) <= Schema::textWidth(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"), column));
        }
        // Searched for, it finds exactly the archive that holds it.
        answer({findBy(QStringLiteral("档案名称"), QStringLiteral("相似"), text.left(12))});
        form.button_findClick();
        // The root lists every type, so the search result is seen wherever the new archive lies.
        select(form, QStringLiteral("G001"));
        QCOMPARE(listed(form), QStringList{key});
    }

    // The editor's places follow the configuration: a control widens over the empty places to its right, the
    // note sits below the last row in use.
    void editorLayout_data()
    {
        // fields is the number of configured fields, column the one whose span is checked, span
        // its expected width in places, noteRow the expected row of TEXT_NOTE.
        QTest::addColumn<int>("fields");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("noteRow");
        // The expected values fit four places to a row: ARCHIVE_NAME at place 2 widens over the
        // empty 3 and 4, a date alone at place 5 takes 5 to 8, and the note goes one row below the
        // last row in use (place 11 in row 2, note in row 3; place 20 in row 4, note in row 5).
        QTest::newRow("3 fields") << 3 << "ARCHIVE_NAME" << 3 << 1;
        QTest::newRow("date alone in row 1") << 4 << "DATE_FIELD1" << 4 << 2;
        QTest::newRow("12 fields") << 12 << "TEXT_FIELD3" << 1 << 3;
        QTest::newRow("21 fields") << 21 << "NUMBER_FIELD6" << 1 << 5;
    }
    void editorLayout()
    {
        QFETCH(int, fields);
        QFETCH(QString, column);
        QFETCH(int, span);
        QFETCH(int, noteRow);
        QList<FieldConfig::Row> rows{row("ARCHIVE_ID", "档案编号", 1), row("ARCHIVE_NAME", "档案名称", 2),
                                     row("TEXT_NOTE", "档案备注", 21)};
        if (fields == 4)
            rows << row("DATE_FIELD1", "档案日期", 5, "Date", "D");
        const QStringList more{"DATE_FIELD1",  "TEXT_FIELD1",   "TEXT_FIELD2",  "TEXT_FIELD3",  "NUMBER_FIELD1",
                               "DATE_FIELD2",  "TEXT_FIELD4",   "TEXT_FIELD5",  "TEXT_FIELD6",  "TEXT_FIELD7",
                               "TEXT_FIELD8",  "NUMBER_FIELD2", "TEXT_FIELD9",  "TEXT_FIELD10", "DATE_FIELD3",
                               "TEXT_FIELD11", "TEXT_FIELD12",  "NUMBER_FIELD6"};
        // For 12 fields nine more are added, for 21 all eighteen, at places 3 upward; for 12
        // TEXT_FIELD3 lands at place 6 between neighbours, so its span stays 1.
        for (int i = 0; fields >= 12 && i < fields - 3; ++i) {
            const QString name = more.at(i);
            const QString kind = name.startsWith(QLatin1String("DATE"))     ? "Date"
                                 : name.startsWith(QLatin1String("NUMBER")) ? "Float"
                                                                            : "String";
            rows << FieldConfig::Row{
                name,
                QStringLiteral("字段%1").arg(i + 3),
                kind,
                kind == QLatin1String("Date") ? QStringLiteral("D") : i % 3 == 0 ? QStringLiteral("DT") : QStringLiteral("T"),
                50,
                10,
                i + 3,
                false,
                0};
        }
        configure(rows);
        TArchiveForm form;
        show(form, {allData()});
        select(form, QStringLiteral("001001"));
        inEditor(form, Qt::Key_F6, [&](TEditArchivesForm* e) {
            QCOMPARE(e->span(column), span);
            QCOMPARE(e->row(QStringLiteral("TEXT_NOTE")), noteRow);
            // ARCHIVE_ID keeps one place in every row of the table.
            QCOMPARE(e->span(QStringLiteral("ARCHIVE_ID")), fields == 3 || fields == 4 ? 1 : 1);
            // Each configured field has a visible control whose accessible name is its caption.
            for (const FieldConfig::Row& r : std::as_const(rows)) {
                QWidget* w = e->control(r.name);
                QVERIFY2(w && w->isVisible(), qPrintable(r.name));
                QCOMPARE(w->accessibleName(), r.caption);
            }
            // Undefined places show no caption.
            for (int p = 1; p <= 21; ++p)
                if (!e->positionLabel(p)->isHidden())
                    QVERIFY(e->positionLabel(p)->text() != QStringLiteral("未定义"));
            // Lets pending layout work run so the picture shows the final arrangement.
            QApplication::processEvents();
            ComponentTest::shoot(e, QStringLiteral("editarchives-%1").arg(fields));
        });
        ComponentTest::shoot(&form, QStringLiteral("archiveform-fields-%1").arg(fields));
    }

    // The reminder column chosen among the date columns, turned off by an empty choice.
    void reminderField_data()
    {
        QTest::addColumn<int>("choice"); // index in the list, -1: no date column configured
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("field");
        QTest::newRow("date column") << 0 << "15"
                                     << "DATE_FIELD1";
        QTest::newRow("empty choice") << 1 << "15"
                                      << "否";
        QTest::newRow("no date column") << -1 << ""
                                        << "否";
    }
    void reminderField()
    {
        QFETCH(int, choice);
        QFETCH(QString, days);
        QFETCH(QString, field);
        // With choice below zero the configuration holds no date column at all.
        configure(choice < 0
                      ? QList<FieldConfig::Row>{row("ARCHIVE_ID", "档案编号", 1), row("ARCHIVE_NAME", "档案名称", 2)}
                      : plainConfig());
        TArchiveForm form;
        show(form, {allData()});
        // Option 2 of Button_Other's choice window opens the reminder dialog, which is answered
        // next: three entries, the one at choice picked and the days typed.
        if (choice >= 0)
            answer({option(2), [&](QWidget* w) {
                        auto* d = qobject_cast<TSetArchivesDatePromptForm*>(w);
                        QVERIFY(d);
                        QCOMPARE(d->ComboBox1()->count(), 3);
                        d->ComboBox1()->setCurrentIndex(choice);
                        d->Edit1()->setText(days);
                        ComponentTest::shoot(d, QStringLiteral("reminderfield"));
                        d->okButton()->click();
                    }});
        else
            answer({option(2)});
        // Called directly rather than through a click on the button.
        form.Button_OtherClick();
        // The reminder column is stored in the setting 提醒字段, and 否 when no column is chosen.
        QCOMPARE(ReadSetting(QStringLiteral("提醒字段")), field);
        if (field != QStringLiteral("否")) {
            QCOMPARE(ReadSetting(QStringLiteral("提醒名称")), QStringLiteral("档案日期"));
            // The days typed in the dialog reach the application context as a number.
            QCOMPARE(AppContext::instance().ReminderDays, 15);
        }
        if (choice < 0)
            QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("档案字段没有日期字段,不能设置提醒字段")});
    }
};

// Builds the program's main: an application object, then every private slot run in turn with init
// and cleanup around each, data-driven ones once per row.
QTEST_MAIN(TestArchiveForm)
#include "tst_archiveform.moc"
