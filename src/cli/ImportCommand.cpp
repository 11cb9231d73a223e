/*
 * Imports a spreadsheet into the staging table for one archive type, and can then verify the rows
 * into the archive table. After parsing the arguments it opens the database, which a guard closes
 * again on every return. It then checks that the type exists, makes sure the field definitions
 * exist and reads them, opens the sheet and builds the column mapping. SheetImport::run writes the
 * rows with fixed columns; with --verify, StagingVerify::run moves the imported keys on. Exit
 * status is 0 only when nothing was refused, cut, unread or warned about and, if verifying, no
 * record was held back.
 */
#include "cli/CliCommand.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/import/ImportMapping.h"
#include "core/import/SheetImport.h"
#include "core/import/StagingVerify.h"
#include "core/sheet/SheetReader.h"

#include <QDir>

namespace {

const QString Usage = QStringLiteral("FILE --install-dir DIR --type KEY [--mapping FILE] [--verify]");

int runImport(const QStringList& argsIn)
{
    QStringList args = argsIn;
    const QString dir = CliArgs::take(args, QStringLiteral("--install-dir"));
    const QString type = CliArgs::take(args, QStringLiteral("--type")).trimmed();
    const QString mappingFile = CliArgs::take(args, QStringLiteral("--mapping"));
    const bool verify = CliArgs::flag(args, QStringLiteral("--verify"));
    // Exactly one file is needed, together with --install-dir and --type.
    if (args.size() != 1 || dir.isEmpty() || type.isEmpty()) {
        if (args.size() > 1)
            cliErr(unexpectedArguments(args.mid(1)));
        cliErr(QStringLiteral("用法: vuzazo-cli import ") + Usage + QLatin1Char('\n'));
        return 2;
    }
    const QString path = args.first();
    QString error;
    if (Database::open(Installation::databaseDir(QDir(dir).absolutePath()), &error) != Database::OpenResult::Ok) {
        cliErr(error + QLatin1Char('\n'));
        return 1;
    }
    struct Closer
    {
        // The guard's destructor closes the database on every return after a successful open.
        ~Closer() { Database::close(); }
    } closer;
    RecordingSink sink; // the core's own boxes become lines on stderr
    // Messages collected by the sink go to stderr and are then cleared, so a later flush does not
    // print them again.
    auto flushSink = [&sink] {
        for (const QString& s : sink.texts())
            cliErr(s + QLatin1Char('\n'));
        sink.clear();
    };

    // The type is quoted with Sql::quote; a count of 0 means the type is unknown.
    if (LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ") +
                     Sql::quote(type)) <= 0) {
        cliErr(QStringLiteral("没有这个档案类别: %1\n").arg(type));
        return 1;
    }
    if (!ArchiveFields::ensureDefaults(&error)) {
        cliErr(error + QLatin1Char('\n'));
        return 1;
    }
    const auto fields = ArchiveFields::read(&error);
    if (!fields) {
        cliErr(QStringLiteral("数据库操作过程发生错误: %1\n").arg(error));
        return 1;
    }

    SheetReader reader;
    if (!reader.open(path)) {
        const QString e = reader.errorString();
        cliErr(QStringLiteral("Excel文件:%1\n该文件打开过程发生错误,数据不能导入\n%2\n").arg(path, e));
        return 1;
    }
    ImportMapping::Pairs mapping;
    if (!mappingFile.isEmpty()) {
        if (!ImportMapping::readFile(mappingFile, *fields, &mapping, &error)) {
            cliErr(error + QLatin1Char('\n'));
            // A bad mapping file is treated as a wrong argument (status 2), unlike the other
            // failures, which give 1.
            return 2;
        }
    } else {
        // Without --mapping, sheet headings are matched to field captions. If none matches, there
        // is nothing to import and the status is 1.
        mapping = ImportMapping::byCaptions(*fields, reader.headings());
        if (mapping.isEmpty()) {
            cliErr(QStringLiteral("%1: 没有一个标题与档案字段的名称相同,请用 --mapping 指定字段对照\n").arg(path));
            return 1;
        }
    }

    AppContext& ctx = AppContext::instance();
    // The user name is filled in only when it is empty, and it is then stored as CREATE_NAME on
    // every row.
    if (ctx.UserName.isEmpty())
        ctx.UserName = QStringLiteral("vuzazo-cli");
    const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    SheetImport::Target target;
    target.table = StagingVerify::StagingTable;
    target.keyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
    target.keyPrefix = QStringLiteral("B");
    target.fixed = {{QStringLiteral("ARCHIVE_TYPE_ID"), type},
                    {QStringLiteral("CREATE_NAME"), ctx.UserName},
                    {QStringLiteral("CREATE_DATE"), today}};
    // Only the type's first three characters form the condition, so type "10203" uses the prefix
    // "102".
    target.clearCondition = Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), type.left(3));
    target.numberColumn = QStringLiteral("ARCHIVE_ID");
    // The first four characters of the "yyyy-MM-dd" text are the year.
    target.numberYear = today.left(4);
    target.rowLabel = QStringLiteral("档案记录:");
    target.rowRefused = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
    SheetImport::Result imported;
    const bool ok = SheetImport::run(reader, mapping, target, {}, &imported, &error);
    flushSink();
    if (!ok) {
        cliErr(QStringLiteral("%1: %2\n").arg(path, error));
        return 1;
    }
    for (const QString& line : SheetImport::reportLines(imported, target))
        cliErr(line + QLatin1Char('\n'));
    if (imported.cleared > 0)
        cliOut(QStringLiteral("已删除临时中转库该类别下原有的 %1 条记录\n").arg(imported.cleared));
    cliOut(QStringLiteral("已导入临时中转库: %1 条\n").arg(imported.imported));
    // A file read with replaced bytes or cut cells was not imported as it stands.
    bool complete =
        imported.refused == 0 && imported.problemCount == 0 && imported.unread == 0 && imported.warnings.isEmpty();

    // Verification is skipped when no rows were imported, since there are no keys to pass to it.
    if (verify && !imported.keys.isEmpty()) {
        StagingVerify::Options o;
        o.fields = *fields;
        o.numberingMode = LoadNumberingScheme();
        o.automaticNumbers = SettingIsOn(QStringLiteral("档案编号"));
        o.year = today.left(4);
        StagingVerify::Result verified;
        const bool vok = StagingVerify::run(imported.keys, o, {}, &verified, &error);
        flushSink();
        if (!vok) {
            cliErr(error + QLatin1Char('\n'));
            return 1;
        }
        cliOut(QStringLiteral("已审核进入档案库: %1 条\n").arg(verified.verified));
        // Refused records stay in the staging table, and any refusal makes the exit status 1.
        if (!verified.refusals.isEmpty()) {
            QString numberCaption = ArchiveFields::captionOf(*fields, QStringLiteral("ARCHIVE_ID"));
            QString nameCaption = ArchiveFields::captionOf(*fields, QStringLiteral("ARCHIVE_NAME"));
            cliErr(QStringLiteral("没有审核的 %1 条仍在临时中转库中,原因:\n").arg(verified.refusals.size()));
            for (const QString& m : verified.messages())
                cliErr(QStringLiteral("  %1\n").arg(m));
            for (const QString& line : StagingVerify::reportLines(verified, numberCaption, nameCaption))
                cliErr(line + QLatin1Char('\n'));
            complete = false;
        }
    }
    return complete ? 0 : 1;
}

CliCommand::Registrar importReg({QStringLiteral("import"), Usage,
                                 QStringLiteral("把电子表格 (.xlsx、.xls、.csv) 的档案资料导入临时中转库,"
                                                "加 --verify 再审核进入档案库;只有全部导入才返回 0"),
                                 runImport});

} // namespace
