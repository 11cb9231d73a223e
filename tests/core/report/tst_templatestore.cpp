/*
 * Tests TemplateStore, which keeps report template streams either as files in a folder or in a
 * named database table, as chosen by a TemplatePlace. Each stream is registered in
 * SYS_PRINT_NAME_TABLE under a group and a print id. Helpers build a sample stream through
 * TReportControl, count registry rows for an id and list the BX* entries of a folder. The slots
 * check which ids are accepted, the add, read, write, rename and delete cycle, and that failures
 * forced by database triggers leave nothing half done. They also check that links and folders are
 * not written over and that quotes stay plain text.
 */
#include "TestSupport.h"

#include "core/report/ReportControl.h"
#include "core/report/TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Lays the table out before saving; different texts give streams that compare unequal.
QByteArray sampleStream(const QString& text)
{
    TReportControl c;
    c.newTable(2, 2);
    c.line(0)->cell(0)->setText(text);
    c.layout();
    return c.saveToBytes();
}

// Returns empty when the file cannot be opened, so a missing file compares unequal to any stream.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the rows of every group that name the id.
int registryRows(const QString& printId)
{
    return TestEnv::value(
               QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = '%1'").arg(printId))
        .toInt();
}

// QDir::System widens the listing beyond regular files, so any leftover entry named BX* is
// counted.
QStringList templateFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("BX*")}, QDir::Files | QDir::System);
}

} // namespace

class TestTemplateStore : public QObject
{
    Q_OBJECT

private slots:
    // Digit-only and BX-prefixed ids are accepted. Empty ids, path parts, separators, a leading
    // '-', spaces, non-ASCII characters and a 27-character id are refused.
    void safeIdentifiers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("safe");
        QTest::newRow("delivered") << QStringLiteral("200700000007") << true;
        QTest::newRow("generated") << QStringLiteral("BX251213011500123") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("path") << QStringLiteral("../vuzazo.db") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("option") << QStringLiteral("-rf") << false;
        QTest::newRow("blank") << QStringLiteral("a b") << false;
        QTest::newRow("chinese") << QStringLiteral("报表") << false;
        QTest::newRow("too long") << QString(27, QLatin1Char('A')) << false;
    }
    void safeIdentifiers()
    {
        QFETCH(QString, id);
        QFETCH(bool, safe);
        QCOMPARE(TemplateStore::isSafePrintId(id), safe);
        // A refused id must also make writeStream and readStream fail with an error text, not only
        // isSafePrintId.
        if (!safe) {
            TestEnv env;
            QVERIFY2(env.ok(), qPrintable(env.error()));
            const TemplatePlace place{env.databaseDir(), {}};
            QString error;
            QVERIFY(!TemplateStore::writeStream(place, id, sampleStream(QStringLiteral("x")), &error));
            QVERIFY(!error.isEmpty());
            QByteArray read;
            QVERIFY(!TemplateStore::readStream(place, id, &read, &error));
        }
    }

    // A new template is stored first and registered afterwards, in the folder or in the template table; it
    // reads back byte for byte, and deleting it takes row and stream.
    void addReadDelete_data()
    {
        QTest::addColumn<bool>("inTable");
        QTest::newRow("folder") << false;
        QTest::newRow("table") << true;
    }
    void addReadDelete()
    {
        QFETCH(bool, inTable);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // TemplatePlace takes a folder or a table name; an empty folder with a table name stores
        // the stream in that table.
        const TemplatePlace place = inTable ? TemplatePlace{{}, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE")}
                                            : TemplatePlace{env.databaseDir(), {}};
        const QByteArray stream = sampleStream(QStringLiteral("档案目录"));
        QString id, error;
        QVERIFY2(TemplateStore::addTemplate(
                     place, {QStringLiteral("ArchiveForm"), {}, QStringLiteral("目录"), QStringLiteral("M")}, stream,
                     &id, &error),
                 qPrintable(error));
        // Generated ids start with BX and must pass the same id check.
        QVERIFY(id.startsWith(QStringLiteral("BX")));
        QVERIFY(TemplateStore::isSafePrintId(id));
        QCOMPARE(registryRows(id), 1);
        const auto entry = TemplateStore::find(QStringLiteral("ArchiveForm"), id);
        QVERIFY(entry);
        QCOMPARE(entry->printName, QStringLiteral("目录"));
        QCOMPARE(entry->printType, QStringLiteral("M"));
        QByteArray read;
        QVERIFY2(TemplateStore::readStream(place, id, &read, &error), qPrintable(error));
        QCOMPARE(read, stream);

        // Changed in place.
        const QByteArray changed = sampleStream(QStringLiteral("改过"));
        // writeStream on an existing id replaces its stream, and renameTemplate changes only the
        // registered name.
        QVERIFY(TemplateStore::writeStream(place, id, changed, &error));
        QVERIFY(TemplateStore::readStream(place, id, &read, &error));
        QCOMPARE(read, changed);
        QVERIFY(TemplateStore::renameTemplate(QStringLiteral("ArchiveForm"), id, QStringLiteral("新标题"), &error));
        QCOMPARE(TemplateStore::find(QStringLiteral("ArchiveForm"), id)->printName, QStringLiteral("新标题"));

        QVERIFY2(TemplateStore::deleteTemplate(place, QStringLiteral("ArchiveForm"), id, &error), qPrintable(error));
        QCOMPARE(registryRows(id), 0);
        // After deletion the read fails with a different message for each place; the folder
        // message includes the file path in native separators.
        QVERIFY(!TemplateStore::readStream(place, id, &read, &error));
        if (inTable) {
            QCOMPARE(error, QStringLiteral("数据库里没有找到报表模版文件"));
        } else {
            QCOMPARE(error, QStringLiteral("报表模版文件:") +
                                QDir::toNativeSeparators(TemplateStore::filePath(place, id)) +
                                QStringLiteral("\r\n没有找到报表模版文件"));
            // No file whose name starts with the id may remain in the folder.
            QVERIFY(QDir(env.databaseDir()).entryList({id + QStringLiteral("*")}, QDir::Files).isEmpty());
        }
    }

    // A registration that fails leaves no stream behind; a deletion that fails leaves row and file.
    void failuresLeaveNothingHalfDone()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const TemplatePlace place{env.databaseDir(), {}};
        // The trigger aborts every insert into the registry, so registration fails after the
        // stream would have been stored.
        TestEnv::exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON SYS_PRINT_NAME_TABLE "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QString id, error;
        QVERIFY(!TemplateStore::addTemplate(
            place, {QStringLiteral("ArchiveForm"), {}, QStringLiteral("目录"), QStringLiteral("M")},
            sampleStream(QStringLiteral("a")), &id, &error));
        // A failed add leaves the id empty and no BX* entry behind.
        QVERIFY(id.isEmpty());
        QVERIFY2(templateFiles(env.databaseDir()).isEmpty(), qPrintable(templateFiles(env.databaseDir()).join(',')));
        TestEnv::exec(QStringLiteral("DROP TRIGGER refuse_insert"));

        const QByteArray stream = sampleStream(QStringLiteral("b"));
        QVERIFY(TemplateStore::addTemplate(
            place, {QStringLiteral("ArchiveForm"), {}, QStringLiteral("b"), QStringLiteral("M")}, stream, &id, &error));
        // A trigger that aborts deletes makes deleteTemplate fail, and both the row and the file
        // bytes must remain.
        TestEnv::exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON SYS_PRINT_NAME_TABLE "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(!TemplateStore::deleteTemplate(place, QStringLiteral("ArchiveForm"), id, &error));
        QCOMPARE(registryRows(id), 1);
        QCOMPARE(fileBytes(TemplateStore::filePath(place, id)), stream);
        TestEnv::exec(QStringLiteral("DROP TRIGGER refuse_delete"));

        // A stream another group's row still names stays when one row goes.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                     "VALUES('QueryArchiveLendForm','%1','同一个','M')")
                          .arg(id));
        // The same id now has rows in two groups. Removing one row keeps the file; only removing
        // the last row deletes it.
        QVERIFY(TemplateStore::deleteTemplate(place, QStringLiteral("ArchiveForm"), id, &error));
        QCOMPARE(fileBytes(TemplateStore::filePath(place, id)), stream);
        QVERIFY(TemplateStore::deleteTemplate(place, QStringLiteral("QueryArchiveLendForm"), id, &error));
        QVERIFY(!QFile::exists(TemplateStore::filePath(place, id)));
    }

    // The rename of a finished file never goes through a link or over a folder of that name.
    void linksAndFoldersAreRefused()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const QString outside = env.path(QStringLiteral("outside.txt"));
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const TemplatePlace place{env.databaseDir(), {}};
        // LINKED is a symbolic link to a file outside the store, and FOLDER is a directory.
        // writeStream must refuse both, leaving the outside file's contents and the directory in
        // place.
        QVERIFY(QFile::link(outside, TemplateStore::filePath(place, QStringLiteral("LINKED"))));
        QVERIFY(QDir(env.databaseDir()).mkdir(QStringLiteral("FOLDER")));
        QString error;
        QVERIFY(
            !TemplateStore::writeStream(place, QStringLiteral("LINKED"), sampleStream(QStringLiteral("x")), &error));
        QVERIFY(
            !TemplateStore::writeStream(place, QStringLiteral("FOLDER"), sampleStream(QStringLiteral("x")), &error));
        QCOMPARE(fileBytes(outside), QByteArray("keep"));
        QVERIFY(QFileInfo(TemplateStore::filePath(place, QStringLiteral("FOLDER"))).isDir());
        QByteArray read;
        // Reading a directory as a template also fails.
        QVERIFY(!TemplateStore::readStream(place, QStringLiteral("FOLDER"), &read, &error));
    }

    // Titles and groups with quotes are values, not SQL.
    void quotesStayText()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const TemplatePlace place{env.databaseDir(), {}};
        // The title holds quote characters that would change an SQL statement if they were pasted
        // into its text.
        const QString title = QStringLiteral("O'Brien' OR '1'='1");
        QString id, error;
        QVERIFY2(TemplateStore::addTemplate(place, {QStringLiteral("Group'X"), {}, title, QStringLiteral("M")},
                                            sampleStream(QStringLiteral("q")), &id, &error),
                 qPrintable(error));
        // Listing by the quoted group finds exactly one row, with the title unchanged.
        const QList<TemplateEntry> rows = TemplateStore::list(QStringLiteral("Group'X"), QStringLiteral("M"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().printName, title);
        // A group name holding an always-true condition matches no row, so it is compared as a
        // value.
        QVERIFY(TemplateStore::list(QStringLiteral("ArchiveForm' OR '1'='1"), QString()).isEmpty());
    }
};

QTEST_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
