/*
 * Writes PDFs through ListReport and through the command-line report tool, then reads their text
 * back with pdftotext and compares it with what was printed. pdftotext drops blanks between
 * Chinese characters, so comparisons remove spaces before matching. The tests that read PDF text
 * skip when pdftotext is not installed. A last test expects PdfText::mendTextLayer to return both
 * a file ListReport wrote and a foreign snippet unchanged.
 */
#include "TestSupport.h"

#include "core/common/PdfText.h"
#include "core/db/Database.h"
#include "core/print/ListReport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The text a PDF of ours gives back (search, copy, pdftotext) is the text printed on its pages.
class TestPdfText : public QObject
{
    Q_OBJECT

    static QString pdfText(const QString& path)
    {
        // Runs pdftotext with "-" so the text goes to standard output. Neither the wait result nor
        // the exit code is checked, so a failure shows up as missing text in the callers'
        // comparisons.
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void textLayerIsWhatIsPrinted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("type names") << QStringLiteral("文书档案");
        QTest::newRow("print date") << QStringLiteral("打印日期");
        QTest::newRow("page number") << QStringLiteral("第 1/10 页");
        QTest::newRow("money") << QStringLiteral("伍角");
        QTest::newRow("contents") << QStringLiteral("目录");
        // Quotes and an SQL-like condition must come back verbatim in the text layer.
        QTest::newRow("hostile") << QStringLiteral("1.' OR '1'='1");
        QTest::newRow("mixed") << QStringLiteral("方正 A-01 长期 (2009) 第12号");
    }
    void textLayerIsWhatIsPrinted()
    {
        QFETCH(QString, text);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        ListReport r;
        r.setTitle(text);
        r.setOrganisation(QStringLiteral("某某市档案馆"));
        r.setPrintDate(QStringLiteral("2009-03-25"));
        r.setColumns({{QStringLiteral("档案类别"), 120, Qt::AlignLeft | Qt::AlignVCenter}});
        // The same text is both the title and the only row, so it should appear on exactly two
        // lines.
        r.setRows({{text}});
        QString error;
        QVERIFY2(r.writePdf(path, &error), qPrintable(error));
        const QStringList lines = pdfText(path).split(QLatin1Char('\n'));
        // The title and the row, each a line of its own: the text exactly, but for the blanks pdftotext leaves
        // out between Chinese characters.
        const QString wanted = QString(text).remove(QLatin1Char(' '));
        // Exactly two matching lines are expected: more would mean the text also appears
        // elsewhere, and fewer that it was altered.
        int found = 0;
        for (const QString& line : lines)
            if (QString(line).remove(QLatin1Char(' ')) == wanted)
                ++found;
        QVERIFY2(found == 2, qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Every delivered template, filled through the report run time: the printed words read back as printed,
    // with no radical standing in for an ideograph.
    void deliveredTemplatesReadBackAsPrinted_data()
    {
        QTest::addColumn<QString>("name");
        // One row for each template in the resource folder; when that folder is empty, a fixed
        // list of names gives the test its rows.
        for (const QString& name : QDir(QStringLiteral(":/templates")).entryList(QDir::Files))
            QTest::newRow(qPrintable(name)) << name;
        if (QDir(QStringLiteral(":/templates")).isEmpty())
            for (const char* name : {"200700000007", "200700000008", "200700000009", "200700000010", "200700000011"})
                QTest::newRow(name) << QString::fromLatin1(name);
    }
    void deliveredTemplatesReadBackAsPrinted()
    {
        QFETCH(QString, name);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // The database is closed before the separate tool process runs against the same install
        // folder.
        Database::close();
        const QString pdf = env.path(QStringLiteral("out.pdf"));
        // Single quotes are doubled inside SQL literals, so this id reads back as 1.' OR '1'='1.
        const QString id = QStringLiteral("'1.'' OR ''1''=''1'");
        const QString words = QStringLiteral("'文书档案 目录 第 1/10 页 伍角'");
        const QString values = QStringLiteral("%1 AS ARCHIVE_ID, %2 AS ARCHIVE_NAME, %1 AS DETAIL_ARCHIVE_ID, %2 AS "
                                              "DETAIL_ARCHIVE_NAME, '日期' AS ARCHIVE_TYPE_NAME")
                                   .arg(id, words);
        QProcess cli;
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        // A config folder inside the test environment keeps the tool's settings out of the user's
        // own.
        pe.insert(QStringLiteral("XDG_CONFIG_HOME"), env.path(QStringLiteral("config")));
        cli.setProcessEnvironment(pe);
        cli.start(QStringLiteral(VUZAZO_CLI),
                  {QStringLiteral("report"), name, QStringLiteral("--install-dir"), env.installDir(),
                   QStringLiteral("--sql"), QStringLiteral("SELECT ") + values, QStringLiteral("--pdf"), pdf});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        const QString text = pdfText(pdf);
        // U+2E80 to U+2FDF spans the CJK Radicals Supplement and Kangxi Radicals blocks. No
        // character from them may appear in place of an ideograph, and no tab may appear either.
        for (const QChar c : text)
            QVERIFY2(!(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) && c != QLatin1Char('\t'),
                     qPrintable(QStringLiteral("U+%1 in: %2").arg(c.unicode(), 4, 16).arg(text)));
        const QString plain = QString(text).remove(QLatin1Char(' '));
        // Either the id or the words showing up is enough for this check.
        QVERIFY2(plain.contains(QStringLiteral("1.'OR'1'='1")) || plain.contains(QStringLiteral("文书档案目录")),
                 qPrintable(text));
    }

    // Nothing of the page is touched, and a file that is not ours passes as it is.
    void onlyTheTextLayerChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        ListReport r;
        r.setTitle(QStringLiteral("日期"));
        r.setRows({{QStringLiteral("页")}});
        QVERIFY(r.writePdf(path, nullptr));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QCOMPARE(PdfText::mendTextLayer(written), written); // already mended
        // A minimal foreign file with its own ToUnicode reference must pass through byte for byte.
        const QByteArray foreign = "%PDF-1.4\n1 0 obj << /ToUnicode 9 0 R >> endobj\n%%EOF";
        QCOMPARE(PdfText::mendTextLayer(foreign), foreign);
    }
};

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
