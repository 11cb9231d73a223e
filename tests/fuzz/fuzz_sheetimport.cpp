// Fuzz harness for the spreadsheet import: any bytes under a spreadsheet's name, read as a workbook to import
// and as a mapping file, must give rows, refusals or a message, within bounded memory, and never crash. The
// rows go into the staging table of a scratch installation.
//
// Built with libFuzzer (clang -fsanitize=fuzzer) it fuzzes; built plainly it runs every file named on the
// command line (or every file of the folders named), as the tests do with the seed corpus.
#include "FuzzSupport.h"

#include "core/archive/ArchiveFields.h"
#include "core/db/Database.h"
#include "core/db/Installation.h"
#include "core/db/Sql.h"
#include "core/import/ImportMapping.h"
#include "core/import/SheetImport.h"
#include "core/sheet/SheetReader.h"
#include "core/sheet/SheetSource.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

namespace {

QCoreApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_sheetimport";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app;
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

bool openDatabase()
{
    if (Database::isOpen())
        return true;
    const QString install = scratch().filePath(QStringLiteral("install"));
    QString error;
    if (!Installation::init(install, &error) ||
        Database::open(Installation::databaseDir(install), &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return ArchiveFields::ensureDefaults();
}

int runOne(const QByteArray& bytes)
{
    if (!openDatabase())
        __builtin_trap();
    const ArchiveFields::Fields fields = ArchiveFields::read().value_or(ArchiveFields::Fields());
    for (const char* name : {"f.xlsx", "f.xls", "f.csv"}) {
        const QString path = scratch().filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
        f.close();

        ImportMapping::Pairs mapping;
        QString error;
        ImportMapping::readFile(path, fields, &mapping, &error);

        SheetReader reader;
        if (!reader.open(path))
            continue;
        // The first headings fill a text, a date and a number column, whatever they are called.
        const QStringList headings = reader.headings();
        const char* columns[] = {"ARCHIVE_ID", "ARCHIVE_NAME", "DATE_FIELD1", "NUMBER_FIELD1"};
        mapping.clear();
        for (int i = 0; i < headings.size() && i < 4; ++i)
            mapping << ImportMapping::Pair{QString::fromLatin1(columns[i]), headings[i]};
        SheetImport::Target target;
        target.table = QStringLiteral("QN_TARCHIVE_MASTER_TABLE");
        target.keyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
        target.keyPrefix = QStringLiteral("B");
        target.fixed = {{QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("001")}};
        target.clearCondition = Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("001"));
        target.numberColumn = QStringLiteral("ARCHIVE_ID");
        target.numberYear = QStringLiteral("2026");
        SheetImport::Result result;
        if (SheetImport::run(reader, mapping, target, {}, &result, &error)) {
            if (result.imported + result.refused > result.rowsRead ||
                result.problems.size() > SheetImport::ProblemLimit ||
                result.warnings.size() > SheetSource::MaxWarnings + 1)
                __builtin_trap();
            SheetImport::reportLines(result, target);
        }
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    return runOne(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

#ifndef VUZAZO_LIBFUZZER // built for libFuzzer, which brings its own main
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Fuzz::runFiles(argc, argv, runOne);
}
#endif
