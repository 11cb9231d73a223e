/*
 * Checks the list grid bound to a TQnQuery through a TQnDataSource against the test database,
 * covering headers, widths and footers taken from the field descriptors, and the per-user column
 * layouts kept in SYS_ARCHIVE_LEND_TABLE. Most slots start a fresh TestEnv, fill
 * QN_ARCHIVE_LEND_TABLE with five rows and open Screens in nested scopes. Leaving a scope runs
 * ~Screen, which calls SaveLayout, so the checks after a scope see what a session left behind.
 * Layout rows come either from dragging column borders or from insertRow, and are read back with
 * rows() and stored().
 */
#include "TestSupport.h"

#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QTest>

// The list grid over TQnQuery: captions, widths and footers from the field set, and each user's column
// layout kept in the layout table with its rules.
class TestQnNDBGrid : public QObject
{
    Q_OBJECT

    static constexpr auto Table = "SYS_ARCHIVE_LEND_TABLE";

    // A window with one query on the lending table and its grid, as a list screen has.
    struct Screen
    {
        // Parent of the query, data source and grid. Members are destroyed after the destructor
        // body, so SaveLayout still runs on a live grid.
        QWidget window;
        TQnQuery* query;
        TQnDataSource* ds;
        TQnNDBGrid* grid;

        // fields defaults to the four descriptors from defaults(). ARCHIVE_RECORD_ID is left out
        // so that its column has no descriptor. The layout keys and the save-order flag are all
        // set before setDataSource. The query is opened last, once the grid is attached and shown.
        explicit Screen(const QString& user, bool saveOrder = false, const TFieldsDataArray& fields = defaults())
        {
            query = new TQnQuery(&window);
            query->setObjectName(QStringLiteral("Query"));
            query->setTableName(QStringLiteral("QN_ARCHIVE_LEND_TABLE"));
            query->setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_LEND_TABLE ORDER BY LEND_ID"));
            query->SetFieldsData(fields);
            ds = new TQnDataSource(&window);
            ds->setDataSet(query);
            grid = new TQnNDBGrid(&window);
            grid->setObjectName(QStringLiteral("DBGrid"));
            grid->setLayoutFormName(QStringLiteral("SelectArchivesLendForm"));
            grid->setLayoutUserId(user);
            grid->setLayoutDatabase(QString::fromLatin1(Database::ConnectionName));
            grid->setLayoutTable(QString::fromLatin1(Table));
            grid->setSaveOrder(saveOrder);
            grid->setDataSource(ds);
            grid->setGeometry(0, 0, 700, 300);
            window.resize(700, 300);
            window.show();
            query->OpenQuery();
        }
        // Writes the layout when a Screen goes out of scope. The tests check that this writes
        // nothing when the layout is unchanged or after a restore.
        ~Screen() { grid->SaveLayout(); }
        int width(const QString& field) const { return grid->columnWidth(grid->columnOf(field)); }
        bool hidden(const QString& field) const { return grid->isColumnHidden(grid->columnOf(field)); }
        // The on-screen position, which differs from the logical column once a saved order is
        // applied or a section is moved.
        int visual(const QString& field) const { return grid->horizontalHeader()->visualIndex(grid->columnOf(field)); }
        // The user drags a column border (the grid has the focus, as it does when its titles are pressed).
        void drag(const QString& field, int width)
        {
            // Focus is set and awaited first: widthChangesOnlyWhileFocused shows that a resize
            // made without focus, with setSetColWidthChange(false), leaves no layout rows.
            grid->setFocus();
            QTRY_VERIFY(grid->hasFocus());
            grid->horizontalHeader()->resizeSection(grid->columnOf(field), width);
        }
    };

    // A width of 0 leaves the width to the grid. kind is a one-letter code passed to
    // fieldKindFromCode. footer is either an @-prefixed aggregate such as "@Count", which shows
    // the row count, or literal text that is shown as it is.
    static TFieldsData field(const QString& name, const QString& caption, int width = 0, const QString& kind = "C",
                             const QString& footer = {})
    {
        TFieldsData f;
        f.fieldName = name;
        f.caption = caption;
        f.displayWidth = width;
        f.valueKind = fieldKindFromCode(kind);
        f.footerKind = footer;
        return f;
    }
    static TFieldsDataArray defaults()
    {
        // LEND_NAME asks for 12 characters, which captionsWidthsAndFooters compares with
        // widthForCharacters(12). LEND_ID carries the count footer and NOTE carries a literal
        // footer.
        return {field("LEND_ID", "借阅编号", 0, "C", "@Count"), field("LEND_NAME", "借阅人员", 12),
                field("LEND_DATE", "借阅日期", 0, "D"), field("NOTE", "备注", 20, "C", "合计")};
    }
    // where is pasted in unquoted, so callers quote their own literals. The default "1 = 1" counts
    // every layout row.
    static int rows(const QString& where = QStringLiteral("1 = 1"))
    {
        return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM ") + Table + QStringLiteral(" WHERE ") + where)
            .toInt();
    }
    // A NULL column comes back empty, which savedForOneUserOnly uses to tell whether FIELD_ORDER
    // was written.
    static QString stored(const QString& user, const QString& field, const QString& column = "FIELD_WIDTH")
    {
        return TestEnv::value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + Table +
                              QStringLiteral(" WHERE USE_ID = ") + Sql::quote(user) +
                              QStringLiteral(" AND FIELD_NAME = ") + Sql::quote(field));
    }
    static void fill()
    {
        // i stays a single digit, so '2009-03-0%3' gives the days 01 to 05. The rows get LEND_ID
        // L1 to L5, which is also what the @Count footer counts.
        for (int i = 1; i <= 5; ++i)
            TestEnv::exec(
                QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, "
                               "LEND_DATE, NOTE) VALUES (%1, 'A1', %2, '2009-03-0%3', %4)")
                    .arg(Sql::quote(QStringLiteral("L%1").arg(i)), Sql::quote(QStringLiteral("张三%1").arg(i)))
                    .arg(i)
                    .arg(Sql::quote(QStringLiteral("备注%1").arg(i))));
    }
    // Uses the same form and grid names that Screen sets, so the grid reads the row as that user's
    // saved layout.
    static void insertRow(const QString& user, const QString& field, int width, int order)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO ") + Table +
                      QStringLiteral(" (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH, FIELD_ORDER) VALUES "
                                     "(%1, 'SelectArchivesLendForm', 'DBGrid', %2, %3, %4)")
                          .arg(Sql::quote(user), Sql::quote(field))
                          .arg(width)
                          .arg(order));
    }

private slots:
    void captionsWidthsAndFooters()
    {
        TestEnv env;
        fill();
        RecordingSink sink;
        Screen s(QStringLiteral("001"));
        QCOMPARE(s.query->headerData(s.grid->columnOf("LEND_NAME"), Qt::Horizontal).toString(),
                 QStringLiteral("借阅人员"));
        // Descriptor width 12 is in characters and becomes pixels through widthForCharacters.
        QCOMPARE(s.width("LEND_NAME"), s.grid->widthForCharacters(12));
        // Columns without a descriptor are not shown.
        QVERIFY(s.hidden("ARCHIVE_RECORD_ID"));
        QVERIFY(!s.hidden("NOTE"));
        // "@Count" over the five filled rows gives "5"; the NOTE footer "合计" is shown unchanged.
        QCOMPARE(s.grid->footer()->text(s.grid->columnOf("LEND_ID")), QStringLiteral("5"));
        QCOMPARE(s.grid->footer()->text(s.grid->columnOf("NOTE")), QStringLiteral("合计"));
        QVERIFY(s.grid->footer()->isVisible());
        // Saves a screenshot only when the VUZAZO_GRAB_DIR environment variable is set.
        if (qEnvironmentVariableIsSet("VUZAZO_GRAB_DIR"))
            s.window.grab().save(qEnvironmentVariable("VUZAZO_GRAB_DIR") + "/grid.png");
        QVERIFY(sink.texts().isEmpty());
    }

    void savedForOneUserOnly_data()
    {
        QTest::addColumn<bool>("saveOrder");
        // Runs the same slot with and without saving the column order.
        QTest::newRow("widths") << false;
        QTest::newRow("widths and order") << true;
    }
    void savedForOneUserOnly()
    {
        QFETCH(bool, saveOrder);
        TestEnv env;
        fill();
        RecordingSink sink;
        int defaultWidth = 0;
        {
            Screen s(QStringLiteral("001"), saveOrder);
            defaultWidth = s.width("LEND_NAME");
            // Opening the grid alone writes no layout rows.
            QCOMPARE(rows(), 0);
            s.drag("LEND_NAME", 180);
        }
        // Every shown column of the grid is written, so the untouched ones stay shown next time.
        QCOMPARE(stored("001", "LEND_NAME"), QStringLiteral("180"));
        // One row per descriptor in defaults(); the hidden ARCHIVE_RECORD_ID gets none.
        QCOMPARE(rows(), 4);
        QCOMPARE(rows("USE_ID <> '001'"), 0);
        // FIELD_ORDER is filled only when the grid saves the order.
        QCOMPARE(stored("001", "LEND_ID", "FIELD_ORDER").isEmpty(), !saveOrder);
        {
            Screen s(QStringLiteral("001"), saveOrder);
            QCOMPARE(s.width("LEND_NAME"), 180);
            QVERIFY(!s.hidden("NOTE"));
            // Closing without a change writes nothing.
        }
        QCOMPARE(rows(), 4);
        {
            Screen other(QStringLiteral("002"), saveOrder);
            // A second user still gets the width from the descriptor.
            QCOMPARE(other.width("LEND_NAME"), defaultWidth);
        }
        // User 002 changed nothing, so closing leaves no rows for that user.
        QCOMPARE(rows("USE_ID = '002'"), 0);
    }

    void widthChangesOnlyWhileFocused()
    {
        TestEnv env;
        fill();
        {
            Screen s(QStringLiteral("001"));
            s.grid->clearFocus();
            // With the grid unfocused and column-width tracking off, this resize must not be
            // recorded.
            s.grid->setSetColWidthChange(false);
            s.grid->horizontalHeader()->resizeSection(s.grid->columnOf("NOTE"), 300);
        }
        QCOMPARE(rows(), 0);
    }

    void narrowedColumnIsHidden()
    {
        TestEnv env;
        fill();
        RecordingSink sink;
        TFieldsDataArray fields = defaults();
        // A fifth descriptor, so that three widths can be narrowed in one session.
        fields << field("RETURN_DATE", "归还日期", 0, "D");
        {
            Screen s(QStringLiteral("001"), false, fields);
            // These widths are pixels, small enough to reach the grid's narrow-column rules.
            s.drag("LEND_NAME", 8);
            s.drag("LEND_ID", 6);
            s.drag("RETURN_DATE", 10);
        }
        // The width is stored as dragged, even though the next session hides the column.
        QCOMPARE(stored("001", "LEND_NAME"), QStringLiteral("8"));
        {
            Screen s(QStringLiteral("001"), false, fields);
            QVERIFY(s.hidden("LEND_NAME"));
            // A column with a count or sum footer stays, so its total shows.
            QVERIFY(!s.hidden("LEND_ID"));
            QVERIFY(s.width("LEND_ID") > 0);
            // Width 10 keeps its descriptor (10 × 0.16 rounds to 2) but the grid does not show it.
            QVERIFY(s.hidden("RETURN_DATE"));
            QVERIFY(!s.hidden("NOTE"));
        }
        // After the second session closes, LEND_NAME, hidden for its width, has no row left.
        // LEND_ID, kept for its footer, still has one.
        QCOMPARE(rows("FIELD_NAME = 'LEND_NAME'"), 0);
        QCOMPARE(rows("FIELD_NAME = 'LEND_ID'"), 1);
        QVERIFY(sink.texts().isEmpty());
    }

    void columnsWithoutRowsStayHidden()
    {
        TestEnv env;
        fill();
        // Only two of the four descriptor columns get rows for user 001.
        insertRow("001", "LEND_ID", 90, 0);
        insertRow("001", "NOTE", 150, 1);
        Screen s(QStringLiteral("001"));
        QVERIFY(!s.hidden("LEND_ID"));
        QVERIFY(!s.hidden("NOTE"));
        QVERIFY(s.hidden("LEND_NAME"));
        QVERIFY(s.hidden("LEND_DATE"));
        // A stored width overrides the descriptor's 20 characters.
        QCOMPARE(s.width("NOTE"), 150);
    }

    void savedOrder()
    {
        TestEnv env;
        fill();
        // FIELD_ORDER values 0 to 3 give the on-screen order LEND_NAME, LEND_DATE, LEND_ID, NOTE,
        // which differs from the descriptor order.
        insertRow("001", "LEND_ID", 80, 2);
        insertRow("001", "LEND_NAME", 80, 0);
        insertRow("001", "LEND_DATE", 80, 1);
        insertRow("001", "NOTE", 80, 3);
        {
            Screen s(QStringLiteral("001"), true);
            QVERIFY(s.visual("LEND_NAME") < s.visual("LEND_DATE"));
            QVERIFY(s.visual("LEND_DATE") < s.visual("LEND_ID"));
            QVERIFY(s.visual("LEND_ID") < s.visual("NOTE"));
            // The user moves NOTE to the front.
            s.grid->setFocus();
            QHeaderView* h = s.grid->horizontalHeader();
            // The target is LEND_NAME's visual index, 0 here, so NOTE moves to the front and the
            // others shift right by one.
            h->moveSection(s.visual("NOTE"), h->visualIndex(s.grid->columnOf("LEND_NAME")));
        }
        {
            Screen s(QStringLiteral("001"), true);
            // With saveOrder on, the move made in the first session is written on close and
            // applied when the grid is reopened.
            QVERIFY(s.visual("NOTE") < s.visual("LEND_NAME"));
            QVERIFY(s.visual("LEND_NAME") < s.visual("LEND_DATE"));
            QVERIFY(s.visual("LEND_DATE") < s.visual("LEND_ID"));
        }
    }

    void restoreDefaults()
    {
        TestEnv env;
        fill();
        // User 002's row is there to show that a restore touches only the current user.
        insertRow("001", "LEND_ID", 90, 0);
        insertRow("001", "LEND_NAME", 200, 0);
        insertRow("002", "LEND_NAME", 220, 0);
        RecordingSink sink;
        {
            Screen s(QStringLiteral("001"));
            // Right-click restoring is off unless set. The queued true answers the confirmation
            // that the click raises.
            s.grid->setRightClickRestores(true);
            sink.queueAnswer(true);
            QTest::mouseClick(s.grid->viewport(), Qt::RightButton, {}, QPoint(20, 10));
            // The first message is the confirmation question and the second is the notice shown
            // after the rows are deleted.
            QCOMPARE(sink.texts(),
                     QStringList({QStringLiteral("是否恢复默认显示设置"), QStringLiteral("请关闭窗口后再重新打开")}));
            // The user's rows are deleted at once, not on close.
            QCOMPARE(rows("USE_ID = '001'"), 0);
            // Changes after restoring are not written back.
            s.drag("LEND_NAME", 250);
        }
        QCOMPARE(rows("USE_ID = '001'"), 0);
        QCOMPARE(rows("USE_ID = '002'"), 1);
        {
            Screen s(QStringLiteral("001"));
            // Without rows the grid falls back to the descriptors, so LEND_DATE, absent from the
            // seeded layout, is shown again.
            QVERIFY(!s.hidden("LEND_DATE"));
        }
        sink.clear();
        {
            // Answering no changes nothing.
            Screen s(QStringLiteral("002"));
            s.grid->RestoreDefaults();
            QCOMPARE(rows("USE_ID = '002'"), 1);
        }
    }

    void resetForAllUsers()
    {
        TestEnv env;
        // No fill: resetting works on the layout table alone.
        insertRow("001", "LEND_NAME", 200, 0);
        insertRow("002", "LEND_NAME", 220, 0);
        insertRow("002", "NOTE", 220, 0);
        Screen s(QStringLiteral("001"));
        // Deletes the rows of every user, not only 001.
        s.grid->ResetLayoutAllUsers();
        QCOMPARE(rows(), 0);
        QVERIFY(s.grid->layoutReset());
        // hasLists is expected to be false after the reset.
        QVERIFY(!s.grid->hasLists());
    }

    void deleteLayoutRow()
    {
        TestEnv env;
        insertRow("001", "LEND_NAME", 200, 0);
        insertRow("001", "NOTE", 200, 0);
        // A user id holding a quote checks that the id is quoted when it reaches the SQL.
        insertRow("00'1", "NOTE", 200, 0);
        Screen s(QStringLiteral("00'1"));
        QVERIFY(s.grid->DeleteLayoutRow(QStringLiteral("NOTE")));
        // Only the NOTE row of user "00'1" goes; user 001's NOTE row is kept, leaving two rows in
        // all.
        QCOMPARE(rows("FIELD_NAME = 'NOTE'"), 1);
        QCOMPARE(rows(), 2);
    }

    void currentRowFollowsQuery()
    {
        TestEnv env;
        fill();
        Screen s(QStringLiteral("001"));
        QCOMPARE(s.grid->currentIndex().row(), 0);
        // Moving the query's row moves the grid's current index.
        s.query->setCurrentRow(3);
        QCOMPARE(s.grid->currentIndex().row(), 3);
        s.grid->setFocus();
        // Moving in the grid moves the query back, from row 3 to row 2.
        QTest::keyClick(s.grid, Qt::Key_Up);
        QCOMPARE(s.query->currentRow(), 2);
    }
};

QTEST_MAIN(TestQnNDBGrid)
#include "tst_qnndbgrid.moc"
