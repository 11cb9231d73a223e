#include "TestSupport.h"

#include "core/db/Database.h"
#include "core/report/ReportControl.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Outcome of one run of the program; status stays -1 when the run did not finish in time or did
// not exit normally.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VUZAZO_CLI), args);
    Run r;
    // After two minutes the run is given up: a program that blocks, for example reading a pipe,
    // comes back with status -1 and empty streams instead of hanging the test.
    if (!p.waitForFinished(120000))
        return r;
    // A crash counts as status -1, so it can never pass for exit code 0 or 1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which fails any comparison with non-empty
    // expected bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReportCli : public QObject
{
    Q_OBJECT

private slots:
    void showAndConvert()
    {
        TestEnv env(false);
        TReportControl c;
        // A 3 x 3 table; the third cell of each of the three lines is selected and merged, so cell
        // (0,2) owns a block reaching down to (2,2).
        QVERIFY(c.newTable(3, 3));
        c.selectCell(c.line(0)->cell(2));
        c.selectCell(c.line(1)->cell(2));
        c.selectCell(c.line(2)->cell(2));
        QVERIFY(c.mergeCells());
        c.line(0)->cell(0)->setText(QStringLiteral("档案编号"));
        c.line(1)->cell(1)->setDiagonal(0x0101);
        const QString in = env.path(QStringLiteral("in.rep"));
        QVERIFY(c.saveToFile(in));

        const Run show = cli({QStringLiteral("template"), QStringLiteral("show"), in});
        QCOMPARE(show.status, 0);
        // show prints the template as one JSON object holding the version, the page and, per line,
        // its cells with text, font and merge information.
        const QJsonObject json = QJsonDocument::fromJson(show.out).object();
        QCOMPARE(json.value("version").toString(), QStringLiteral("0xAA57"));
        QCOMPARE(json.value("page").toObject().value("width").toInt(), 758);
        const QJsonArray lines = json.value("lines").toArray();
        QCOMPARE(lines.size(), 3);
        const QJsonObject first = lines[0].toObject().value("cells").toArray()[0].toObject();
        QCOMPARE(first.value("text").toString(), QStringLiteral("档案编号"));
        QCOMPARE(first.value("font").toObject().value("face").toString(), QStringLiteral("宋体"));
        const QJsonObject owner = lines[0].toObject().value("cells").toArray()[2].toObject();
        QCOMPARE(owner.value("merged").toArray().size(), 2);
        QCOMPARE(owner.value("merged").toArray()[1].toArray(), (QJsonArray{2, 2}));
        const QJsonObject covered = lines[2].toObject().value("cells").toArray()[2].toObject();
        QCOMPARE(covered.value("owner").toArray(), (QJsonArray{0, 2}));

        const QString out = env.path(QStringLiteral("out.rep"));
        // Converting an unchanged template must write exactly the bytes it read.
        QCOMPARE(cli({QStringLiteral("template"), QStringLiteral("convert"), in, out}).status, 0);
        QCOMPARE(readFile(out), readFile(in));

        QFile bad(env.path(QStringLiteral("bad.rep")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Three bytes that do not make a template; show must refuse them with exit 1 and a format
        // message on standard error.
        bad.write("\x55\xAA\x00");
        bad.close();
        const Run refused = cli({QStringLiteral("template"), QStringLiteral("show"), bad.fileName()});
        QCOMPARE(refused.status, 1);
        QVERIFY(QString::fromUtf8(refused.err).contains(QStringLiteral("格式不正确")));
    }

    void reportToPdf()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        TestEnv::exec(
            QStringLiteral("INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','档案室')"));
        // Sixty archives whose ARCHIVE_ID is 2009 followed by the number in six digits: i = 7
        // gives record A7 with ARCHIVE_ID 2009000007, so ordering by ARCHIVE_ID follows the
        // insertion order.
        for (int i = 1; i <= 60; ++i)
            TestEnv::exec(
                QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,ARCHIVE_NAME,"
                               "ARCHIVE_TYPE_ID) VALUES('A%1','2009%2','文件%1','001')")
                    .arg(i)
                    .arg(i, 6, 10, QLatin1Char('0')));
        const QString db = Database::databaseFile(env.databaseDir());
        Database::close(); // the command opens the database itself

        const QString pdf = env.path(QStringLiteral("list.pdf"));
        // The delivered archive list, named by its identifier; the columns bind by the captions the screens
        // use, so the template fills from a plain SELECT.
        const Run r = cli(
            {QStringLiteral("report"), QStringLiteral("200700000007"), QStringLiteral("--install-dir"),
             env.installDir(), QStringLiteral("--sql"),
             QStringLiteral("SELECT *, '文书' AS ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"),
             QStringLiteral("--pdf"), pdf, QStringLiteral("--var"), QStringLiteral("单位名称=第二档案室")});
        QVERIFY2(r.status == 0, r.err.constData());
        // The 60 rows fill two pages of this template, which the command reports on standard
        // output, and the written file must start with the PDF signature.
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("已生成 2 页")), r.out.constData());
        QCOMPARE(readFile(pdf).left(5), QByteArray("%PDF-"));

        // A statement that writes is refused and changes nothing.
        const Run w =
            cli({QStringLiteral("report"), QStringLiteral("200700000007"), QStringLiteral("--install-dir"),
                 env.installDir(), QStringLiteral("--sql"), QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE"),
                 QStringLiteral("--pdf"), env.path(QStringLiteral("x.pdf"))});
        // The refused DELETE must leave all 60 rows, checked after reopening the database here.
        QCOMPARE(w.status, 1);
        QVERIFY(Database::open(env.databaseDir()) == Database::OpenResult::Ok);
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE")), QStringLiteral("60"));
        Database::close();

        // A template that is not there is named.
        const Run m = cli({QStringLiteral("report"), QStringLiteral("nosuch.rpt"), QStringLiteral("--install-dir"),
                           env.installDir(), QStringLiteral("--sql"), QStringLiteral("SELECT 1"),
                           QStringLiteral("--pdf"), env.path(QStringLiteral("m.pdf"))});
        QCOMPARE(m.status, 1);
        QVERIFY2(QString::fromUtf8(m.err).contains(QStringLiteral("报表文件不存在: nosuch.rpt")), m.err.constData());
        Q_UNUSED(db);
    }
    // Statements from outside that would change the database or create files: refused while prepared, so
    // the database keeps its journal mode and no file appears at a path they name.
    // The statement's text, for report or export, and the output the command would write.
    static QStringList sqlCommand(const QString& command, const TestEnv& env, const QString& sql)
    {
        // export writes an .xlsx file and report writes a PDF through the template named by its
        // identifier; both outputs lie in the test folder, where sqlThatMustNotAct checks that
        // they never appear.
        if (command == QLatin1String("export"))
            return {command,
                    QStringLiteral("--install-dir"),
                    env.installDir(),
                    QStringLiteral("--sql"),
                    sql,
                    QStringLiteral("--xlsx"),
                    env.path(QStringLiteral("x.xlsx"))};
        return {QStringLiteral("report"), QStringLiteral("200700000007"),   QStringLiteral("--install-dir"),
                env.installDir(),         QStringLiteral("--sql"),          sql,
                QStringLiteral("--pdf"),  env.path(QStringLiteral("x.pdf"))};
    }

    void sqlThatMustNotAct_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("file"); // a file the statement would create, relative to the test folder
        for (const char* command : {"report", "export"}) {
            QTest::addRow("%s: journal mode", command) << command << "PRAGMA journal_mode=WAL"
                                                       << "";
            QTest::addRow("%s: query_only off", command) << command << "PRAGMA query_only=OFF"
                                                         << "";
            QTest::addRow("%s: attach", command) << command << "ATTACH 'attached.db' AS x"
                                                 << "attached.db";
            QTest::addRow("%s: vacuum into", command) << command << "VACUUM INTO 'copy.db'"
                                                      << "copy.db";
            QTest::addRow("%s: vacuum", command) << command << "VACUUM"
                                                 << "";
            // A read comes first and a write second, so the refusal must cover the whole text and
            // not only its first statement.
            QTest::addRow("%s: write after a read", command)
                << command << "SELECT 1; DELETE FROM QN_ARCHIVE_MASTER_TABLE"
                << "";
            QTest::addRow("%s: create", command) << command << "CREATE TABLE T_X (A)"
                                                 << "";
        }
    }
    void sqlThatMustNotAct()
    {
        QFETCH(QString, command);
        QFETCH(QString, sql);
        QFETCH(QString, file);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // One row gives a count that must still be 1 afterwards.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,ARCHIVE_NAME,"
                                     "ARCHIVE_TYPE_ID) VALUES('A1','1','a','001')"));
        Database::close();
        QString statement = sql;
        // File names in the statement become absolute paths in the test folder, so any file the
        // statement managed to create would be found there.
        if (!file.isEmpty())
            statement.replace(file, env.path(file));
        const Run r = cli(sqlCommand(command, env, statement));
        QCOMPARE(r.status, 1);
        QVERIFY2(!QString::fromUtf8(r.err).contains(statement), r.err.constData()); // a reason, not the SQL
        if (!file.isEmpty())
            QVERIFY(!QFileInfo::exists(env.path(file)));
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("x.pdf"))));
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("x.xlsx"))));
        QVERIFY(Database::open(env.databaseDir()) == Database::OpenResult::Ok);
        // The database is checked to still be in delete journal mode; a switch to WAL would also
        // leave a -wal file beside the database after closing.
        QCOMPARE(TestEnv::value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE")), QStringLiteral("1"));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'T_X'")),
                 QStringLiteral("0"));
        Database::close();
        QVERIFY(!QFileInfo::exists(Database::databaseFile(env.databaseDir()) + QStringLiteral("-wal")));
    }

    // A report or an export only reads: the database file keeps every byte, even one an older version wrote,
    // which the program itself would upgrade on opening.
    void readersLeaveTheFileAsItIs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("report") << "report";
        QTest::newRow("export") << "export";
    }
    void readersLeaveTheFileAsItIs()
    {
        QFETCH(QString, command);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // Setting user_version to 1 gives the file a header value that an upgrading open would
        // change.
        TestEnv::exec(QStringLiteral("PRAGMA user_version = 1"));
        Database::close();
        const QString file = Database::databaseFile(env.databaseDir());
        const QByteArray before = readFile(file);
        const Run r = cli(sqlCommand(command, env, QStringLiteral("SELECT name FROM sqlite_master")));
        QVERIFY2(r.status == 0, r.err.constData());
        // Byte-for-byte equality, so any upgrade, vacuum or header change made while reading would
        // show.
        QVERIFY(readFile(file) == before);
    }

    // Writers never replace a pipe, a device or a link at their output path, and a reader never blocks on
    // a pipe; each refusal names the path.
    void outputThatIsNotAFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("report --pdf onto a pipe") << "pdf fifo";
        QTest::newRow("report --pdf onto a link") << "pdf link";
        QTest::newRow("report --pdf in a missing folder") << "pdf nofolder";
        QTest::newRow("template convert onto a pipe") << "convert fifo";
        QTest::newRow("template show of a pipe") << "show fifo";
    }
    void outputThatIsNotAFile()
    {
        QFETCH(QString, what);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        Database::close();
        // The nofolder case points into folders that do not exist; the other cases use a plain
        // name where a pipe or a link is made.
        const QString target = what.endsWith(QLatin1String("nofolder")) ? env.path(QStringLiteral("no/such/x.pdf"))
                                                                        : env.path(QStringLiteral("target"));
        // A regular file holding "keep", which the link case points at; its contents must survive
        // every case.
        const QString outside = env.path(QStringLiteral("outside"));
        QFile o(outside);
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.write("keep");
        o.close();
        if (what.endsWith(QLatin1String("fifo")))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else if (what.endsWith(QLatin1String("link")))
            QVERIFY(QFile::link(outside, target));
        // The template path is the file named 200700000007 in the same folder as the database
        // file.
        const QString rep = Database::databaseFile(env.databaseDir())
                                .replace(QStringLiteral("vuzazo.db"), QStringLiteral("200700000007"));
        Run r;
        if (what.startsWith(QLatin1String("pdf")))
            r = cli({QStringLiteral("report"), QStringLiteral("200700000007"), QStringLiteral("--install-dir"),
                     env.installDir(), QStringLiteral("--sql"), QStringLiteral("SELECT 1 AS A"),
                     QStringLiteral("--pdf"), target});
        else if (what.startsWith(QLatin1String("convert")))
            r = cli({QStringLiteral("template"), QStringLiteral("convert"), rep, target});
        else
            r = cli({QStringLiteral("template"), QStringLiteral("show"), target});
        QCOMPARE(r.status, 1);
        // Each refusal names the path it would not use.
        QVERIFY2(QString::fromUtf8(r.err).contains(target), r.err.constData());
        QCOMPARE(readFile(outside), QByteArray("keep"));
        const QFileInfo after(target);
        // The link must still be a link, and the pipe must not have become a regular file.
        if (what.endsWith(QLatin1String("link")))
            QVERIFY(after.isSymLink());
        else if (what.endsWith(QLatin1String("fifo")))
            QVERIFY(!after.isFile());
    }
};

QTEST_MAIN(TestReportCli)
#include "tst_reportcli.moc"
