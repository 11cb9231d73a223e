/*
 * Checks RunFind, which reopens a query with a search statement under the progress window and
 * reports through the message sink how many records matched. The application is set up once for
 * the run, each test uses its own database from TestEnv, and RecordingSink captures the messages
 * instead of showing them.
 */
#include "ComponentTestSupport.h"

#include "TestSupport.h"
#include "core/common/MessageSink.h"
#include "core/query/QnQuery.h"
#include "gui/dialogs/RunFind.h"

// A search run under the progress window ends with the number of records found.
class TestRunFind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }

    void counts()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        RecordingSink sink;
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_ID, USE_NAME) VALUES ('001', '张三'), "
                                     "('002', '李四'), ('003', '王五')"));
        TQnQuery query;
        query.setSql(QStringLiteral("SELECT * FROM SYS_USER_TABLE"));
        QVERIFY(query.OpenQuery());
        // Of the rows 001, 002 and 003, the condition USE_ID >= '002' matches two, so the query
        // ends with two records and a single count message.
        QVERIFY(RunFind(&query, QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE USE_ID >= '002'")));
        QCOMPARE(query.recordCount(), 2);
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("共找到 2 个符合条件的纪录")}));
        sink.clear();
        QVERIFY(RunFind(&query, QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE USE_ID = 'x'")));
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("没有找到符合条件的纪录")}));
        // The cursor set while searching must be removed again on every path, the empty result
        // included.
        QVERIFY(!QApplication::overrideCursor());
        // A statement the database refuses: the query says so, no count follows.
        sink.clear();
        // A statement the database refuses makes RunFind return false, and the cursor is still
        // restored.
        QVERIFY(!RunFind(&query, QStringLiteral("SELECT * FROM NO_SUCH_TABLE")));
        QVERIFY(!sink.texts().contains(QStringLiteral("没有找到符合条件的纪录")));
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestRunFind)
#include "tst_runfind.moc"
