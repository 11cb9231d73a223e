/*
 * Tests DataRemoval's three removals, each against a fresh TestEnv that fill loads with two
 * archives under types 001 and 002, their details, file and picture rows, copy files under
 * DataFile, and lendings. Each test runs one removal and checks which rows and copies remain. A
 * removal whose SQL fails must leave every row and copy in place, and removing all archive data
 * must take away a linked attachment folder without touching what it points to.
 */
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/maintenance/DataRemoval.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// Each removal with its cascade: what goes, what stays, and the stored copies deleted only for rows that went.
class TestDataRemoval : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    QString copy(const QString& key) const
    {
        // Copies are named by their record key directly under DataFile in the installation folder.
        return QDir(m_env->installDir()).filePath(QStringLiteral("DataFile/") + key);
    }
    void storeCopy(const QString& key)
    {
        QFile f(copy(key));
        // QVERIFY inside this helper only returns from it, so a failed open is recorded and fill
        // goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("stored copy");
    }
    static QString count(const QString& table)
    {
        // Returns the count as text, so callers compare it with strings like "1".
        return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

    // Archive A1 (type 001) and A2 (type 002), each with a detail, a file and picture on the archive and on the
    // detail, and a lending; A1's lending is returned.
    void fill()
    {
        // Builds archive A1 of type 001 and A2 of type 002, each with detail D1 or D2; the file
        // and picture keys carry the same digit.
        for (const char* a : {"1", "2"}) {
            const QString n = QString::fromLatin1(a);
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID) "
                                         "VALUES('A%1','00%1')")
                              .arg(n));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID) "
                                         "VALUES('A%1','D%1')")
                              .arg(n));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,"
                                         "FILE_TITLE_NAME) VALUES('MF%1','A%1','合同.pdf')")
                              .arg(n));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,"
                                         "ARCHIVE_RECORD_ID,PICTURE_TITLE_NAME) VALUES('MP%1','A%1','封面.jpg')")
                              .arg(n));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,DETAIL_RECORD_ID,"
                                         "FILE_TITLE_NAME) VALUES('DF%1','D%1','附件.doc')")
                              .arg(n));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,"
                                         "DETAIL_RECORD_ID,PICTURE_TITLE_NAME) VALUES('DP%1','D%1','图.jpg')")
                              .arg(n));
            // The detail file and picture tables hold only the key of the matching detail-level
            // row.
            TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_DETAIL_FILE_TABLE VALUES('DF%1')").arg(n));
            TestEnv::exec(QStringLiteral("INSERT INTO QN_DARCHIVE_DETAIL_PICTURE_TABLE VALUES('DP%1')").arg(n));
            // A stored copy is written for every file and picture row, so removals can be checked
            // on disk too.
            for (const char* prefix : {"MF", "MP", "DF", "DP"})
                storeCopy(QLatin1String(prefix) + n);
        }
        // L1 is lent in May 2003 and returned in June 2003; L2, lent in July 2003, has no return
        // date.
        TestEnv::exec(
            QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE(ARCHIVE_RECORD_ID,LEND_ID,LEND_DATE,RETURN_DATE) "
                           "VALUES('A1','L1','2003-05-01','2003-06-01')"));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_LEND_TABLE(ARCHIVE_RECORD_ID,LEND_ID,LEND_DATE) "
                                     "VALUES('A2','L2','2003-07-01')"));
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        fill();
    }
    void cleanup() { m_env.reset(); }

    void lendingsOfAYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("left");
        // In 2003 only the returned L1 goes; L2 stays because it was never returned, and other
        // years touch neither.
        QTest::newRow("2003: the returned one goes") << 2003 << QStringList{QStringLiteral("L2")};
        QTest::newRow("2002: nothing") << 2002 << QStringList{QStringLiteral("L1"), QStringLiteral("L2")};
        QTest::newRow("2004: nothing") << 2004 << QStringList{QStringLiteral("L1"), QStringLiteral("L2")};
    }
    void lendingsOfAYear()
    {
        QFETCH(int, year);
        // Starts at -1, so the check below also shows the count is written when nothing is
        // removed.
        qint64 removed = -1;
        QString error;
        QVERIFY2(DataRemoval::removeLendingsOfYear(year, &removed, &error), qPrintable(error));
        QTEST(lookupColumn(QStringLiteral("SELECT LEND_ID FROM QN_ARCHIVE_LEND_TABLE ORDER BY 1")), "left");
        // The reported count must equal the two seeded lendings minus those still present.
        QCOMPARE(removed, 2 - lookupColumn(QStringLiteral("SELECT LEND_ID FROM QN_ARCHIVE_LEND_TABLE")).size());
    }

    // The archives of a condition go with everything that hangs on them; the others keep theirs.
    void archivesOfACondition()
    {
        qint64 removed = 0;
        QString error;
        // The condition is an SQL fragment on the master table; it selects A1 only.
        QVERIFY2(DataRemoval::removeArchives(QStringLiteral("(ARCHIVE_TYPE_ID = '001')"), m_env->installDir(), &removed,
                                             &error),
                 qPrintable(error));
        QCOMPARE(removed, 1);
        // Each dependent table must keep just A2's single row.
        for (const char* table :
             {"QN_ARCHIVE_MASTER_TABLE", "QN_ARCHIVE_DETAIL_TABLE", "QN_MARCHIVE_MASTER_FILE_TABLE",
              "QN_MARCHIVE_MASTER_PICTURE_TABLE", "QN_DARCHIVE_MASTER_FILE_TABLE", "QN_DARCHIVE_MASTER_PICTURE_TABLE",
              "QN_DARCHIVE_DETAIL_FILE_TABLE", "QN_DARCHIVE_DETAIL_PICTURE_TABLE", "QN_ARCHIVE_LEND_TABLE"})
            QVERIFY2(count(QLatin1String(table)) == QLatin1String("1"), table);
        // A1's copies are deleted from disk while A2's remain.
        for (const char* prefix : {"MF", "MP", "DF", "DP"}) {
            QVERIFY2(!QFile::exists(copy(QLatin1String(prefix) + QLatin1Char('1'))), prefix);
            QVERIFY2(QFile::exists(copy(QLatin1String(prefix) + QLatin1Char('2'))), prefix);
        }
    }

    // A statement that fails takes nothing away: no row, no stored copy.
    void failedRemovalKeepsEverything()
    {
        qint64 removed = 0;
        QString error;
        QVERIFY(
            !DataRemoval::removeArchives(QStringLiteral("NO_SUCH_COLUMN = 1"), m_env->installDir(), &removed, &error));
        QVERIFY(!error.isEmpty());
        // Both archives and A1's stored copy survive the failed removal.
        QCOMPARE(count(QStringLiteral("QN_ARCHIVE_MASTER_TABLE")), QStringLiteral("2"));
        QVERIFY(QFile::exists(copy(QStringLiteral("MF1"))));
    }

    void allArchiveData()
    {
        // A link in place of the attachment folder is removed as a link: what it points to stays.
        const QString elsewhere = m_env->path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QFile keep(QDir(elsewhere).filePath(QStringLiteral("keep")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QString error;
        QVERIFY2(DataRemoval::removeAllArchiveData(m_env->installDir(), &error), qPrintable(error));
        for (const char* table : {"QN_ARCHIVE_MASTER_TABLE", "QN_ARCHIVE_DETAIL_TABLE", "QN_MARCHIVE_MASTER_FILE_TABLE",
                                  "QN_DARCHIVE_MASTER_PICTURE_TABLE", "QN_ARCHIVE_LEND_TABLE"})
            QVERIFY2(count(QLatin1String(table)) == QLatin1String("0"), table);
        // The DataFile folder itself is gone, yet the database remains.
        QVERIFY(!QFileInfo::exists(QDir(m_env->installDir()).filePath(QStringLiteral("DataFile"))));
        QVERIFY(Database::hasDatabase(m_env->databaseDir()));

        // DataFile is recreated as a link to the outside folder; the second removal deletes the
        // link, and the file it pointed to stays.
        QVERIFY(QFile::link(elsewhere, QDir(m_env->installDir()).filePath(QStringLiteral("DataFile"))));
        QVERIFY(DataRemoval::removeAllArchiveData(m_env->installDir(), &error));
        QVERIFY(QFile::exists(keep.fileName()));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDataRemoval)
#include "tst_dataremoval.moc"
