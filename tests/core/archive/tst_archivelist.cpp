#include "TestSupport.h"

#include "core/archive/ArchiveFields.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"

#include <QSqlQuery>
#include <QtTest>

// The archive list is sorted by whatever column the configuration offers, on the whole catalogue or on a
// type branch: every such order is served by an index, never by sorting the rows.
class TestArchiveList : public QObject
{
    Q_OBJECT

    static QString plan(const QString& sql)
    {
        QSqlQuery q(Database::db());
        if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            return QStringLiteral("failed: ") + sql;
        QStringList lines;
        while (q.next())
            lines << q.value(3).toString();
        return lines.join(QLatin1Char('\n'));
    }

private slots:
    void sortedByAnIndex_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        for (const QString& c : Schema::genericColumns()) {
            QTest::newRow(qPrintable(c + " whole catalogue")) << c << QString();
            QTest::newRow(qPrintable(c + " branch")) << c << QStringLiteral("001002");
        }
    }
    void sortedByAnIndex()
    {
        QFETCH(QString, column);
        QFETCH(QString, type);
        TestEnv env;
        QVERIFY(env.ok());
        ArchiveFields::Fields fields;
        ArchiveFields::Field f;
        f.name = column;
        f.caption = QStringLiteral("列");
        f.sortOffered = true;
        fields << f;
        QString condition = ArchiveFields::branchCondition(type);
        const QString search = QStringLiteral("ARCHIVE_NAME LIKE '%合同%'");
        condition = condition.isEmpty() ? search : search + QStringLiteral(" AND ") + condition;
        const QString list = ArchiveFields::listStatement(fields, condition, QStringLiteral(" ORDER BY ") + column);
        // The rows of one window, as the list reads them: the row ids in order, then the rows by id.
        const QString window = QStringLiteral("SELECT QN_ROWID_ FROM (SELECT rowid AS QN_ROWID_,") +
                               list.mid(QStringLiteral("SELECT").size()) + QStringLiteral(") LIMIT 64 OFFSET 0");
        const QString p = plan(window);
        QVERIFY2(!p.contains(QLatin1String("TEMP B-TREE")), qPrintable(p));
        QVERIFY2(p.contains(QLatin1String("INDEX IX_QN_ARCHIVE_MASTER_TABLE")), qPrintable(p));
        // The type is tested from the index, without reading the rows, when nothing else needs them.
        const QString branchOnly = QStringLiteral("SELECT rowid FROM QN_ARCHIVE_MASTER_TABLE WHERE ") +
                                   (type.isEmpty() ? QStringLiteral("1 = 1") : ArchiveFields::branchCondition(type)) +
                                   QStringLiteral(" ORDER BY ") + column + QStringLiteral(" LIMIT 64");
        const QString covering = plan(branchOnly);
        QVERIFY2(covering.contains(QLatin1String("COVERING INDEX")) && !covering.contains(QLatin1String("TEMP B-TREE")),
                 qPrintable(covering));
    }

    // Text columns list in GBK order (pinyin for the common characters), read from an index: the sort key the
    // program's connection keeps beside the text, on insert and on every change of the text.
    void textListsInGbkOrder_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        for (const QString& c : {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("TEXT_FIELD3"),
                                 QStringLiteral("TEXT_FIELD12"), QStringLiteral("TEXT_NOTE")}) {
            QTest::newRow(qPrintable(c + " whole catalogue")) << c << QString();
            QTest::newRow(qPrintable(c + " branch")) << c << QStringLiteral("001");
        }
    }
    void textListsInGbkOrder()
    {
        QFETCH(QString, column);
        QFETCH(QString, type);
        TestEnv env;
        QVERIFY(env.ok());
        // Code points order them 中 张 李 王 阿; GBK gives 阿 李 王 张 中.
        const QStringList texts{"中国", "张三", "李四", "王五", "阿姨", "Zeta"};
        int n = 0;
        for (const QString& t : texts)
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                         "%1) VALUES ('A%2', '001001', %3)")
                              .arg(column)
                              .arg(++n)
                              .arg(Sql::quote(t)));
        // A change of the text moves the row.
        TestEnv::exec(
            QStringLiteral("UPDATE QN_ARCHIVE_MASTER_TABLE SET %1 = '波' WHERE ARCHIVE_RECORD_ID = 'A1'").arg(column));
        ArchiveFields::Fields fields;
        ArchiveFields::Field f;
        f.name = column;
        f.caption = QStringLiteral("列");
        f.sortOffered = true;
        fields << f;
        const QString list = ArchiveFields::listStatement(fields, ArchiveFields::branchCondition(type),
                                                          QStringLiteral(" ORDER BY ") + column);
        QCOMPARE(lookupColumn(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM (") + list + QLatin1Char(')')),
                 (QStringList{"Zeta", "阿姨", "波", "李四", "王五", "张三"}));
        const QString window = QStringLiteral("SELECT QN_ROWID_ FROM (SELECT rowid AS QN_ROWID_,") +
                               list.mid(QStringLiteral("SELECT").size()) + QStringLiteral(") LIMIT 64 OFFSET 0");
        const QString p = plan(window);
        QVERIFY2(!p.contains(QLatin1String("TEMP B-TREE")), qPrintable(p));
        QVERIFY2(p.contains(QLatin1String("INDEX IX_QN_ARCHIVE_MASTER_TABLE")), qPrintable(p));
    }

    // The branch condition selects a type and everything below it, and nothing beside it.
    void branchCondition_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("listed");
        QTest::newRow("root") << "G001"
                              << "001,001001,001002,002,010";
        QTest::newRow("first level") << "001"
                                     << "001,001001,001002";
        QTest::newRow("second level") << "001002"
                                      << "001002";
        QTest::newRow("quote in key") << "0'1"
                                      << "";
    }
    void branchCondition()
    {
        QFETCH(QString, type);
        QFETCH(QString, listed);
        TestEnv env;
        QVERIFY(env.ok());
        int n = 0;
        for (const char* t : {"001", "001001", "001002", "002", "010"})
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID) "
                                         "VALUES ('A%1', '%2')")
                              .arg(++n)
                              .arg(QLatin1String(t)));
        const QString condition = ArchiveFields::branchCondition(type);
        const QString sql = QStringLiteral("SELECT group_concat(ARCHIVE_TYPE_ID) FROM (SELECT ARCHIVE_TYPE_ID FROM "
                                           "QN_ARCHIVE_MASTER_TABLE") +
                            (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) +
                            QStringLiteral(" ORDER BY ARCHIVE_TYPE_ID)");
        QCOMPARE(TestEnv::value(sql), listed);
    }
};

QTEST_MAIN(TestArchiveList)
#include "tst_archivelist.moc"
