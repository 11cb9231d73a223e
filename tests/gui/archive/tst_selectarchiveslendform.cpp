/*
 * Drives the archive lending window and its editor through Qt Test, building a fresh test database
 * for every test. init fixes the clock at 2009-03-25 09:30, signs in with that working date, seeds
 * one archive type and the archives A1 and A2, and turns drawn lending numbers on through the
 * 档案借阅编号 setting. Each test seeds lendings with the lending helper. It then opens
 * TSelectArchivesLendForm either over its own owner query or through the archive browser's button,
 * and works the editor through inEditor and typeInto. Messages the forms raise land in the
 * RecordingSink, which tests read, clear or preload with an answer. Stored rows are then checked
 * with SQL.
 */
#include "ArchiveTestSupport.h"
#include "ChooserTestSupport.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/EditArchivesLendForm.h"
#include "gui/archive/LendRows.h"
#include "gui/archive/SelectArchivesLendForm.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/DeliveredTemplates.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace ArchiveTest;

// The lendings of an archive driven as a user drives them: opened from the archive browser, lendings added
// with drawn numbers, returned, refused when a required value or the order of the days is wrong, an archive
// still out lent again only on a yes, and the rows still out coloured against the working date.
class TestSelectArchivesLendForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Rebuilt in init and dropped in cleanup, so every test starts with no recorded messages and
    // no queued answers.
    std::unique_ptr<RecordingSink> m_sink;

    // Inserts one lending row for archiveKey straight into the table, always with the same
    // borrower. Example: lent 2009-03-01, limit 2009-03-20 and back empty give a lending still out
    // whose limit has passed against the working date 2009-03-25.
    static void lending(const QString& archiveKey, const QString& id, const QString& lent, const QString& limit,
                        const QString& back)
    {
        // An empty text means no date and becomes an unquoted NULL, so a lending can be seeded
        // without a limit or with RETURN_DATE IS NULL; anything else is quoted as it stands.
        auto date = [](const QString& d) { return d.isEmpty() ? QStringLiteral("NULL") : Sql::quote(d); };
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE (ARCHIVE_RECORD_ID, LEND_ID, LEND_DATE, "
                                     "LEND_NAME, RETURN_LIMIT_DATE, RETURN_DATE) VALUES (%1, %2, %3, '李四', %4, %5)")
                          .arg(Sql::quote(archiveKey), Sql::quote(id), date(lent), date(limit), date(back)));
    }
    // Ordering by ARCHIVE_ID puts A1 (2009000001) first, so a lending window built over this query
    // starts on A1.
    static void openOwner(TQnQuery& owner)
    {
        owner.setSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE "
                                    "ORDER BY ARCHIVE_ID"));
        // A failing QVERIFY here returns only from this helper; the failure is recorded, but the
        // calling test goes on.
        QVERIFY(owner.OpenQuery());
    }
    static void show(QWidget& form)
    {
        form.show();
        // Waiting for exposure lets the key clicks and modal dialogs that follow reach a visible
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    static QStringList listed(TSelectArchivesLendForm& form, const char* column = "LEND_ID")
    {
        // Values of one column, LEND_ID unless named, over the rows of the window's lending query.
        return ArchiveTest::listed(form.Query(), QString::fromLatin1(column));
    }
    // The editor opened by a key of the lending window, handled by body, then closed.
    static void inEditor(QWidget* form, int key, std::function<void(TEditArchivesLendForm*)> body)
    {
        ArchiveTest::inEditor<TEditArchivesLendForm>(form, key, std::move(body));
    }
    static void typeInto(QLineEdit* line, const QString& text)
    {
        // Replaces the whole text the way a user would: focus, select all, delete, then commit
        // through ComponentTest. An empty text leaves the field empty, which the save checks read
        // as missing.
        line->setFocus();
        line->selectAll();
        line->del();
        ComponentTest::commitText(line, text);
    }
    static QStyleOptionViewItem cellOption(TQnNDBGrid* grid, int row, bool selected)
    {
        // Asks the grid's cell-attribute callback how it would paint the LEND_ID cell of row. It
        // starts from the grid's own palette and a plain or selected state, so the colour tests
        // can read only what the callback changed.
        QStyleOptionViewItem option;
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        option.palette = grid->palette();
        // The callback writes into option; anything it leaves alone keeps the grid palette and has
        // no background brush.
        grid->OnApplyCellAttr()(grid, QStringLiteral("LEND_ID"), row, option);
        return option;
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // Fixed before the environment and the sign-in, so the default day lent and every create
        // or edit stamp read 2009-03-25, as the expected strings spell out.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 30)));
        m_env = std::make_unique<TestEnv>();
        // Stops the test at once if the database could not be built, reporting its error.
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        signIn(QStringLiteral("2009-03-25"), {2, 7});
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1)"));
        archive(QStringLiteral("A1"), QStringLiteral("2009000001"), QStringLiteral("办公室工作计划"));
        archive(QStringLiteral("A2"), QStringLiteral("2009000002"), QStringLiteral("财务预算报告"));
        // With this on, a new lending gets a drawn number; typedNumberMustBeNew turns it off for
        // its own run.
        WriteSetting(QStringLiteral("档案借阅编号"), QStringLiteral("是"));
    }
    void cleanup()
    {
        // The sink goes first, then the database, and the fixed clock is released last so the next
        // test sets its own.
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    // The browser's 档案借阅记录 opens the lendings of its current archive, disabled meanwhile; 下条 moves the
    // browser and says so on the last archive.
    void reachedFromTheBrowser()
    {
        lending(QStringLiteral("A2"), QStringLiteral("200900000001"), QStringLiteral("2009-03-01"),
                QStringLiteral("2009-03-20"), QString());
        // The browser lives on the stack, so it must not delete itself when it closes.
        TArchiveForm browser;
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        // Queued answers for the dialogs the browser raises as it is shown: the find form shows
        // all data, the next dialog is rejected.
        answer({[](QWidget* w) { qobject_cast<TQnFindForm*>(w)->AllDataButton()->click(); },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
        show(browser);
        QTRY_VERIFY(browser.Query()->isOpen());
        // The button is taken by position and then checked by caption, so a changed toolbar fails
        // here instead of clicking something else.
        QToolButton* button = browser.SpeedButton(2);
        QCOMPARE(button->text(), QStringLiteral("档案借阅记录"));
        QVERIFY(button->isEnabled());
        bool seen = false;
        // Runs once the lending window is up; the browser's button is checked as disabled while
        // that window is open.
        answer({[&](QWidget* w) {
            auto* form = qobject_cast<TSelectArchivesLendForm*>(w);
            QVERIFY2(form, qPrintable(w->metaObject()->className()));
            seen = true;
            QVERIFY(!button->isEnabled());
            QCOMPARE(form->windowTitle(), QStringLiteral("档案借阅录入编辑窗口"));
            QCOMPARE(form->size(), QSize(830, 500));
            QCOMPARE(form->Label1()->text(), QStringLiteral("档案编号: 2009000001  档案名称: 办公室工作计划"));
            // A1 has no lendings; only A2's was seeded.
            QVERIFY(form->Query()->isEmpty());
            // Next reloads the window for A2, and because A2 is the last of two archives the
            // message already comes on this first move.
            form->button1_next()->click();
            QCOMPARE(browser.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A2"));
            QCOMPARE(listed(*form), QStringList{"200900000001"});
            QCOMPARE(m_sink->last(), QStringLiteral("已到最后一个纪录"));
            m_sink->clear();
            form->button1_next()->click(); // stays on the last archive
            QCOMPARE(browser.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A2"));
            QCOMPARE(m_sink->texts(), QStringList{"已到最后一个纪录"});
            ComponentTest::shoot(form, QStringLiteral("selectarchiveslendform"));
            form->button_close()->click();
        }});
        // The handler above has run by the time this click returns, so seen and the re-enabled
        // button are checked only now.
        button->click();
        QVERIFY(seen);
        QVERIFY(button->isEnabled());
    }

    // A new lending with a drawn number: the number is there at once and cannot be typed; the day lent is the
    // working date; the borrower, a limit, and the row is stored with its stamps.
    void lendWithDrawnNumber()
    {
        // With ...0007 stored, though on A2, the number drawn for A1 is ...0008, so the draw is
        // not limited to the current archive.
        lending(QStringLiteral("A2"), QStringLiteral("200900000007"), QStringLiteral("2009-01-05"), QString(),
                QStringLiteral("2009-01-09"));
        TQnQuery owner;
        openOwner(owner);
        // Built over owner, whose current row, A1, is the archive the new lending belongs to.
        TSelectArchivesLendForm form(&owner);
        show(form);
        QTRY_VERIFY(form.Query()->isOpen());
        inEditor(&form, Qt::Key_F5, [this](TEditArchivesLendForm* e) {
            QTRY_COMPARE(e->EditSet()->state(), TQnQuery::Insert);
            QCOMPARE(e->Edit_LEND_ID()->text(), QStringLiteral("200900000008"));
            QVERIFY(e->Edit_LEND_ID()->ReadOnly());
            // The drawn number is read-only and cannot be tabbed into; it can only take focus by a
            // click.
            QCOMPARE(e->Edit_LEND_ID()->focusPolicy(), Qt::ClickFocus);
            QCOMPARE(e->Edit_LEND_DATE()->text(), QStringLiteral("2009-03-25"));
            typeInto(e->Edit_LEND_NAME(), QStringLiteral("王五"));
            typeInto(e->Edit_RETURN_LIMIT_DATE(), QStringLiteral("2009-04-10"));
            ComponentTest::shoot(e, QStringLiteral("editarchiveslendform"));
            e->button_save()->click();
            // Any message means the save was refused; the messages are joined into the failure
            // text.
            QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
            QCOMPARE(e->EditSet()->state(), TQnQuery::Browse);
        });
        // (RETURN_DATE IS NULL) yields 1 for a lending still out; the creator and create date are
        // the stamps the save adds from the sign-in and the fixed clock.
        QCOMPARE(stored("SELECT LEND_ID || '|' || ARCHIVE_RECORD_ID || '|' || LEND_NAME || '|' || LEND_DATE || '|' || "
                        "RETURN_LIMIT_DATE || '|' || (RETURN_DATE IS NULL) || '|' || CREATE_NAME || '|' || CREATE_DATE "
                        "FROM QN_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"),
                 QStringLiteral("200900000008|A1|王五|2009-03-25|2009-04-10|1|张三|2009-03-25"));
        // The window lists only A1's lendings, so A2's ...0007 stays out.
        QCOMPARE(listed(form), QStringList{"200900000008"});
    }

    // The save refuses, in this order, what is missing or out of order, and stores nothing.
    void saveRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lent");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("message");
        // Each row leaves out or misorders one value while the values checked before it are valid,
        // so the single message shows which check fires.
        QTest::newRow("no borrower") << ""
                                     << "2009-03-25"
                                     << ""
                                     << ""
                                     << "必须输入借阅人员";
        QTest::newRow("no day lent") << "王五"
                                     << ""
                                     << ""
                                     << ""
                                     << "必须选择借阅日期";
        // 2009-03-24 is one day before the day lent.
        QTest::newRow("returned before lent") << "王五"
                                              << "2009-03-25"
                                              << ""
                                              << "2009-03-24"
                                              << "归还日期不能早于借阅日期";
        QTest::newRow("limit before lent") << "王五"
                                           << "2009-03-25"
                                           << "2009-03-01"
                                           << ""
                                           << "归还期限不能早于借阅日期";
    }
    void saveRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, lent);
        QFETCH(QString, limit);
        QFETCH(QString, back);
        QFETCH(QString, message);
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesLendForm form(&owner);
        show(form);
        QTRY_VERIFY(form.Query()->isOpen());
        inEditor(&form, Qt::Key_F5, [&](TEditArchivesLendForm* e) {
            QTRY_COMPARE(e->EditSet()->state(), TQnQuery::Insert);
            typeInto(e->Edit_LEND_NAME(), name);
            // The day lent is typed over as well, because the editor starts it at the working
            // date; an empty value clears it.
            typeInto(e->Edit_LEND_DATE(), lent);
            typeInto(e->Edit_RETURN_LIMIT_DATE(), limit);
            typeInto(e->Edit_RETURN_DATE(), back);
            e->button_save()->click();
            // Exactly one message: the first failing check stops the save.
            QCOMPARE(m_sink->texts(), QStringList{message});
            // A refused save stays in insert mode, so the user can correct the values.
            QCOMPARE(e->EditSet()->state(), TQnQuery::Insert);
        });
        // Nothing reaches the table for any refused case.
        QCOMPARE(stored("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE"), QStringLiteral("0"));
    }

    // Without drawn numbers the number is typed, and a number that exists is refused.
    void typedNumberMustBeNew()
    {
        WriteSetting(QStringLiteral("档案借阅编号"), QStringLiteral("否"));
        lending(QStringLiteral("A2"), QStringLiteral("J-1"), QStringLiteral("2009-01-05"), QString(),
                QStringLiteral("2009-01-09"));
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesLendForm form(&owner);
        show(form);
        QTRY_VERIFY(form.Query()->isOpen());
        inEditor(&form, Qt::Key_F5, [this](TEditArchivesLendForm* e) {
            QTRY_COMPARE(e->EditSet()->state(), TQnQuery::Insert);
            // With the setting off the number is editable, and focus starts on it.
            QVERIFY(!e->Edit_LEND_ID()->ReadOnly());
            QCOMPARE(e->focusWidget(), e->Edit_LEND_ID());
            e->button_save()->click();
            // The number is checked before the borrower, which is also still empty, since this is
            // the only message.
            QCOMPARE(m_sink->texts(), QStringList{"必须输入借阅编号"});
            m_sink->clear();
            typeInto(e->Edit_LEND_ID(), QStringLiteral("J-1"));
            typeInto(e->Edit_LEND_NAME(), QStringLiteral("王五"));
            e->button_save()->click();
            // J-1 exists only on A2 and is still refused for A1, so numbers must be unique over
            // the whole table.
            QCOMPARE(m_sink->texts(), QStringList{"借阅编号重复"});
            QCOMPARE(e->EditSet()->state(), TQnQuery::Insert);
        });
        // Only the seeded J-1 row is stored.
        QCOMPARE(stored("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE"), QStringLiteral("1"));
    }

    // Returning is an edit that fills the return day; the row is found by its number and archive.
    void returnALending()
    {
        // A1's lending is overdue (limit 2009-03-20, working date 2009-03-25); A2's is out with no
        // limit.
        lending(QStringLiteral("A1"), QStringLiteral("200900000001"), QStringLiteral("2009-03-01"),
                QStringLiteral("2009-03-20"), QString());
        lending(QStringLiteral("A2"), QStringLiteral("200900000002"), QStringLiteral("2009-03-01"), QString(),
                QString());
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesLendForm form(&owner);
        show(form);
        QTRY_VERIFY(form.Query()->isOpen());
        // Before the edit, row 0, A1's lending, is marked overdue against the login date.
        QCOMPARE(LendRows::mark(form.Query()->valueAt(0, "RETURN_DATE"), form.Query()->valueAt(0, "RETURN_LIMIT_DATE"),
                                AppContext::instance().LoginDate),
                 LendRows::Mark::Overdue);
        // F6 edits the current row instead of adding one.
        inEditor(&form, Qt::Key_F6, [this](TEditArchivesLendForm* e) {
            QTRY_COMPARE(e->EditSet()->state(), TQnQuery::Edit);
            // In edit mode focus starts on the borrower, not on the number.
            QCOMPARE(e->focusWidget(), e->Edit_LEND_NAME());
            typeInto(e->Edit_RETURN_DATE(), QStringLiteral("2009-03-24"));
            e->button_save()->click();
            QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join('|')));
        });
        // The return fills RETURN_DATE and adds edit stamps from the sign-in and the fixed clock.
        QCOMPARE(stored("SELECT RETURN_DATE || '|' || EDIT_NAME || '|' || EDIT_DATE FROM QN_ARCHIVE_LEND_TABLE WHERE "
                        "LEND_ID = '200900000001'"),
                 QStringLiteral("2009-03-24|张三|2009-03-25"));
        // A2's lending is untouched and still out.
        QCOMPARE(stored("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE WHERE RETURN_DATE IS NULL"), QStringLiteral("1"));
        // Once returned, the row is no longer painted.
        QCOMPARE(cellOption(form.DBGrid(), 0, false).backgroundBrush.style(), Qt::NoBrush);
    }

    // An archive still out is lent again only after a yes.
    void lendingAgainAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void lendingAgainAsksFirst()
    {
        QFETCH(bool, yes);
        // A1 still out, with no limit, so F5 must ask before a second lending.
        lending(QStringLiteral("A1"), QStringLiteral("200900000001"), QStringLiteral("2009-03-01"), QString(),
                QString());
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesLendForm form(&owner);
        show(form);
        QTRY_VERIFY(form.Query()->isOpen());
        // Queued before F5, so the question is answered without a dialog waiting for a user.
        m_sink->queueAnswer(yes);
        bool opened = false;
        if (yes) {
            // On yes the editor opens and inEditor closes it unsaved; on no the bare key click is
            // enough, since no editor may appear.
            inEditor(&form, Qt::Key_F5, [&opened](TEditArchivesLendForm*) { opened = true; });
        } else {
            QTest::keyClick(&form, Qt::Key_F5);
        }
        // The question is asked exactly once either way.
        QCOMPARE(m_sink->texts(), QStringList{"这个档案还没有归还,是否继续借阅"});
        QCOMPARE(opened, yes);
        // Either way nothing new is stored: the query still holds just the seeded row.
        QCOMPARE(form.Query()->recordCount(), 1);
    }

    // Rows still out are coloured against the working date; a limit on the working date already counts.
    void overdueColours_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QColor>("background"); // invalid: left as it is
        QTest::addColumn<QColor>("selectedText");
        const QColor none;
        // Every row is an A1 lending from 2009-02-01, judged against 2009-03-25. Out with no limit
        // gets one colour; out with a limit on or before that day gets another; a later limit or
        // any return gets none.
        QTest::newRow("out, no limit") << ""
                                       << "" << QColor(255, 210, 255) << QColor(255, 172, 255);
        QTest::newRow("limit yesterday") << "2009-03-24"
                                         << "" << QColor(255, 202, 202) << QColor(255, 202, 202);
        QTest::newRow("limit today") << "2009-03-25"
                                     << "" << QColor(255, 202, 202) << QColor(255, 202, 202);
        QTest::newRow("limit tomorrow") << "2009-03-26"
                                        << "" << none << none;
        QTest::newRow("returned late") << "2009-03-01"
                                       << "2009-03-10" << none << none;
        QTest::newRow("returned, no limit") << ""
                                            << "2009-03-10" << none << none;
    }
    void overdueColours()
    {
        QFETCH(QString, limit);
        QFETCH(QString, back);
        QFETCH(QColor, background);
        QFETCH(QColor, selectedText);
        lending(QStringLiteral("A1"), QStringLiteral("200900000001"), QStringLiteral("2009-02-01"), limit, back);
        TQnQuery owner;
        openOwner(owner);
        TSelectArchivesLendForm form(&owner);
        show(form);
        QTRY_VERIFY(form.Query()->isOpen());
        // The same cell is asked twice, plain and selected, since the callback treats the two
        // states differently.
        const QStyleOptionViewItem plain = cellOption(form.DBGrid(), 0, false);
        const QStyleOptionViewItem selected = cellOption(form.DBGrid(), 0, true);
        // When painting, plain cells get the background and black text; selected cells get no
        // brush but a changed highlighted text colour.
        if (background.isValid()) {
            QCOMPARE(plain.backgroundBrush.color(), background);
            QCOMPARE(plain.palette.color(QPalette::Text), QColor(Qt::black));
            QCOMPARE(selected.palette.color(QPalette::HighlightedText), selectedText);
            QCOMPARE(selected.backgroundBrush.style(), Qt::NoBrush);
        } else {
            QCOMPARE(plain.backgroundBrush.style(), Qt::NoBrush);
            // Unpainted rows keep the grid's own highlighted text colour.
            QCOMPARE(selected.palette.color(QPalette::HighlightedText),
                     form.DBGrid()->palette().color(QPalette::HighlightedText));
        }
    }

    // 打印 opens the chooser on the lending slips of the current archive: the delivered 档案借阅单 prints that
    // archive with its lendings, none of another archive, and the lendings export under the archive's number
    // and name. Without the print right 打印 stays off and F11 opens nothing.
    void printTheSlip_data()
    {
        QTest::addColumn<bool>("printRight");
        QTest::newRow("print right") << true;
        QTest::newRow("no print right") << false;
    }
    void printTheSlip()
    {
        QFETCH(bool, printRight);
        // The delivered slips must be registered for the chooser to offer 档案借阅单.
        QVERIFY(DeliveredTemplates::registerAll());
        if (!printRight)
            TestEnv::exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET PRINT_RIGHT = '否' WHERE PROGRAM_ID = 7"));
        // Two lendings on A1, one of them returned, and one on A2 that the slip must never show.
        lending(QStringLiteral("A1"), QStringLiteral("200900000007"), QStringLiteral("2009-03-01"),
                QStringLiteral("2009-03-20"), QString());
        lending(QStringLiteral("A1"), QStringLiteral("200900000008"), QStringLiteral("2009-01-05"),
                QStringLiteral("2009-01-20"), QStringLiteral("2009-01-18"));
        lending(QStringLiteral("A2"), QStringLiteral("200900000009"), QStringLiteral("2009-03-02"), QString(),
                QString());
        TArchiveForm browser;
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        answer({[](QWidget* w) { qobject_cast<TQnFindForm*>(w)->AllDataButton()->click(); },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
        show(browser);
        QTRY_VERIFY(browser.Query()->isOpen());
        // The browser starts on A1, so the slip is A1's.
        QCOMPARE(browser.Query()->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A1"));
        ChooserTest::Outcome outcome;
        bool seen = false;
        answer({[&](QWidget* w) {
            auto* form = qobject_cast<TSelectArchivesLendForm*>(w);
            QVERIFY2(form, qPrintable(w->metaObject()->className()));
            seen = true;
            QTRY_VERIFY(form->Query()->isOpen());
            QCOMPARE(form->Button_Print()->isEnabled(), printRight);
            if (printRight) {
                // Set up before F11 opens the chooser; collect then returns what the chooser
                // session recorded.
                ChooserTest::Session session(QStringLiteral("档案借阅单"),
                                             QStringLiteral("selectarchiveslendform-print"));
                QTest::keyClick(form, Qt::Key_F11);
                outcome = session.collect();
            } else {
                // Without the right nothing may open. After 300 ms, if a print chooser is the
                // active modal widget, it is recorded and rejected so the test cannot hang; the
                // 400 ms wait lets the timer fire first.
                QTimer::singleShot(300, [&outcome] {
                    if (auto* c = qobject_cast<TSelectPrintTableForm*>(QApplication::activeModalWidget())) {
                        outcome.opened = true;
                        c->reject();
                    }
                });
                QTest::keyClick(form, Qt::Key_F11);
                QTest::qWait(400);
            }
            form->button_close()->click();
        }});
        // The lending window's handler above runs during this click.
        browser.SpeedButton(2)->click();
        QVERIFY(seen);
        QCOMPARE(outcome.opened, printRight);
        // With no right there is no outcome to inspect.
        if (!printRight)
            return;
        QCOMPARE(outcome.group, QStringLiteral("SelectArchivesLend"));
        QCOMPARE(outcome.request.newKind, 2);
        // The browser's query is the master and the lending window's query the detail.
        QCOMPARE(outcome.request.masterBinding, QStringLiteral("M,ArchiveForm.Query"));
        QCOMPARE(outcome.request.detailBinding, QStringLiteral("D,SelectArchivesLendForm.Query"));
        QCOMPARE(outcome.titles, QStringList{"档案借阅单"});
        // The lending's entries take the places 49 to 54.
        const TPrintFieldsArray& fields = outcome.request.masterDetailFields;
        QCOMPARE(fields.size(), 54);
        // Indexes are zero-based, so 48 and 53 are the first and last of the six lending places.
        QCOMPARE(fields.at(48).fieldName, QStringLiteral("LEND_ID"));
        QCOMPARE(fields.at(53).caption, QStringLiteral("借阅备注"));
        // The export announces its path, and it is the only message of the run.
        QCOMPARE(m_sink->texts(),
                 QStringList{QStringLiteral("数据成功导出到：") + QDir::toNativeSeparators(outcome.exportPath)});
        const QString sheet = outcome.sheet.join(QLatin1Char('\n'));
        // The exported sheet holds A1's number, its name, both of its lendings and the 借阅编号
        // heading.
        for (const char* text : {"2009000001", "办公室工作计划", "200900000007", "200900000008", "借阅编号"})
            QVERIFY2(sheet.contains(QString::fromUtf8(text)), qPrintable(sheet));
        // A2's lending is not on A1's sheet.
        QVERIFY2(!sheet.contains(QStringLiteral("200900000009")), qPrintable(sheet));
        // The printed text is read with pdftotext; without it the remaining checks are skipped.
        if (outcome.printed.isEmpty())
            QSKIP("pdftotext is not there");
        for (const char* text : {"档案借阅单", "2009000001", "办公室工作计划", "200900000007", "200900000008"})
            QVERIFY2(outcome.printed.contains(QString::fromUtf8(text)), qPrintable(outcome.printed));
        QVERIFY2(!outcome.printed.contains(QStringLiteral("200900000009")), qPrintable(outcome.printed));
        // Neither A2's lending nor its name may appear in the printed slip.
        QVERIFY2(!outcome.printed.contains(QStringLiteral("财务预算报告")), qPrintable(outcome.printed));
    }
};

// QTEST_MAIN builds the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSelectArchivesLendForm)
#include "tst_selectarchiveslendform.moc"
