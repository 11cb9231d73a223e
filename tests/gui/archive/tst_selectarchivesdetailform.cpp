/*
 * Drives the archive detail window as a user would, against a seeded test database. init fixes the
 * clock, signs in, resets the detail name and creates archives A1 to A3, with items C01 (0002) and
 * C02 (0001) in A1 and C03 (0001) in A2, so one number lives in two archives. Each test opens an
 * owner query of the archives in number order, builds the form over it, grants rights and waits
 * for its query. It then clicks buttons or presses keys, after queuing through answer one handler
 * per modal dialog the action opens. Outcomes are read from the database through count and stored,
 * from the grid through listed, and from the messages of the RecordingSink, whose queued answers
 * reply to yes/no questions.
 */
#include "ArchiveTestSupport.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/AttachmentListForm.h"
#include "gui/archive/EditArchivesDetailForm.h"
#include "gui/archive/SelectArchiveFieldForm.h"
#include "gui/archive/SelectArchivesDetailForm.h"
#include "gui/archive/SetArchiveDetailFieldForm.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/SetTitleNameForm.h"
#include "gui/report/ReportPrinting.h"
#include "gui/report/SelectPrintTableForm.h"
#include "gui/shell/MainForm.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnEdit.h"

#include "core/archive/DetailFields.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/FieldConfig.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/DeliveredTemplates.h"
#include "core/sheet/SheetReader.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ArchiveTest;

// The detail items of an archive driven as a user drives them: opened from the archive browser or read-only
// for the lending query, laid out by the detail configuration, items added, copied, changed and deleted with
// their numbers unique within their archive, all items of an archive deleted at once with their documents and
// pictures, and the detail name renamed from the detail designer.
class TestSelectArchivesDetailForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects the messages shown and replies to questions from its queued answers; it is released
    // before the environment in cleanup.
    std::unique_ptr<RecordingSink> m_sink;

    // Inserts one detail row with every value quoted through Sql::quote; the caller chooses the
    // key and the number, so tests control number order.
    static void item(const QString& archiveKey, const QString& key, const QString& number, const QString& name)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (%1, %2, %3, %4)")
                          .arg(Sql::quote(archiveKey), Sql::quote(key), Sql::quote(number), Sql::quote(name)));
    }
    // The stored copy of an attachment lives under the install directory's DataFile folder, named
    // by the attachment's key.
    static QString storedPath(const QString& key)
    {
        return AppContext::instance().InstallDir + QStringLiteral("/DataFile/") + key;
    }
    // A document and a picture of an item, each with its stored copy.
    static void attachments(const QString& itemKey)
    {
        // Attachment keys derive from the item key: C01 gets file row C01F and picture row C01P,
        // and files DataFile/C01F and DataFile/C01P.
        const QString k = Sql::quote(itemKey);
        TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "FILE_TITLE_NAME) VALUES (%1, %2, 'd.doc')")
                          .arg(Sql::quote(itemKey + "F"), k));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID, "
                                     "DETAIL_RECORD_ID, PICTURE_TITLE_NAME) VALUES (%1, %2, 'd.bmp')")
                          .arg(Sql::quote(itemKey + "P"), k));
        // The folder is created first, since opening a file for writing does not create missing
        // folders.
        QDir().mkpath(AppContext::instance().InstallDir + QStringLiteral("/DataFile"));
        for (const char* s : {"F", "P"}) {
            QFile f(storedPath(itemKey + QString::fromLatin1(s)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }
    // Adds the file rows, the picture rows and the two stored files of an item. After
    // attachments(C01) this gives 1 + 1 + 1 + 1 = 4; 4 means everything is present and 0 means
    // everything is gone.
    static int attached(const QString& itemKey)
    {
        const QString k = Sql::quote(itemKey);
        return count("QN_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID = " + k) +
               count("QN_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID = " + k) +
               (QFile::exists(storedPath(itemKey + "F")) ? 1 : 0) + (QFile::exists(storedPath(itemKey + "P")) ? 1 : 0);
    }
    static void configure(const QList<FieldConfig::Row>& rows)
    {
        ArchiveTest::configure(QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), rows);
    }

    // The archives in number order, as the browser or the lending query hands them over.
    static void openOwner(TQnQuery& owner)
    {
        // Ordered by ARCHIVE_ID, the first row is A1 (2009000001), so a fresh owner starts on A1.
        owner.setSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE "
                                    "ORDER BY ARCHIVE_ID"));
        QVERIFY(owner.OpenQuery());
    }
    // Waits for the window to be exposed and its query to be open, because every test reads the
    // grid right after this.
    static void show(TSelectArchivesDetailForm& form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.Query()->isOpen());
    }
    // Reads one column of every row of the form's query in grid order; by default that is the item
    // numbers.
    static QStringList listed(TSelectArchivesDetailForm& form, const char* column = "DETAIL_ARCHIVE_ID")
    {
        return ArchiveTest::listed(form.Query(), QString::fromLatin1(column));
    }
    // The editor opened by a key of the detail window, handled by body, then closed.
    static void inEditor(QWidget* form, int key, std::function<void(TEditArchivesDetailForm*)> body)
    {
        ArchiveTest::inEditor<TEditArchivesDetailForm>(form, key, std::move(body));
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    // Every test starts from a fresh database, a fixed date and the standard detail name.
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        signIn(QStringLiteral("2009-03-25"));
        AppContext::instance().DetailName = QStringLiteral("档案明细资料");
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1)"));
        archive(QStringLiteral("A1"), QStringLiteral("2009000001"), QStringLiteral("办公室工作计划"));
        archive(QStringLiteral("A2"), QStringLiteral("2009000002"), QStringLiteral("财务预算报告"));
        archive(QStringLiteral("A3"), QStringLiteral("2009000003"), QStringLiteral("工程验收合同"));
        // C01 carries number 0002 and C02 carries 0001, so in number order C02 comes first; later
        // tests rely on C02 being the current item.
        item(QStringLiteral("A1"), QStringLiteral("C01"), QStringLiteral("0002"), QStringLiteral("会议纪要"));
        item(QStringLiteral("A1"), QStringLiteral("C02"), QStringLiteral("0001"), QStringLiteral("工作计划"));
        // A2 also holds 0001, which a typed number may repeat because numbers are checked only
        // within one archive.
        item(QStringLiteral("A2"), QStringLiteral("C03"), QStringLiteral("0001"), QStringLiteral("预算表"));
    }
    void cleanup()
    {
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
        // renameTheDetailItems changes the global detail name, so it is set back for the next
        // test.
        AppContext::instance().DetailName = QStringLiteral("档案明细资料");
    }

    // The browser's detail button opens the items of its current archive; it stays disabled meanwhile, and
    // an empty detail configuration gets its three delivered rows first.
    void reachedFromTheBrowser()
    {
        // The detail configuration is still empty here; opening the window fills in its delivered
        // rows, checked at the end.
        QCOMPARE(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 0);
        TArchiveForm browser;
        // The browser lives on the stack, so deleting itself on close would free it twice.
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        // Showing the browser opens two modals in turn, the find form and then the sort choice, so
        // both handlers are queued before show.
        answer({[](QWidget* w) { qobject_cast<TQnFindForm*>(w)->AllDataButton()->click(); },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }}); // the sort choice: by number
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QTRY_VERIFY(browser.Query()->isOpen());
        // SpeedButton(1) is the browser's detail button, captioned with the current detail name.
        QToolButton* button = browser.SpeedButton(1);
        QCOMPARE(button->text(), QStringLiteral("档案明细资料"));
        QVERIFY(button->isEnabled());
        bool seen = false;
        // The detail window opens modally from the button, so its checks run in this handler while
        // the button's click is still under way.
        answer({[&](QWidget* w) {
            auto* form = qobject_cast<TSelectArchivesDetailForm*>(w);
            QVERIFY2(form, qPrintable(w->metaObject()->className()));
            seen = true;
            QVERIFY(!button->isEnabled());
            QCOMPARE(form->windowTitle(), QStringLiteral("档案明细资料显示窗口"));
            QCOMPARE(form->size(), QSize(957, 550));
            QCOMPARE(form->Label240()->text(), QStringLiteral("档案编号: 2009000001  档案名称: 办公室工作计划"));
            // A1's items in number order: 0001 (C02) before 0002 (C01).
            QCOMPARE(listed(*form), (QStringList{"0001", "0002"}));
            QCOMPARE(headers(form->DBGrid()),
                     (QStringList{"资料编号", "资料名称", "备注", "建档人员", "建档日期", "修改人员", "修改日期"}));
            QVERIFY(form->button_Ok()->isVisible());
            QVERIFY(form->button_find()->isEnabled()); // 导入Excel goes with the right to add items
            ComponentTest::shoot(form, QStringLiteral("selectarchivesdetailform"));
            // The command row has its height inside the fixed window, every command in view.
            QVERIFY(form->Panel2()->height() >= form->button_close()->sizeHint().height());
            QVERIFY(form->button_close()->geometry().right() < form->Panel2()->width());
            // 下条 moves the browser to the next archive.
            form->button1_next()->click();
            QCOMPARE(browser.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A2"));
            // After 下条 the grid follows the browser to A2, whose only item is 预算表.
            QCOMPARE(listed(*form, "DETAIL_ARCHIVE_NAME"), QStringList{"预算表"});
            form->button_close()->click();
        }});
        // The click returns only after the handler has closed the window; the button is then
        // enabled again.
        button->click();
        QVERIFY(seen);
        QVERIFY(button->isEnabled());
        // group_concat over the ordered rows joins order, field name and caption per row: order 1
        // gives 1DETAIL_ARCHIVE_ID资料编号. The note field sits at order 21.
        QCOMPARE(stored("SELECT group_concat(FIELD_ORDER || FIELD_NAME || FIELD_DISPLAY_NAME, '|') FROM (SELECT * "
                        "FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE ORDER BY FIELD_ORDER)"),
                 QStringLiteral("1DETAIL_ARCHIVE_ID资料编号|2DETAIL_ARCHIVE_NAME资料名称|21DETAIL_TEXT_NOTE备注"));
    }

    // A place set in the detail designer (设置) reaches the detail grid and the detail editor at once.
    void configurationReachesGridAndEditor()
    {
        // The designer needs the default rows in place to show its places.
        QVERIFY(DetailFields::ensureDefaults());
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        // The designer handler queues the field dialog's handler before clicking SpeedButton(5),
        // which opens that dialog modally.
        answer({[](QWidget* w) {
            auto* designer = qobject_cast<TSetArchiveDetailFieldForm*>(w);
            QVERIFY2(designer, qPrintable(w->metaObject()->className()));
            QCOMPARE(designer->SpeedButton(2)->text(), QStringLiteral("资料名称"));
            answer({[](QWidget* d) {
                auto* dialog = qobject_cast<TSelectArchiveFieldForm*>(d);
                QVERIFY2(dialog, qPrintable(d->metaObject()->className()));
                // The new field gets the caption 形成日期 and the date type, then F3 goes to the
                // dialog.
                ComponentTest::commitText(dialog->QnEdit1(), QStringLiteral("形成日期"));
                dialog->QnComboBox1()->setCurrentIndex(dialog->QnComboBox1()->findText(QStringLiteral("1日期字段")));
                QTest::keyClick(dialog, Qt::Key_F3);
            }});
            designer->SpeedButton(5)->click();
            QApplication::processEvents(); // the preview's new controls show themselves
            ComponentTest::shoot(designer, QStringLiteral("setarchivedetailfieldform"));
            designer->Button_Close()->click();
        }});
        // button_Ok is the window's 设置; its click returns once the designer has been closed.
        form.button_Ok()->click();
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        // Order, type and find type are joined into one string: 5, Date and D give 5DateD.
        QCOMPARE(stored("SELECT FIELD_ORDER || FIELD_TYPE || FIELD_FIND_TYPE FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE "
                        "WHERE FIELD_NAME = 'DETAIL_DATE_FIELD1'"),
                 QStringLiteral("5DateD"));
        // Detail fields are stored only in the detail configuration table, never in the archive
        // field table.
        QCOMPARE(count("SYS_ARCHIVE_FIELD_TABLE", "FIELD_NAME LIKE 'DETAIL%' OR FIELD_DISPLAY_NAME = '形成日期'"), 0);
        // Place 5 puts the new column after the name (place 2) and before the note (place 21).
        QCOMPARE(headers(form.DBGrid()), (QStringList{"资料编号", "资料名称", "形成日期", "备注", "建档人员",
                                                      "建档日期", "修改人员", "修改日期"}));
        QCOMPARE(DetailCaptions::caption(QStringLiteral("DETAIL_DATE_FIELD1")), QStringLiteral("形成日期"));
        // F6 opens the editor on the current item.
        inEditor(&form, Qt::Key_F6, [](TEditArchivesDetailForm* e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("档案明细资料录入编辑窗口"));
            QVERIFY(qobject_cast<TQnDBComboEdit*>(e->control(QStringLiteral("DETAIL_DATE_FIELD1"))));
            QCOMPARE(e->positionLabel(5)->text(), QStringLiteral("形成日期"));
            // Place 5 is alone in its row and spans all of it; the number stays in its place beside the name.
            QCOMPARE(e->span(QStringLiteral("DETAIL_DATE_FIELD1")), 4);
            QCOMPARE(e->span(QStringLiteral("DETAIL_ARCHIVE_ID")), 1);
            QCOMPARE(e->row(QStringLiteral("DETAIL_TEXT_NOTE")), 2);
            QCOMPARE(e->Button_Copy()->text(), QStringLiteral("档案明细资料复制"));
            ComponentTest::shoot(e, QStringLiteral("editarchivesdetailform"));
        });
    }

    // Numbers are unique within their archive: typed, automatic, copied and edited.
    void numbersUniquePerArchive_data()
    {
        // automatic chooses the numbering setting; archive is the owner row the window opens on;
        // typed is the number typed, empty for none.
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // the number saved, or empty when refused
        // A1 already holds 0001, so the save is refused.
        QTest::newRow("typed clash in the archive") << false << "A1"
                                                    << "0001"
                                                    << "";
        // A2 holds only 0001, so 0002 is free there.
        QTest::newRow("typed number free in another archive") << false << "A2"
                                                              << "0002"
                                                              << "0002";
        // A1's highest number is 0002, so the next automatic number is 0003.
        QTest::newRow("automatic after the archive's highest") << true << "A1"
                                                               << ""
                                                               << "0003";
        // A3 has no items, so its numbering starts at 0001 and ignores the other archives.
        QTest::newRow("automatic counted per archive") << true << "A3"
                                                       << ""
                                                       << "0001";
    }
    void numbersUniquePerArchive()
    {
        QFETCH(bool, automatic);
        QFETCH(QString, archive);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The numbering setting is stored as 是 for automatic and 否 for typed numbers.
        QVERIFY(WriteSetting(QStringLiteral("档案明细编号"), automatic ? QStringLiteral("是") : QStringLiteral("否")));
        TQnQuery owner;
        openOwner(owner);
        // The owner is moved before the form is built, so the form opens on that archive's items.
        owner.setCurrentRow(owner.locate(QStringLiteral("ARCHIVE_RECORD_ID"), archive));
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        const int before = count("QN_ARCHIVE_DETAIL_TABLE");
        // F5 opens the editor on a new row in insert state.
        inEditor(&form, Qt::Key_F5, [&](TEditArchivesDetailForm* e) {
            QCOMPARE(e->EditSet()->state(), TQnQuery::Insert);
            // With automatic numbering nothing is typed, and the number is left to the window.
            if (!typed.isEmpty())
                typeInto(e, QStringLiteral("DETAIL_ARCHIVE_ID"), typed);
            typeInto(e, QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("新的明细"));
            // F8 saves; a refused save leaves the editor still editing, which is what the check
            // below tells apart.
            QTest::keyClick(e, Qt::Key_F8);
            QCOMPARE(e->EditSet()->isEditing(), expected.isEmpty());
        });
        if (expected.isEmpty()) {
            QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("资料编号重复")});
            QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE"), before);
            return;
        }
        QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        // One string of archive, number, creator and date: the first automatic row gives A1 + 0003
        // + 张三 + 2009-03-25, the last part from the fixed clock.
        QCOMPARE(stored("SELECT ARCHIVE_RECORD_ID || DETAIL_ARCHIVE_ID || CREATE_NAME || CREATE_DATE FROM "
                        "QN_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME = '新的明细'"),
                 archive + expected + QStringLiteral("张三2009-03-25"));
        // The new key starts with C like the seeded item keys.
        QVERIFY(stored("SELECT DETAIL_RECORD_ID FROM QN_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME = '新的明细'")
                    .startsWith(QLatin1Char('C')));
        QVERIFY(listed(form, "DETAIL_ARCHIVE_NAME").contains(QStringLiteral("新的明细")));
    }

    // A copy takes everything but its key and (with automatic numbers) its number; with typed numbers the
    // copy keeps the number and is refused until it changes. An edit to a number in use is refused.
    void copyAndEdit()
    {
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        // The current item is C02, the first of A1 in number order.
        QCOMPARE(form.Query()->text(QStringLiteral("DETAIL_RECORD_ID")), QStringLiteral("C02"));
        inEditor(&form, Qt::Key_F6, [&](TEditArchivesDetailForm* e) {
            // F6 opened the item for editing; cancelling returns to browsing, so the copy starts
            // from a saved row.
            e->EditSet()->CancelRecord();
            e->Button_Copy()->click();
            QCOMPARE(e->EditSet()->state(), TQnQuery::Insert);
            QCOMPARE(e->EditSet()->text(QStringLiteral("DETAIL_ARCHIVE_ID")), QStringLiteral("0001"));
            QCOMPARE(e->EditSet()->text(QStringLiteral("DETAIL_ARCHIVE_NAME")), QStringLiteral("工作计划"));
            // The copy still carries 0001, which A1 already holds, so this save is refused.
            QTest::keyClick(e, Qt::Key_F8);
            QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("资料编号重复")});
            // 0003 is free in A1, so this save goes through and the editor returns to browsing.
            typeInto(e, QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("0003"));
            QTest::keyClick(e, Qt::Key_F8);
            QCOMPARE(e->EditSet()->state(), TQnQuery::Browse);
            // Now change it to a number the archive already has.
            QTest::keyClick(e, Qt::Key_F6);
            typeInto(e, QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("0002"));
            QTest::keyClick(e, Qt::Key_F8);
            // Changing the copy to C01's number 0002 is refused, and the editor stays in edit
            // state.
            QVERIFY(e->EditSet()->isEditing());
        });
        // Both refusals were recorded: one for the copy and one for the edit.
        QCOMPARE(m_sink->texts(), (QStringList{QStringLiteral("资料编号重复"), QStringLiteral("资料编号重复")}));
        // A1 ends with its two original items and the copy, which kept C02's name and got number
        // 0003.
        QCOMPARE(stored("SELECT group_concat(DETAIL_ARCHIVE_ID || DETAIL_ARCHIVE_NAME, '|') FROM (SELECT * FROM "
                        "QN_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'A1' ORDER BY DETAIL_ARCHIVE_ID)"),
                 QStringLiteral("0001工作计划|0002会议纪要|0003工作计划"));
        // Exactly one key of this form exists after the copy.
        QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID LIKE 'C09%'"), 1);
    }

    // 删除 takes the item's documents and pictures, rows and stored copies, and nothing of any other item; a
    // delete the database refuses keeps the item with all its attachments and their files.
    void deleteTakesTheAttachments_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused by the database") << true;
    }
    void deleteTakesTheAttachments()
    {
        QFETCH(bool, refused);
        // Both A1 items get attachments, so C01's staying whole shows that only the deleted item's
        // attachments go.
        attachments(QStringLiteral("C01"));
        attachments(QStringLiteral("C02"));
        // The trigger aborts every delete on the detail table, so the database refuses the item's
        // delete.
        if (refused)
            TestEnv::exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON QN_ARCHIVE_DETAIL_TABLE BEGIN SELECT "
                                         "RAISE(ABORT, 'kept'); END"));
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        QCOMPARE(form.Query()->text(QStringLiteral("DETAIL_RECORD_ID")), QStringLiteral("C02"));
        // The yes answers the delete question that F7 asks.
        m_sink->queueAnswer(true);
        QTest::keyClick(&form, Qt::Key_F7);
        QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID = 'C02'"), refused ? 1 : 0);
        // Either all four remain (two rows, two files) or none do.
        QCOMPARE(attached(QStringLiteral("C02")), refused ? 4 : 0);
        QCOMPARE(attached(QStringLiteral("C01")), 4);
        // The grid matches the table: both items remain, or only C01's 0002.
        QCOMPARE(listed(form), refused ? (QStringList{"0001", "0002"}) : (QStringList{"0002"}));
        QCOMPARE(m_sink->texts().size(), refused ? 2 : 1); // the question, and the refusal
    }

    // 批量删除 removes every item of the archive with their attachments in one go, and nothing of another
    // archive; declined or refused by the database, every item, row and file stays.
    void deleteAllItems_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("confirmed") << "yes";
        QTest::newRow("declined") << "no";
        QTest::newRow("refused by the database") << "refused";
    }
    void deleteAllItems()
    {
        QFETCH(QString, how);
        // 120 more items in A1, CB0 to CB119, numbered 1000 to 1119: the number is padded to three
        // digits, so i = 7 gives 1007. A1 then holds 122 items.
        for (int i = 0; i < 120; ++i)
            item(QStringLiteral("A1"), QStringLiteral("CB%1").arg(i), QStringLiteral("1%1").arg(i, 3, 10, QChar('0')),
                 QStringLiteral("卷内文件"));
        // CB7 belongs to A1 and must lose everything; C03 belongs to A2 and must keep everything.
        attachments(QStringLiteral("CB7"));
        attachments(QStringLiteral("C03"));
        // The trigger refuses only CB99, in the middle of the batch; the checks below expect all
        // 122 items and CB7's four attachments to remain, so a refusal part-way changes nothing.
        if (how == QLatin1String("refused"))
            TestEnv::exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON QN_ARCHIVE_DETAIL_TABLE WHEN "
                                         "OLD.DETAIL_RECORD_ID = 'CB99' BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        QCOMPARE(listed(form).size(), 122);
        // Yes for "confirmed" and "refused", no for "declined".
        m_sink->queueAnswer(how != QLatin1String("no"));
        form.Button_AllDelete()->click();
        QCOMPARE(
            m_sink->texts().first(),
            QStringLiteral("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细"));
        if (how != QLatin1String("yes")) {
            // A declined delete records only the question; a refused one records the question and
            // the error.
            QCOMPARE(m_sink->texts().size(), how == QLatin1String("no") ? 1 : 2);
            if (how == QLatin1String("refused"))
                QCOMPARE(m_sink->last(), QStringLiteral("数据删除过程发生错误"));
            QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 122);
            QCOMPARE(attached(QStringLiteral("CB7")), 4);
            QCOMPARE(listed(form).size(), 122);
            return;
        }
        QCOMPARE(m_sink->last(), QStringLiteral("数据删除完成"));
        QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 0);
        QCOMPARE(attached(QStringLiteral("CB7")), 0);
        QCOMPARE(attached(QStringLiteral("C03")), 4);
        // Only C03 of A2 is left in the whole table.
        QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE"), 1);
        QVERIFY(listed(form).isEmpty());
    }

    // 首条 … 末条 move the owner; past either end the list stays and a message says so.
    void navigation_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("message");
        // Each row clicks its buttons in turn, then names the archive the owner should be on and
        // the one message expected, empty for none.
        QTest::newRow("next") << QStringList{"next"} << "A2"
                              << "";
        // Prior on the first archive stays on A1 and reports it.
        QTest::newRow("prior on the first") << QStringList{"prior"} << "A1"
                                            << "已到第一个纪录";
        // Next after last stays on A3 and reports it.
        QTest::newRow("next past the last") << QStringList{"last", "next"} << "A3"
                                            << "已到最后一个纪录";
        QTest::newRow("last then first") << QStringList{"last", "first"} << "A1"
                                         << "";
    }
    void navigation()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, archive);
        QFETCH(QString, message);
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        for (const QString& b : buttons) {
            // The names map onto the four buttons; any other name means first.
            QPushButton* button = b == "next"    ? form.button1_next()
                                  : b == "prior" ? form.button1_prior()
                                  : b == "last"  ? form.button1_last()
                                                 : form.button1_first();
            button->click();
        }
        QCOMPARE(m_sink->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The form's archive key and the owner's current row must agree.
        QCOMPARE(form.archiveKey(), archive);
        QCOMPARE(owner.text(QStringLiteral("ARCHIVE_RECORD_ID")), archive);
        // The expected numbers are read straight from the table for that archive, in number order,
        // so the grid is compared with the database rather than with a fixed list.
        const QString expected = stored("SELECT group_concat(DETAIL_ARCHIVE_ID, '|') FROM (SELECT * FROM "
                                        "QN_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = " +
                                        Sql::quote(archive) + " ORDER BY DETAIL_ARCHIVE_ID)");
        QCOMPARE(listed(form).join('|'), expected);
        // The label above the grid shows the current archive's number.
        QVERIFY(form.Label240()->text().contains(owner.text(QStringLiteral("ARCHIVE_ID"))));
    }

    // The lending query's mode: items shown, nothing changed, 设置 hidden, only the documents right passed.
    void readOnlyForTheLendingQuery()
    {
        TQnQuery owner;
        openOwner(owner);
        bool seen = false;
        answer({[&](QWidget* w) {
            auto* form = qobject_cast<TSelectArchivesDetailForm*>(w);
            QVERIFY2(form, qPrintable(w->metaObject()->className()));
            seen = true;
            // The form opened by showReadOnly is read-only and reports the documents right.
            QVERIFY(form->isReadOnly());
            QVERIFY(form->documentsRight());
            QCOMPARE(listed(*form), (QStringList{"0001", "0002"}));
            for (QPushButton* b : {form->button_add(), form->button_edit(), form->button_delete(),
                                   form->Button_AllDelete(), form->Button_Print(), form->button_find()})
                QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
            QVERIFY(form->button_Ok()->isHidden());
            // F5 (add) and F7 (delete) do nothing here: the query stays in browse state and the
            // table still holds three items afterwards.
            QTest::keyClick(form, Qt::Key_F5);
            QTest::keyClick(form, Qt::Key_F7);
            QCOMPARE(form->Query()->state(), TQnQuery::Browse);
            // The navigation still follows the owner.
            form->button1_next()->click();
            // Next moves to A2, whose only item is 0001.
            QCOMPARE(listed(*form), QStringList{"0001"});
            static_cast<QDialog*>(w)->reject();
        }});
        // The form opens modally, so everything is checked in the handler above before this call
        // returns.
        TSelectArchivesDetailForm::showReadOnly(&owner, true, nullptr);
        QVERIFY(seen);
        QCOMPARE(count("QN_ARCHIVE_DETAIL_TABLE"), 3);
        QVERIFY(m_sink->texts().isEmpty());
    }

    // 图片资料 and 电子文档 open the pictures or documents of the current item, with the window's add right
    // (none in the lending query's mode); the button waits while its list is open.
    void documentsOfTheCurrentItem_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("documents") << false << false;
        QTest::newRow("pictures") << true << false;
        QTest::newRow("pictures, read-only") << true << true;
    }
    void documentsOfTheCurrentItem()
    {
        QFETCH(bool, pictures);
        QFETCH(bool, readOnly);
        // C02 is the item the window starts on, so its lists show one entry.
        attachments(QStringLiteral("C02")); // the first item of A1 in number order
        TQnQuery owner;
        openOwner(owner);
        bool listed = false;
        // The same steps run in both modes; only the form they act on differs.
        const auto open = [&](TSelectArchivesDetailForm* form) {
            QPushButton* button = pictures ? form->button_Picture() : form->button_File();
            QVERIFY(button->isEnabled());
            // form and button are pointers captured by value; the flags are captured by reference
            // so the handler's result is seen outside.
            answer({[&, form, button](QWidget* w) {
                auto* list = qobject_cast<AttachmentListForm*>(w);
                QVERIFY2(list, qPrintable(w->metaObject()->className()));
                QCOMPARE(list->kind(), pictures ? Attachments::Kind::DetailPicture : Attachments::Kind::DetailFile);
                QCOMPARE(list->owner(), form->Query());
                // The list's query fills after the list is shown, so the count is polled.
                QTRY_COMPARE(list->Query()->recordCount(), 1);
                QCOMPARE(list->Query()->valueAt(0, pictures ? "PICTURE_TITLE_NAME" : "FILE_TITLE_NAME").toString(),
                         pictures ? QStringLiteral("d.bmp") : QStringLiteral("d.doc"));
                // The list gets the add right only outside the read-only mode.
                QCOMPARE(list->button_add()->isEnabled(), !readOnly);
                // While the list is open, the button that opened it stays disabled.
                QVERIFY(!button->isEnabled());
                listed = true;
                list->close();
            }});
            button->click();
            // The click returns after the list is closed, and the button is enabled again.
            QVERIFY(button->isEnabled());
        };
        // In read-only mode the form itself is modal, so it is reached only through a handler.
        if (readOnly) {
            answer({[&](QWidget* w) {
                auto* form = qobject_cast<TSelectArchivesDetailForm*>(w);
                QVERIFY2(form, qPrintable(w->metaObject()->className()));
                open(form);
                form->close();
            }});
            TSelectArchivesDetailForm::showReadOnly(&owner, true, nullptr);
        } else {
            TSelectArchivesDetailForm form(&owner);
            form.setRights(true, true, true);
            show(form);
            open(&form);
        }
        QVERIFY(listed);
        QVERIFY(m_sink->texts().isEmpty());
    }

    // 打印 gives the chooser the window's reports: the delivered 档案明细资料报表 printed with the items of
    // the current archive, nothing of another archive; the items exported with the archive's number and name
    // above them.
    void printTheItems()
    {
        // Registers the delivered templates, so the chooser can offer the delivered detail report.
        QVERIFY(DeliveredTemplates::registerAll());
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        show(form);
        QVERIFY(form.Button_Print()->isEnabled());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("items.pdf"));
        const QString xlsx = dir.filePath(QStringLiteral("items.xlsx"));
        // The hook takes the place of the print dialog: it sends the output to a PDF file and
        // returns true, as if the user had accepted.
        ReportPrinting::setPrintDialogHook([&](QPrinter& printer, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        bool ran = false;
        answer({[&](QWidget* w) {
            auto* chooser = qobject_cast<TSelectPrintTableForm*>(w);
            QVERIFY2(chooser, qPrintable(w->metaObject()->className()));
            ran = true;
            // The chooser gets this window's reports through its print index.
            QCOMPARE(chooser->request().printIndex, QStringLiteral("SelectArchivesDetailForm"));
            QCOMPARE(chooser->request().masterDetailFields.size(), 47 + form.printFields().size());
            ComponentTest::shoot(chooser, QStringLiteral("selectarchivesdetailform-print"));
            QTest::keyClick(chooser, Qt::Key_F11);
            // The Excel path is set before the export button is clicked, so no save dialog is
            // needed.
            TSelectPrintTableForm::setNextExcelPath(xlsx);
            // The export asks a further choice first; its handler takes the first option.
            answer({[](QWidget* c) {
                auto* f = qobject_cast<TSelectItemForm*>(c);
                QVERIFY2(f, qPrintable(c->metaObject()->className()));
                f->RadioGroup()->setItemIndex(0);
                f->okButton()->click();
            }});
            chooser->button(QStringLiteral("Button_Excel"))->click();
            QTest::keyClick(chooser, Qt::Key_F12);
        }});
        QTest::keyClick(&form, Qt::Key_F11);
        // The hook is removed, so later code gets the normal print dialog.
        ReportPrinting::setPrintDialogHook(nullptr);
        QVERIFY(ran);
        // The only message is the export notice, which shows the path with native separators.
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(xlsx)});

        SheetReader reader;
        QVERIFY2(reader.open(xlsx), qPrintable(reader.errorString()));
        QStringList cells, all;
        while (reader.readRow(&cells))
            all << cells.join(QLatin1Char('|'));
        // Headings and rows are joined into one text with | between cells and a newline per row,
        // so the checks below are plain substring tests.
        const QString sheet =
            reader.headings().join(QLatin1Char('|')) + QLatin1Char('\n') + all.join(QLatin1Char('\n'));
        for (const char* text : {"2009000001", "办公室工作计划", "会议纪要", "工作计划"})
            QVERIFY2(sheet.contains(QString::fromUtf8(text)), qPrintable(sheet));
        // A2's item must not be in A1's export.
        QVERIFY2(!sheet.contains(QStringLiteral("预算表")), qPrintable(sheet));

        // The PDF is read back only if pdftotext runs and succeeds within 20 seconds; if not, the
        // test is skipped once the Excel checks have passed.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (!text.waitForFinished(20000) || text.exitCode() != 0)
            QSKIP("pdftotext is not there");
        // The print dialog's own PDF printer names some ideographs by their radicals (⼯ for 工): fold them back.
        const QString printed = QString::fromUtf8(text.readAllStandardOutput())
                                    .normalized(QString::NormalizationForm_KC)
                                    .remove(QLatin1Char(' '));
        for (const char* t : {"会议纪要", "工作计划"})
            QVERIFY2(printed.contains(QString::fromUtf8(t)), qPrintable(printed));
        QVERIFY2(!printed.contains(QStringLiteral("预算表")), qPrintable(printed));
    }

    // Without the add right nothing changes the items; a user who is not an administrator has no 设置.
    void rightsOfTheCaller()
    {
        // A user who is not an administrator may not use 设置.
        AppContext::instance().IsAdmin = false;
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        // No rights at all: adding, batch delete and pictures are disabled.
        form.setRights(false, false, false);
        show(form);
        QVERIFY(form.button_Ok()->isHidden());
        QVERIFY(!form.button_add()->isEnabled());
        QVERIFY(!form.Button_AllDelete()->isEnabled());
        QVERIFY(!form.button_Picture()->isEnabled());
        // The hidden 设置 button is bypassed by calling its slot directly; it refuses with the
        // administrators-only message.
        form.button_OkClick();
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("只有系统管理员才能设置")});
    }

    // 修改标题 in the detail designer renames the detail items everywhere at once: the stored program name,
    // the main window's entry, the browser's button and this window; a rename that cannot be stored is
    // reported and changes nothing.
    void renameTheDetailItems_data()
    {
        QTest::addColumn<bool>("programThere");
        QTest::newRow("renamed") << true;
        QTest::newRow("program row missing") << false;
    }
    void renameTheDetailItems()
    {
        QFETCH(bool, programThere);
        // Without program row 1/3 the new name cannot be stored, and the rename must leave every
        // name as it was.
        if (!programThere)
            TestEnv::exec(QStringLiteral("DELETE FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3"));
        MainForm main;
        main.setFirstShowingEnabled(false);
        main.refreshEntries();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QToolButton browserButton;
        // The stand-alone tool button follows the detail name through the pattern %1, so its text
        // is exactly the name.
        TSetTitleNameForm::followDetailName(&browserButton, QStringLiteral("%1"));
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesDetailForm form(&owner);
        form.setRights(true, true, true);
        // The form is told which browser button opened it, and that button's caption must follow
        // the rename too.
        form.setCreatorButton(&browserButton);
        show(form);
        // The name that should be in force everywhere after the designer closes.
        const QString name = programThere ? QStringLiteral("卷内文件") : QStringLiteral("档案明细资料");
        answer({[&](QWidget* w) {
            auto* designer = qobject_cast<TSetArchiveDetailFieldForm*>(w);
            QVERIFY2(designer, qPrintable(w->metaObject()->className()));
            // BitBtn1 (修改标题) opens the title dialog modally, so its handler is queued first.
            answer({[&](QWidget* t) {
                auto* title = qobject_cast<TSetTitleNameForm*>(t);
                QVERIFY2(title, qPrintable(t->metaObject()->className()));
                // While the title dialog is open, the designer's button stays disabled; it is
                // enabled again once the dialog closes.
                QVERIFY(!designer->BitBtn1()->isEnabled());
                title->QnEdit1()->clear();
                ComponentTest::commitText(title->QnEdit1(), QStringLiteral("卷内文件"));
                title->okButton()->click();
                if (title->isVisible()) // refused: it stays open until closed
                    title->CloseButton()->click();
            }});
            designer->BitBtn1()->click();
            QVERIFY(designer->BitBtn1()->isEnabled());
            designer->Button_Close()->click();
        }});
        form.button_Ok()->click();
        // A failed store records one error message; a successful rename records none.
        QCOMPARE(m_sink->texts(), programThere ? QStringList() : QStringList{QStringLiteral("标题保存过程发生错误")});
        QCOMPARE(AppContext::instance().DetailName, name);
        QCOMPARE(form.windowTitle(), name + QStringLiteral("显示窗口"));
        QCOMPARE(browserButton.text(), name);
        // The main window's entry is the detail name followed by 查询管理.
        QCOMPARE(main.entry(QStringLiteral("action_DetailQuery"))->text(), name + QStringLiteral("查询管理"));
        if (programThere)
            QCOMPARE(ReadProgramName(1, 3, QStringLiteral("查询管理")), name);
        // The configuration itself is untouched.
        QCOMPARE(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);
    }
};

QTEST_MAIN(TestSelectArchivesDetailForm)
#include "tst_selectarchivesdetailform.moc"
