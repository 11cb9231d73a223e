// Spreadsheet import: a workbook of N rows into the staging table, beside the sqlite3 shell's .import of the
// same rows as csv (the floor), then verification of the staged rows into an archive catalogue (every check
// on, one chunk per transaction). Usage: bench_import INSTALL_DIR [--rows N] — INSTALL_DIR is an
// installation whose database holds the catalogue; the run works on a copy of its database folder.
#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/import/ImportMapping.h"
#include "core/import/SheetImport.h"
#include "core/import/StagingVerify.h"
#include "core/sheet/SheetReader.h"
#include "core/sheet/SheetWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

// Returns the process's peak resident size from getrusage; main divides it by 1024 to print
// megabytes.
long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The six captions written as the first row of both files; ImportMapping::byCaptions matches them
// against the field captions to map the columns.
const QStringList Headings{QStringLiteral("档案编号"), QStringLiteral("档案名称"), QStringLiteral("档案日期"),
                           QStringLiteral("保密等级"), QStringLiteral("存放位置"), QStringLiteral("档案备注")};

// Builds six cells for row r from r alone, so every run writes the same data. For example, r = 5
// gives "IMP0000005", a date of 2009-06-06 (month 1 + 5 % 12, day 1 + 5 % 28), the second secrecy
// level because 5 % 3 ≠ 0, and cabinet 5 % 40 = 5.
QStringList rowCells(int r)
{
    return {
        QStringLiteral("IMP%1").arg(r, 7, 10, QLatin1Char('0')),
        QStringLiteral("第%1号 关于档案整理工作的通知").arg(r),
        QStringLiteral("2009-%1-%2").arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(1 + r % 28, 2, 10, QLatin1Char('0')),
        r % 3 == 0 ? QStringLiteral("秘密") : QStringLiteral("公开"),
        QStringLiteral("%1号柜").arg(r % 40),
        QStringLiteral("导入测试")};
}

// Writes the same rows to the workbook and to the csv: the headings go in row 0 and the data in
// rows 1 to rows. It returns false if either file cannot be opened or the workbook cannot be
// committed.
bool writeFiles(const QString& xlsx, const QString& csv, int rows)
{
    SheetWriter writer;
    QFile text(csv);
    if (!writer.open(xlsx, QStringLiteral("档案")) || !text.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the sample files\n");
        return false;
    }
    for (int c = 0; c < Headings.size(); ++c)
        writer.writeText(0, c, Headings[c]);
    text.write(Headings.join(QLatin1Char(',')).toUtf8() + '\n');
    for (int r = 1; r <= rows; ++r) {
        const QStringList cells = rowCells(r);
        for (int c = 0; c < cells.size(); ++c)
            writer.writeText(r, c, cells[c], true);
        text.write(cells.join(QLatin1Char(',')).toUtf8() + '\n');
    }
    // The csv is closed before the workbook commit, so a failed commit still leaves a complete csv
    // behind.
    text.close();
    if (!writer.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

double shellImport(const QString& db, const QString& csv)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"),
            {db, QStringLiteral(".mode csv"), QStringLiteral(".import %1 FLOOR_IMPORT").arg(csv),
             QStringLiteral("DROP TABLE FLOOR_IMPORT;")});
    // -1 means no timeout, so a large import is never cut short.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rows = 100000;
    // Takes --rows N out of the arguments so that only the installation folder remains; for
    // example, "dir --rows 5000" gives rows = 5000 and args = ["dir"]. A value that is not a
    // number gives 0.
    if (const qsizetype i = args.indexOf(QStringLiteral("--rows")); i >= 0 && i + 1 < args.size()) {
        rows = args.at(i + 1).toInt();
        args.remove(i, 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_import INSTALL_DIR [--rows N]\n");
        return 2;
    }
    // QTemporaryDir removes the folder and everything in it when work goes out of scope, including
    // the copied database.
    QTemporaryDir work;
    const QString install = work.filePath(QStringLiteral("install"));
    QDir().mkpath(install);
    // The catalogue is copied: the benchmark never changes the installation it is given.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), Installation::databaseDir(args.first()),
                                                 install + QLatin1Char('/')}) != 0) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(args.first()));
        return 1;
    }
    const QString xlsx = work.filePath(QStringLiteral("import.xlsx"));
    const QString csv = work.filePath(QStringLiteral("import.csv"));
    if (!writeFiles(xlsx, csv, rows))
        return 1;
    const QString dbDir = Installation::databaseDir(install);
    QString error;
    if (Database::open(dbDir, &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The catalogue size and the smallest type id; the type is stamped on every staged row and
    // limits the clearing condition.
    const qint64 catalogue = qint64(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE")));
    const QString type = LookupText(QStringLiteral("SELECT MIN(ARCHIVE_TYPE_ID) FROM QN_ARCHIVE_TYPE_TABLE"));
    std::printf("catalogue: %lld archives; %d rows imported under type %s\n", catalogue, rows, qPrintable(type));

    ArchiveFields::ensureDefaults();
    // On a read failure, value_or falls back to an empty Fields list.
    auto fields = ArchiveFields::read(&error).value_or(ArchiveFields::Fields());
    // Every check on: the name is also checked for repeats (the question answered yes).
    for (ArchiveFields::Field& f : fields)
        if (f.name == QLatin1String("ARCHIVE_NAME"))
            f.askDuplicates = true;

    SheetImport::Target target;
    target.table = StagingVerify::StagingTable;
    target.keyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
    target.keyPrefix = QStringLiteral("B");
    target.fixed = {{QStringLiteral("ARCHIVE_TYPE_ID"), type},
                    {QStringLiteral("CREATE_NAME"), QStringLiteral("bench")},
                    {QStringLiteral("CREATE_DATE"), QStringLiteral("2026-01-01")}};
    // Built from the first three characters of the type; for example, "001002" gives "001".
    target.clearCondition = Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), type.left(3));
    target.numberColumn = QStringLiteral("ARCHIVE_ID");
    target.numberYear = QStringLiteral("2026");
    SheetReader reader;
    if (!reader.open(xlsx)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.errorString()));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    SheetImport::Result imported;
    qint64 calls = 0;
    // The progress callback only counts how often it is called and always returns true.
    if (!SheetImport::run(
            reader, ImportMapping::byCaptions(fields, reader.headings()), target,
            [&calls](qint64, qint64) {
                ++calls;
                return true;
            },
            &imported, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Seconds taken by the import alone; for example, 100,000 rows in 4 s gives 25,000 rows/s.
    const double stage = double(t.nsecsElapsed()) / 1e9;
    std::printf("staging import (.xlsx):        %6.2f s  %8.0f rows/s  (%lld rows, progress called %lld times)\n",
                stage, double(imported.imported) / stage, imported.imported, calls);

    StagingVerify::Options o;
    o.fields = fields;
    o.numberingMode = LoadNumberingScheme();
    o.automaticNumbers = SettingIsOn(QStringLiteral("档案编号"));
    o.year = QStringLiteral("2026");
    o.chunk = 500;
    qint64 asked = 0;
    // Answers yes to every question and counts them, so the run never stops to wait for a person.
    o.ask = [&asked](const QString&) {
        ++asked;
        return true;
    };
    QStringList keys;
    // Collects the keys that the verification works through; this happens before t.restart(), so
    // the collection is not part of the verify time.
    if (!StagingVerify::stagedKeys(QString(), &keys, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    t.restart();
    StagingVerify::Result verified;
    if (!StagingVerify::run(
            keys, o, [](qint64) { return true; }, &verified, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double verify = double(t.nsecsElapsed()) / 1e9;
    std::printf("verification (mode %d):         %6.2f s  %8.0f rows/s  (%lld in, %lld refused, %lld questions)\n",
                o.numberingMode, verify, double(verified.verified) / verify, verified.verified,
                qint64(verified.refusals.size()), asked);
    // Read before the sqlite3 shell runs; the shell is a separate process, so its memory is never
    // counted here.
    std::printf("peak memory:                    %6.1f MB\n", double(peakKb()) / 1024.0);
    // Closed before the shell opens the same database file.
    Database::close();

    const double floor = shellImport(Database::databaseFile(dbDir), csv);
    // Printed only when the shell succeeded, because -1 marks a failure. The ratio is the staging
    // time over the shell time; for example, 4 s over 0.8 s gives 5.0 x.
    if (floor > 0)
        std::printf("sqlite3 .import of the csv:    %6.2f s  %8.0f rows/s  (staging import is %.1f x the floor)\n",
                    floor, rows / floor, stage / floor);
    return 0;
}
