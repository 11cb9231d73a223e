/*
 * Runs TQnQuery against a real database through its whole record cycle. It covers opening and
 * browsing, statements with comments, appending, editing and deleting, field checks, duplicate,
 * question and lookup checks, and generated numbers that clash. It also covers collect, local and
 * silent modes, footers, master and detail, a table without a key, and signals. Most tests seed
 * SYS_USER_TABLE with addUser(), build the same configured query with userQuery(), and compare the
 * RecordingSink's texts() with the exact messages the query should give. init() fixes the clock
 * before each test, so date stamps come out as 2009-03-25.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The editable query on a real database: checks, composed save and delete, the model after changes.
class TestQnQuery : public QObject
{
    Q_OBJECT

    static void addUser(const QString& id, const QString& name, const QString& note = QString())
    {
        // Values go through Sql::quote, so names can hold any characters.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, NOTE) VALUES (%1, %2, %3)")
                          .arg(Sql::quote(id), Sql::quote(name), Sql::quote(note)));
    }

    // The user screen's query: number, name, duplicate check on the number, stamps.
    static std::unique_ptr<TQnQuery> userQuery()
    {
        auto q = std::make_unique<TQnQuery>();
        q->setObjectName(QStringLiteral("Query"));
        // The table name carries a .DB suffix while the statement uses the bare name. The saves in
        // the tests below still reach SYS_USER_TABLE.
        q->setTableName(QStringLiteral("SYS_USER_TABLE.DB"));
        q->setSql(QStringLiteral("SELECT  *  FROM  SYS_USER_TABLE ORDER BY USE_ID"));
        TFieldsData id;
        id.fieldName = QStringLiteral("USE_ID");
        id.caption = QStringLiteral("用户编号");
        id.required = true;
        TFieldsData name;
        name.fieldName = QStringLiteral("USE_NAME");
        name.caption = QStringLiteral("用户名称");
        name.required = true;
        TFieldsData created;
        created.fieldName = QStringLiteral("CREATE_DATE");
        created.caption = QStringLiteral("建档日期");
        created.valueKind = FieldKind::Date;
        TFieldsData note;
        note.fieldName = QStringLiteral("NOTE");
        note.caption = QStringLiteral("备注");
        q->SetFieldsData({id, name, created, note});
        // The duplicate check adds a condition on USE_ID to head and refuses the save with message
        // when a row matches. editKeepsItsOwnNumber shows that an unchanged number does not match
        // its own row.
        TCheckData dup;
        dup.checkedColumn = QStringLiteral("USE_ID");
        dup.head = QStringLiteral("SELECT USE_ID FROM SYS_USER_TABLE WHERE ");
        dup.message = QStringLiteral("用户编号重复");
        dup.conditions = {
            TCheckFieldsData{QStringLiteral("USE_ID"), QStringLiteral("USE_ID"), {}, {}, FieldKind::Text}};
        q->SetCheckData({dup});
        const AppContext& ctx = AppContext::instance();
        // CREATE_NAME and CREATE_DATE are filled when a record is added, from the context's user
        // name and login date; appendAndSave expects 管理员 and 2009-03-25.
        TInsertData by{
            QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), {}, 0, ctx.UserName, nullptr, "A", {}};
        TInsertData on{
            QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), {}, 0, ctx.LoginDate, nullptr, "A", {}};
        q->SetInsertData({by, on});
        // EDIT_NAME and EDIT_DATE are filled when a record is edited. editAndSave shows that
        // setNotEdit turns this off for one edit.
        q->SetEditData({{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                        {QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
        return q;
    }

private slots:
    // Fixed before every test so every date stamp and default date is the same on each run.
    void init() { Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(10, 11, 12))); }
    void cleanup() { Clock::clearFixed(); }

    void opensAndBrowses()
    {
        TestEnv env;
        QVERIFY(env.ok());
        // Inserted out of order, so the ORDER BY must put 001 first.
        addUser("002", "李四");
        addUser("001", "张三");
        auto q = userQuery();
        QSignalSpy states(q.get(), &TQnQuery::stateChanged);
        QVERIFY(q->OpenQuery());
        QCOMPARE(q->state(), TQnQuery::Browse);
        // Opening changes the state exactly once.
        QCOMPARE(states.size(), 1);
        QCOMPARE(q->recordCount(), 2);
        QCOMPARE(q->currentRow(), 0);
        // Column names match regardless of case.
        QCOMPARE(q->text("use_name"), QStringLiteral("张三"));
        QVERIFY(q->next());
        QCOMPARE(q->text("USE_ID"), QStringLiteral("002"));
        QVERIFY(!q->next());
        QVERIFY(q->isLast());
        QCOMPARE(q->headerData(q->columnIndex("USE_NAME"), Qt::Horizontal).toString(), QStringLiteral("用户名称"));
        QVERIFY(q->columnVisible(q->columnIndex("USE_NAME")));
        QVERIFY(!q->columnVisible(q->columnIndex("USE_PASSWORD"))); // no descriptor: hidden
        // A date column is shown 10 characters wide, the length of 2009-03-25.
        QCOMPARE(q->columnDisplayWidth(q->columnIndex("CREATE_DATE")), 10);
        QCOMPARE(q->data(q->index(1, q->columnIndex("USE_NAME"))).toString(), QStringLiteral("李四"));
        // Closing empties the model.
        q->CloseQuery();
        QCOMPARE(q->state(), TQnQuery::Closed);
        QCOMPARE(q->rowCount(), 0);
    }

    void badStatement()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        TQnQuery q;
        q.setSql(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
        // A failing statement leaves the query Closed and reports one general database message.
        QVERIFY(!q.OpenQuery());
        QCOMPARE(q.state(), TQnQuery::Closed);
        QCOMPARE(sink.texts(), QStringList{"数据库操作过程发生错误"});
    }

    // The statement is wrapped in the list's own statements: its comments must not swallow them or hide
    // parts of it from the count.
    void statementWithComments_data()
    {
        // Two users are seeded: a count of 2 means the whole statement ran, and 1 means its
        // condition applied. In the second row the ORDER BY sits inside the comment, so the WHERE
        // on the next line must still filter. In the last row the apostrophe inside the block
        // comment must not open a string.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("count");
        QTest::newRow("closing line comment") << "SELECT * FROM SYS_USER_TABLE -- 用户" << 2;
        QTest::newRow("commented order before the condition")
            << "SELECT * FROM SYS_USER_TABLE -- ORDER BY USE_ID\nWHERE USE_ID = '001'" << 1;
        QTest::newRow("grouped, closing comment") << "SELECT USE_ID FROM SYS_USER_TABLE GROUP BY USE_ID -- 分组" << 2;
        QTest::newRow("block comment with a quote")
            << "SELECT * FROM SYS_USER_TABLE /* it's */ WHERE USE_ID > '001'" << 1;
    }
    void statementWithComments()
    {
        QFETCH(QString, sql);
        QFETCH(int, count);
        TestEnv env;
        QVERIFY(env.ok());
        addUser("002", "李四");
        addUser("001", "张三");
        RecordingSink sink;
        TQnQuery q;
        q.setSql(sql);
        QVERIFY(q.OpenQuery());
        QCOMPARE(q.recordCount(), count);
        QVERIFY(sink.texts().isEmpty());
    }

    void appendAndSave()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        // The control named here is asked to take focus when a record is added.
        q->setActiveControl(QStringLiteral("QnEdit1"));
        QSignalSpy focus(q.get(), &TQnQuery::focusControlRequested);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        QCOMPARE(q->state(), TQnQuery::Insert);
        // The new row goes after the existing one and becomes current.
        QCOMPARE(q->rowCount(), 2);
        QCOMPARE(q->currentRow(), 1);
        QCOMPARE(focus.value(0).value(0).toString(), QStringLiteral("QnEdit1"));
        QCOMPARE(q->text("CREATE_NAME"), QStringLiteral("管理员"));
        QCOMPARE(q->text("CREATE_DATE"), QStringLiteral("2009-03-25"));
        QVERIFY(q->setValue("USE_ID", "000"));
        // A name made of quotes and OR is stored exactly as typed, as the read-back below shows.
        QVERIFY(q->setValue("USE_NAME", "' OR '1'='1"));
        QVERIFY(q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(q->state(), TQnQuery::Browse);
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = '000'"),
                 QStringLiteral("' OR '1'='1"));
        QCOMPARE(TestEnv::value("SELECT CREATE_DATE FROM SYS_USER_TABLE WHERE USE_ID = '000'"),
                 QStringLiteral("2009-03-25"));
        // The grid shows the row at once, where it was added.
        QCOMPARE(q->rowCount(), 2);
        // Although 000 sorts before 001, the saved row stays at index 1 until refresh.
        QCOMPARE(q->currentRow(), 1);
        QCOMPARE(q->data(q->index(1, q->columnIndex("USE_ID"))).toString(), QStringLiteral("000"));
        QCOMPARE(q->data(q->index(0, q->columnIndex("USE_ID"))).toString(), QStringLiteral("001"));
        // A reopened list has it in its sorted place.
        QVERIFY(q->refresh());
        QCOMPARE(q->valueAt(0, "USE_ID").toString(), QStringLiteral("000"));
    }

    void editAndSave()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        addUser("002", "李四");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        // Row 1 is user 002, since the list is ordered by USE_ID.
        QVERIFY(q->setCurrentRow(1));
        QVERIFY(q->EditRecord());
        QCOMPARE(q->text("EDIT_NAME"), QStringLiteral("管理员"));
        QVERIFY(q->setValue("USE_NAME", "王五"));
        // A date typed as 2009/3/5 is stored as 2009-03-05.
        QVERIFY(q->setValue("CREATE_DATE", "2009/3/5"));
        QVERIFY(q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = '002'"), QStringLiteral("王五"));
        QCOMPARE(TestEnv::value("SELECT CREATE_DATE FROM SYS_USER_TABLE WHERE USE_ID = '002'"),
                 QStringLiteral("2009-03-05"));
        // The edit stamp takes the fixed date.
        QCOMPARE(TestEnv::value("SELECT EDIT_DATE FROM SYS_USER_TABLE WHERE USE_ID = '002'"),
                 QStringLiteral("2009-03-25"));
        // Only the edited row changes.
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = '001'"), QStringLiteral("张三"));
        QCOMPARE(q->data(q->index(1, q->columnIndex("USE_NAME"))).toString(), QStringLiteral("王五"));
        QCOMPARE(q->rowCount(), 2);

        // NotEdit: one edit without stamps.
        TestEnv::exec("UPDATE SYS_USER_TABLE SET EDIT_NAME = NULL");
        // EDIT_NAME was cleared in the table, so after refresh an empty EDIT_NAME shows that no
        // stamp was applied. The following edit shows the stamp again, so NotEdit covers one edit
        // only.
        QVERIFY(q->refresh());
        q->setNotEdit(true);
        QVERIFY(q->EditRecord());
        QCOMPARE(q->text("EDIT_NAME"), QString());
        q->CancelRecord();
        QVERIFY(q->EditRecord());
        QCOMPARE(q->text("EDIT_NAME"), QStringLiteral("管理员"));
        q->CancelRecord();
    }

    void vanishedRow()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        QVERIFY(q->EditRecord());
        QVERIFY(q->setValue("USE_NAME", "赵六"));
        TestEnv::exec("DELETE FROM SYS_USER_TABLE"); // another window deleted it
        // The save finds no row to update. It fails, stays in Edit, and does not put the row back
        // into the table.
        QVERIFY(!q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList{"该记录已被其它用户删除或在其它窗口被删除"});
        QCOMPARE(q->state(), TQnQuery::Edit);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE"), QStringLiteral("0"));
        // Cancelling restores the value read before the edit.
        q->CancelRecord();
        QCOMPARE(q->state(), TQnQuery::Browse);
        QCOMPARE(q->text("USE_NAME"), QStringLiteral("张三"));
    }

    void duplicateNumber_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("adding") << true;
        QTest::newRow("editing") << false;
    }
    // When editing, row 1 (002) is renumbered to 001, which the other row holds. In both cases the
    // save is refused, focus goes to USE_ID and the table keeps two rows.
    void duplicateNumber()
    {
        QFETCH(bool, adding);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        addUser("002", "李四");
        auto q = userQuery();
        QSignalSpy focus(q.get(), &TQnQuery::focusColumnRequested);
        QVERIFY(q->OpenQuery());
        if (adding) {
            QVERIFY(q->AppendRecord());
            q->setValue("USE_NAME", "王五");
        } else {
            QVERIFY(q->setCurrentRow(1));
            QVERIFY(q->EditRecord());
        }
        q->setValue("USE_ID", "001");
        QVERIFY(!q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList{"用户编号重复"});
        QCOMPARE(q->state(), adding ? TQnQuery::Insert : TQnQuery::Edit);
        QCOMPARE(focus.value(0).value(0).toString(), QStringLiteral("USE_ID"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE"), QStringLiteral("2"));
        // Corrected, it saves.
        q->setValue("USE_ID", "003");
        QVERIFY(q->SaveRecord());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = '003'"), QStringLiteral("1"));
    }

    // An unchanged number is not checked against itself when editing.
    void editKeepsItsOwnNumber()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        QVERIFY(q->EditRecord());
        q->setValue("NOTE", "备注");
        QVERIFY(q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList());
    }

    // Each message is built from the column's caption, or from the column name when it has no
    // descriptor, as EDIT_DATE shows. Eleven Chinese characters are refused for USE_NAME while ten
    // fit, as tenChineseCharactersFit shows; seven ASCII characters are refused for USE_ID.
    void validation_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("required") << "USE_NAME"
                                  << ""
                                  << "用户名称必须有一个值";
        QTest::newRow("bad date") << "CREATE_DATE"
                                  << "2009-13-45"
                                  << "建档日期是错误的数据";
        QTest::newRow("too wide") << "USE_NAME"
                                  << "一二三四五六七八九十一"
                                  << "数据太大,不能保存数据";
        QTest::newRow("too wide, ascii") << "USE_ID"
                                         << "1234567"
                                         << "数据太大,不能保存数据";
        QTest::newRow("bad date without descriptor") << "EDIT_DATE"
                                                     << "yesterday"
                                                     << "EDIT_DATE是错误的数据";
    }
    void validation()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        QSignalSpy focus(q.get(), &TQnQuery::focusColumnRequested);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->EditRecord());
        // After a refused save the query stays in Edit, asks for focus on the column, and keeps
        // what was typed.
        q->setValue(column, value);
        QVERIFY(!q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList{message});
        QCOMPARE(q->state(), TQnQuery::Edit);
        QCOMPARE(focus.value(0).value(0).toString(), column);
        QCOMPARE(q->text(column), value); // what was typed is kept
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE"), QStringLiteral("张三"));
    }

    // An integer column keeps the integer range: SQLite would store a wider number as a real.
    void integersStayInRange_data()
    {
        // Values at the 32-bit bounds save. One past either bound, or forty nines, are refused
        // with the too-large message.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("saved");
        QTest::newRow("top") << "2147483647" << true;
        QTest::newRow("bottom") << "-2147483648" << true;
        QTest::newRow("one past the top") << "2147483648" << false;
        QTest::newRow("one below the bottom") << "-2147483649" << false;
        QTest::newRow("forty nines") << QString(40, '9') << false;
    }
    void integersStayInRange()
    {
        QFETCH(QString, value);
        QFETCH(bool, saved);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        TQnQuery q;
        q.setObjectName(QStringLiteral("Query"));
        q.setTableName(QStringLiteral("QN_ARCHIVE_NODE_NAME_TABLE"));
        q.setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_NODE_NAME_TABLE"));
        QVERIFY(q.OpenQuery());
        QVERIFY(q.AppendRecord());
        q.setValue("NODE_NAME", "节点");
        q.setValue("ORDER_ID", value);
        QCOMPARE(q.SaveRecord(), saved);
        QCOMPARE(sink.texts(), saved ? QStringList() : QStringList{QStringLiteral("数据太大,不能保存数据")});
        // group_concat over an empty table has no value, which is expected here as an empty
        // string.
        QCOMPARE(TestEnv::value("SELECT group_concat(ORDER_ID) FROM QN_ARCHIVE_NODE_NAME_TABLE"),
                 saved ? value : QString());
    }

    void tenChineseCharactersFit()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        QVERIFY(q->EditRecord());
        q->setValue("USE_NAME", "一二三四五六七八九十");
        QVERIFY(q->SaveRecord());
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE"), QStringLiteral("一二三四五六七八九十"));
    }

    // The engine's own refusal (here a unique index) leaves the record being edited.
    void engineRefusal()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        addUser("002", "李四");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        QVERIFY(q->EditRecord());
        q->setValue("USE_NAME", "李四"); // USE_NAME is unique
        QVERIFY(!q->SaveRecord());
        // The engine's refusal gives the key message, and the row keeps its old name.
        QCOMPARE(sink.texts(), QStringList{"数据库主键重复"});
        QCOMPARE(q->state(), TQnQuery::Edit);
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = '001'"), QStringLiteral("张三"));
    }

    void deleteRecord_data()
    {
        // Answers are queued in the sink as replies to the confirmation question; with noConfirm
        // no question is asked.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("noConfirm");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("yes") << QList<bool>{true} << false << true << QStringList{"请确认是否删除"};
        QTest::newRow("no") << QList<bool>{false} << false << false << QStringList{"请确认是否删除"};
        QTest::newRow("without asking") << QList<bool>{} << true << true << QStringList{};
    }
    void deleteRecord()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, noConfirm);
        QFETCH(bool, deleted);
        QFETCH(QStringList, messages);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        for (bool a : answers)
            sink.queueAnswer(a);
        addUser("001", "张三");
        addUser("002", "李四");
        addUser("003", "王五");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        // Row 1 is user 002.
        QVERIFY(q->setCurrentRow(1));
        q->setNoDeleteConfirm(noConfirm);
        QCOMPARE(q->DeleteRecord(), deleted);
        QCOMPARE(sink.texts(), messages);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = '002'"),
                 deleted ? QStringLiteral("0") : QStringLiteral("1"));
        // After the delete, the following row 003 moves into the current position and row 0 is
        // untouched.
        QCOMPARE(q->rowCount(), deleted ? 2 : 3);
        QCOMPARE(q->text("USE_ID"), deleted ? QStringLiteral("003") : QStringLiteral("002"));
        QCOMPARE(q->valueAt(0, "USE_ID").toString(), QStringLiteral("001"));
        // The switch holds for one delete only.
        sink.clear();
        // The switch was used up by the first delete, so the question is asked again and the test
        // expects the delete to be refused.
        QVERIFY(!q->DeleteRecord());
        QCOMPARE(sink.texts(), QStringList{"请确认是否删除"});
    }

    void deleteHookAbandons()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        // A dependent row that the hook removes.
        TestEnv::exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID) VALUES ('001', 1, 1)");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        bool refuse = true;
        // The hook deletes the dependent rows, then returns false and shows a warning while refuse
        // is set.
        q->setBeforeDelete([&] {
            TestEnv::exec("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = '001'");
            if (refuse)
                ShowWarning(QStringLiteral("删除过程发生错误"));
            return !refuse;
        });
        q->setNoDeleteConfirm(true);
        QVERIFY(!q->DeleteRecord());
        // The cascade ran in the delete's transaction and is undone with it.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_RIGHT_TABLE"), QStringLiteral("1"));
        QCOMPARE(q->rowCount(), 1);
        refuse = false;
        // Set again, because the switch holds for one delete only.
        q->setNoDeleteConfirm(true);
        QVERIFY(q->DeleteRecord());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_RIGHT_TABLE"), QStringLiteral("0"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE"), QStringLiteral("0"));
        QVERIFY(q->isEmpty());
    }

    void cancelAppend()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        addUser("002", "李四");
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        QVERIFY(q->setCurrentRow(1));
        QVERIFY(q->AppendRecord());
        QCOMPARE(q->rowCount(), 3);
        // Silent is set before cancelling, to check that cancelling turns it off.
        q->setSilent(true);
        q->CancelRecord();
        QVERIFY(!q->isSilent());
        QCOMPARE(q->rowCount(), 2);
        // The added row is removed, and row 1, current before the append, is current again.
        QCOMPARE(q->currentRow(), 1);
        QCOMPARE(q->state(), TQnQuery::Browse);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE"), QStringLiteral("2"));
    }

    void askCheck_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes saves") << true;
        QTest::newRow("no keeps editing") << false;
    }
    void askCheck()
    {
        QFETCH(bool, answer);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        sink.queueAnswer(answer);
        addUser("001", "张三", "同名");
        auto q = userQuery();
        TCheckData same;
        same.checkedColumn = QStringLiteral("NOTE");
        same.head = QStringLiteral("SELECT USE_ID FROM SYS_USER_TABLE WHERE ");
        same.message = QStringLiteral("备注重复,是否保存");
        same.ask = true;
        same.conditions = {TCheckFieldsData{QStringLiteral("NOTE"), QStringLiteral("NOTE"), {}, {}, FieldKind::Text}};
        // Appended after the duplicate check, so the number check runs first and passes with 002.
        q->checkData().append(same);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        q->setValue("USE_ID", "002");
        q->setValue("USE_NAME", "李四");
        q->setValue("NOTE", "同名");
        QCOMPARE(q->SaveRecord(), answer);
        QCOMPARE(sink.texts(), QStringList{"备注重复,是否保存"});
        // No keeps the record in Insert and the table at one row.
        QCOMPARE(q->state(), answer ? TQnQuery::Browse : TQnQuery::Insert);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE"),
                 answer ? QStringLiteral("2") : QStringLiteral("1"));
    }

    // A question answered yes is not asked again when the save is repeated.
    void askedOnce()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        sink.queueAnswer(true);
        addUser("001", "张三", "同名");
        auto q = userQuery();
        TCheckData same;
        same.checkedColumn = QStringLiteral("NOTE");
        same.head = QStringLiteral("SELECT USE_ID FROM SYS_USER_TABLE WHERE ");
        same.message = QStringLiteral("备注重复,是否保存");
        same.ask = true;
        same.conditions = {TCheckFieldsData{QStringLiteral("NOTE"), QStringLiteral("NOTE"), {}, {}, FieldKind::Text}};
        // Prepended, so the question comes before the number check.
        q->checkData().prepend(same);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        q->setValue("USE_ID", "001"); // fails the number check after the question
        q->setValue("USE_NAME", "李四");
        q->setValue("NOTE", "同名");
        QVERIFY(!q->SaveRecord());
        // The first save asks, takes the only queued yes, then fails on the number.
        QCOMPARE(sink.texts(), (QStringList{"备注重复,是否保存", "用户编号重复"}));
        q->setValue("USE_ID", "002");
        // The repeated save asks nothing more, so there are still two messages.
        QVERIFY(q->SaveRecord());
        QCOMPARE(sink.texts().size(), 2);
    }

    void lookupCheck_data()
    {
        // A found type copies its name into the record. A missing type refuses the save. An empty
        // type is not checked, because skipWhenEmpty is set.
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("copied");
        QTest::newRow("found, copies") << "001" << true << "文书";
        QTest::newRow("missing refuses") << "009" << false << "";
        QTest::newRow("empty skipped") << "" << true << "";
    }
    void lookupCheck()
    {
        QFETCH(QString, typeId);
        QFETCH(bool, saved);
        QFETCH(QString, copied);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        TestEnv::exec("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                      "VALUES ('001', '文书', 'G001')");
        TQnQuery q;
        q.setTableName("QN_ARCHIVE_MASTER_TABLE");
        // ARCHIVE_TYPE_NAME is a computed column here, filled through copyColumns by the lookup
        // check.
        q.setSql("SELECT M.*, (SELECT ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE T WHERE T.ARCHIVE_TYPE_ID = "
                 "M.ARCHIVE_TYPE_ID) AS ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_MASTER_TABLE M ORDER BY ARCHIVE_ID");
        TCheckData type;
        type.lookup = true;
        type.skipWhenEmpty = true;
        type.checkedColumn = QStringLiteral("ARCHIVE_TYPE_ID");
        type.head = QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE WHERE ");
        type.message = QStringLiteral("档案类别不存在");
        type.copyColumns = QStringLiteral("ARCHIVE_TYPE_NAME");
        type.conditions = {TCheckFieldsData{
            QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), {}, {}, FieldKind::Text}};
        q.SetCheckData({type});
        // ARCHIVE_RECORD_ID is generated with kind T and prefix A, so each added record gets a
        // key.
        TInsertData key{"ARCHIVE_RECORD_ID", "记录编号", {}, 0, {}, nullptr, "T", "A"};
        q.SetInsertData({key});
        QVERIFY(q.OpenQuery());
        QVERIFY(q.AppendRecord());
        q.setValue("ARCHIVE_TYPE_ID", typeId);
        q.setValue("ARCHIVE_ID", "2009000001");
        QCOMPARE(q.SaveRecord(), saved);
        QCOMPARE(sink.texts(), saved ? QStringList() : QStringList{"档案类别不存在"});
        if (saved) {
            QCOMPARE(q.text("ARCHIVE_TYPE_NAME"), copied);
            QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE"), QStringLiteral("1"));
        }
    }

    // A generated number taken meanwhile is drawn again instead of refusing the save.
    void renumberOnClash()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        auto q = userQuery();
        // A running number of width 3 for USE_ID: on an empty table the first one drawn is 001.
        TInsertData number{"USE_ID", "用户编号", {}, 3, {}, nullptr, "C", {}};
        q->insertData().append(number);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        QCOMPARE(q->text("USE_ID"), QStringLiteral("001"));
        q->setValue("USE_NAME", "张三");
        // Another writer takes 001 before the save.
        addUser("001", "别的窗口");
        // The save draws again and stores the record as 002 with no message.
        QVERIFY(q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = '002'"), QStringLiteral("张三"));

        // Not for a check that forbids it.
        q->checkData()[0].noRenumber = true;
        // Check 0 is the duplicate check on USE_ID. Since 001 and 002 exist, the next draw is 003.
        // Once another window takes 003, the save is refused with that check's message instead of
        // drawing again.
        QVERIFY(q->AppendRecord());
        QCOMPARE(q->text("USE_ID"), QStringLiteral("003"));
        q->setValue("USE_NAME", "李四");
        addUser("003", "又一个窗口");
        QVERIFY(!q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList{"用户编号重复"});
    }

    void collectMode()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        // Messages are gathered instead of shown, so the sink stays empty.
        q->setCollectMessages(true);
        QVERIFY(q->OpenQuery());
        for (int i = 0; i < 2; ++i) {
            QVERIFY(q->AppendRecord());
            q->setValue("USE_ID", "001");
            q->setValue("USE_NAME", QStringLiteral("某%1").arg(i));
            QVERIFY(!q->SaveRecord());
            q->CancelRecord();
        }
        QCOMPARE(sink.texts(), QStringList());
        // Two refused saves with the same message leave a single entry.
        QCOMPARE(q->collectedMessages(), QStringList{"用户编号重复"});
    }

    void localMode()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        addUser("002", "李四");
        auto q = userQuery();
        // Edits, additions and deletions stay in the model; the table read below still holds the
        // original names.
        q->setLocalMode(true);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->EditRecord());
        q->setValue("USE_NAME", "改了");
        QVERIFY(q->SaveRecord());
        QVERIFY(q->AppendRecord());
        q->setValue("USE_ID", "003");
        q->setValue("USE_NAME", "新的");
        QVERIFY(q->SaveRecord());
        QVERIFY(q->setCurrentRow(1));
        q->setNoDeleteConfirm(true);
        QVERIFY(q->DeleteRecord());
        QCOMPARE(q->rowCount(), 2);
        // Row 0 was renamed 改了, 003 was added as row 2, and row 1 (李四) was deleted, leaving 改了 and
        // 新的.
        QCOMPARE(q->valueAt(0, "USE_NAME").toString(), QStringLiteral("改了"));
        QCOMPARE(q->valueAt(1, "USE_NAME").toString(), QStringLiteral("新的"));
        QCOMPARE(
            TestEnv::value("SELECT GROUP_CONCAT(USE_NAME) FROM (SELECT USE_NAME FROM SYS_USER_TABLE ORDER BY USE_ID)"),
            QStringLiteral("张三,李四"));
        QCOMPARE(sink.texts(), QStringList());
    }

    void silentModeSkipsChecks()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        QSignalSpy focus(q.get(), &TQnQuery::focusColumnRequested);
        QVERIFY(q->OpenQuery());
        q->setSilent(true);
        QVERIFY(q->AppendRecord());
        q->setValue("USE_ID", "002"); // no name: the required check is off
        QVERIFY(q->SaveRecord());
        QVERIFY(q->isSilent()); // left on until cancelled or switched off
        QVERIFY(q->EditRecord());
        q->setValue("NOTE", QString(31, QLatin1Char('x'))); // but nothing the table cannot hold
        QVERIFY(!q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList{"数据太大,不能保存数据"});
        // Silent mode asks for no focus, even on the refused save.
        QCOMPARE(focus.size(), 0);
        q->CancelRecord();
        // Cancelling turns silent mode off.
        QVERIFY(!q->isSilent());
    }

    // A row being added is saved silently, then edited again and saved (attachments do this).
    void saveThenEditAgain()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        auto q = userQuery();
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        q->setValue("USE_ID", "001");
        q->setValue("USE_NAME", "张三");
        QVERIFY(q->SaveRecord());
        QVERIFY(q->EditRecord());
        q->setValue("NOTE", "有附件");
        // The second save updates the row the first save inserted. The model still holds one row,
        // which the delete then removes.
        QVERIFY(q->SaveRecord());
        QCOMPARE(TestEnv::value("SELECT NOTE FROM SYS_USER_TABLE WHERE USE_ID = '001'"), QStringLiteral("有附件"));
        QCOMPARE(q->rowCount(), 1);
        q->setNoDeleteConfirm(true);
        QVERIFY(q->DeleteRecord());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE"), QStringLiteral("0"));
        QCOMPARE(q->rowCount(), 0);
        QVERIFY(q->isEmpty());
    }

    // A new record never overwrites another row that holds its key.
    void appendNeverOverwrites()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        auto q = userQuery();
        // With no checks the clash reaches the engine, which refuses it and leaves the stored row
        // unchanged.
        q->SetCheckData({});
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        q->setValue("USE_ID", "001");
        q->setValue("USE_NAME", "李四");
        QVERIFY(!q->SaveRecord());
        QCOMPARE(sink.texts(), QStringList{"数据库主键重复"});
        QCOMPARE(TestEnv::value("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = '001'"), QStringLiteral("张三"));
    }

    void footers()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        // Row i has ARCHIVE_ID i and NUMBER_FIELD1 1.5 * i. Its type is 001001 for i up to 6 and
        // 002 otherwise. The prefix condition on 001 keeps rows 1 to 6: count 6, sum 1.5 * 21 =
        // 31.5.
        for (int i = 1; i <= 10; ++i)
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                         "ARCHIVE_ID, NUMBER_FIELD1) VALUES ('R%1', '%2', '%1', %3)")
                              .arg(i)
                              .arg(i <= 6 ? "001001" : "002")
                              .arg(i * 1.5));
        TQnQuery q;
        q.setTableName("QN_ARCHIVE_MASTER_TABLE");
        q.setSql("SELECT * FROM QN_ARCHIVE_MASTER_TABLE WHERE " + Sql::prefixCondition("ARCHIVE_TYPE_ID", "001") +
                 " ORDER BY ARCHIVE_ID");
        TFieldsData id{"ARCHIVE_ID", "档案编号"};
        id.footerKind = "@Count";
        TFieldsData n{"NUMBER_FIELD1", "数量"};
        n.valueKind = FieldKind::Number;
        n.footerKind = "@Sum";
        TFieldsData type{"ARCHIVE_TYPE_ID", "类别"};
        // A footer kind without @ is shown as written.
        type.footerKind = "合计";
        q.SetFieldsData({id, n, type});
        QVERIFY(q.OpenQuery());
        QCOMPARE(q.footerText("ARCHIVE_ID"), QStringLiteral("6"));
        QCOMPARE(q.footerText("NUMBER_FIELD1"), QStringLiteral("31.5"));
        QCOMPARE(q.footerText("ARCHIVE_TYPE_ID"), QStringLiteral("合计"));
        // A column with no descriptor has no footer.
        QCOMPARE(q.footerText("ARCHIVE_NAME"), QString());
        // Row 2 is ARCHIVE_ID 3 holding 4.5, so setting it to 100 gives 31.5 - 4.5 + 100 = 127.
        QVERIFY(q.setCurrentRow(2));
        QVERIFY(q.EditRecord());
        q.setValue("NUMBER_FIELD1", "100");
        QVERIFY(q.SaveRecord());
        QCOMPARE(q.footerText("NUMBER_FIELD1"), QStringLiteral("127"));
        QCOMPARE(q.data(q.index(2, q.columnIndex("NUMBER_FIELD1"))).toString(), QStringLiteral("100"));
        // Deleting row 0 (1.5) gives count 5 and sum 125.5. Adding 0.25 with type 001 then gives 6
        // and 125.75.
        QVERIFY(q.setCurrentRow(0));
        q.setNoDeleteConfirm(true);
        QVERIFY(q.DeleteRecord());
        QCOMPARE(q.footerText("ARCHIVE_ID"), QStringLiteral("5"));
        QCOMPARE(q.footerText("NUMBER_FIELD1"), QStringLiteral("125.5"));
        QVERIFY(q.AppendRecord());
        q.setValue("ARCHIVE_RECORD_ID", "R99");
        q.setValue("ARCHIVE_TYPE_ID", "001");
        q.setValue("NUMBER_FIELD1", "0.25");
        QVERIFY(q.SaveRecord());
        QCOMPARE(q.footerText("ARCHIVE_ID"), QStringLiteral("6"));
        QCOMPARE(q.footerText("NUMBER_FIELD1"), QStringLiteral("125.75"));
        // The same figures from a fresh reading.
        QVERIFY(q.refresh());
        QCOMPARE(q.footerText("ARCHIVE_ID"), QStringLiteral("6"));
        QCOMPARE(q.footerText("NUMBER_FIELD1"), QStringLiteral("125.75"));
    }

    void masterAndDetail()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        TestEnv::exec(
            "INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_ID) VALUES ('M1', '1'), ('M2', '2'), "
            "('M3', '3')");
        TestEnv::exec("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID) "
                      "VALUES ('M1', 'D1', '0001'), ('M1', 'D2', '0002'), ('M2', 'D3', '0001')");
        TQnQuery master, detail;
        master.setTableName("QN_ARCHIVE_MASTER_TABLE");
        master.setSql("SELECT * FROM QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
        detail.setTableName("QN_ARCHIVE_DETAIL_TABLE");
        // The detail is filtered by the master's current ARCHIVE_RECORD_ID, as the counts below
        // show. setMaster also links the master back to the detail, as the next two lines check.
        detail.setMaster(&master, {LinkData{"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", FieldKind::Text}},
                         "SELECT * FROM QN_ARCHIVE_DETAIL_TABLE", " ORDER BY DETAIL_ARCHIVE_ID");
        QCOMPARE(master.QyDetail(), &detail);
        QCOMPARE(detail.QyMaster(), &master);
        // Opening the master opens the detail: M1 has D1 and D2.
        QVERIFY(master.OpenQuery());
        QVERIFY(detail.isOpen());
        QCOMPARE(detail.recordCount(), 2);
        QVERIFY(master.next());
        QCOMPARE(detail.recordCount(), 1);
        QCOMPARE(detail.text("DETAIL_RECORD_ID"), QStringLiteral("D3"));
        QVERIFY(master.next());
        // M3 has no details.
        QCOMPARE(detail.recordCount(), 0);
        // A new detail belongs to the master's row.
        QVERIFY(detail.AppendRecord());
        QCOMPARE(detail.text("ARCHIVE_RECORD_ID"), QStringLiteral("M3"));
        QVERIFY(!master.setCurrentRow(0)); // not while the detail is being edited
        detail.setValue("DETAIL_RECORD_ID", "D4");
        QVERIFY(detail.SaveRecord());
        // Back on M1, the detail again shows its two rows.
        QVERIFY(master.First());
        QCOMPARE(detail.recordCount(), 2);

        // No master row: no detail row can be added.
        master.setSql("SELECT * FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'none'");
        // Changing the master's statement closes the detail until the master is opened again.
        QVERIFY(!detail.isOpen());
        QVERIFY(master.OpenQuery());
        QVERIFY(detail.isOpen());
        QCOMPARE(detail.recordCount(), 0);
        // With no master row, adding a detail is refused with one message.
        QVERIFY(!detail.AppendRecord());
        QCOMPARE(sink.texts(), QStringList{"主数据库页面没有数据纪录，从数据页面不能有新的纪录"});
    }

    // A table without a key: the row id tells identical rows apart.
    void tableWithoutKey()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        // Two identical rows: only the row id tells them apart.
        for (int i = 0; i < 2; ++i)
            TestEnv::exec("INSERT INTO SYS_ARCHIVE_DBGRID_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, "
                          "FIELD_WIDTH) VALUES ('001', 'ArchiveForm', 'DBGrid1', 'ARCHIVE_ID', 80)");
        TQnQuery q;
        q.setTableName("SYS_ARCHIVE_DBGRID_TABLE");
        QVERIFY(q.keyColumns().isEmpty());
        QVERIFY(q.OpenQuery());
        QCOMPARE(q.recordCount(), 2);
        // Editing row 0 changes one of the two rows, so the widths become 80 and 120.
        QVERIFY(q.EditRecord());
        q.setValue("FIELD_WIDTH", 120);
        QVERIFY(q.SaveRecord());
        QCOMPARE(
            TestEnv::value("SELECT GROUP_CONCAT(FIELD_WIDTH) FROM (SELECT FIELD_WIDTH FROM SYS_ARCHIVE_DBGRID_TABLE "
                           "ORDER BY FIELD_WIDTH)"),
            QStringLiteral("80,120"));
        QVERIFY(q.AppendRecord());
        q.setValue("USE_ID", "001");
        q.setValue("FIELD_WIDTH", 80);
        QVERIFY(q.SaveRecord());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ARCHIVE_DBGRID_TABLE"), QStringLiteral("3"));
        QVERIFY(q.setCurrentRow(1));
        q.setNoDeleteConfirm(true);
        // Deleting row 1 removes one row of three.
        QVERIFY(q.DeleteRecord());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ARCHIVE_DBGRID_TABLE"), QStringLiteral("2"));
        QCOMPARE(sink.texts(), QStringList());
    }

    void stampsFromTheContext()
    {
        TestEnv env;
        QVERIFY(env.ok());
        TQnQuery q;
        // Takes the month, day and focus colour from the context; with the clock fixed by init()
        // the test expects 200903 and 20090325.
        q.stampFromContext();
        QCOMPARE(q.yearMonth(), QStringLiteral("200903")); // the working date's month
        QCOMPARE(q.today(), QStringLiteral("20090325"));
        QCOMPARE(q.colorOnFocus(), AppContext::instance().WindowFocusColor);
    }

    void signals_()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        addUser("001", "张三");
        addUser("002", "李四");
        auto q = userQuery();
        QSignalSpy states(q.get(), &TQnQuery::stateChanged);
        QSignalSpy rows(q.get(), &TQnQuery::currentRowChanged);
        QSignalSpy fields(q.get(), &TQnQuery::fieldValueChanged);
        QVERIFY(q->OpenQuery());
        QVERIFY(q->next());
        // Moving to the second row reports row 1.
        QCOMPARE(rows.last().value(0).toInt(), 1);
        QVERIFY(q->EditRecord());
        QCOMPARE(states.last().value(0).value<TQnQuery::State>(), TQnQuery::Edit);
        fields.clear();
        // After the spy is cleared, one setValue must report exactly one change, carrying the
        // column name.
        q->setValue("NOTE", "x");
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.value(0).value(0).toString(), QStringLiteral("NOTE"));
        QVERIFY(!q->setCurrentRow(0)); // the record is saved or cancelled first
        QVERIFY(q->SaveRecord());
        QCOMPARE(states.last().value(0).value<TQnQuery::State>(), TQnQuery::Browse);
        QVERIFY(!q->setValue("NOTE", "y")); // not while browsing
    }
};

QTEST_GUILESS_MAIN(TestQnQuery)
#include "tst_qnquery.moc"
