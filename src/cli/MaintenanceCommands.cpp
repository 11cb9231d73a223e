/*
 * Four maintenance commands share one pattern. Each first strips its own options, then calls parse
 * to fix the installation and database folders and to check the count of positional arguments.
 * Where it needs the database, it opens it through openDatabase, works through Database::db(), and
 * closes it before reporting the result. Every path that opens the database closes it again. Each
 * usage string serves both the error text in parse and the registration, where mid() cuts the
 * command name off.
 */
#include "cli/CliCommand.h"

#include "core/backup/QnBackupFile.h"
#include "core/common/Clock.h"
#include "core/common/MachineSettings.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/maintenance/DatabaseBackup.h"
#include "core/maintenance/TablePacker.h"
#include "core/maintenance/TableRepair.h"

#include <QDir>
#include <QFileInfo>

// vuzazo-cli backup-db, restore-db, check and pack: the maintenance of the program's database for
// administrators' scripts (cron), with the same code as the windows. Exit status: 0 success, 1 failure,
// 2 wrong arguments. A database that the program holds is refused.

namespace {

// The installation folder and the database folder that Installation derives from it.
struct Target
{
    QString installDir;
    QString databaseDir;
};

// --install-dir (default: the usual installation) and nothing else but the positional arguments wanted.
bool parse(QStringList& args, int positional, const QString& usage, Target* t)
{
    // The caller has already taken its own options (--to, --force), so after this take only the
    // positional arguments may remain.
    t->installDir = CliArgs::take(args, QStringLiteral("--install-dir"));
    if (t->installDir.isEmpty())
        t->installDir = Installation::defaultInstallDir();
    t->installDir = QFileInfo(t->installDir).absoluteFilePath();
    t->databaseDir = Installation::databaseDir(t->installDir);
    // Too few arguments print only the usage. Too many also name the extras past the wanted ones:
    // restore-db a b reports "b".
    if (args.size() != positional) {
        if (args.size() > positional)
            cliErr(unexpectedArguments(args.mid(positional)));
        cliErr(QStringLiteral("用法: vuzazo-cli ") + usage + QLatin1Char('\n'));
        return false;
    }
    return true;
}

bool openDatabase(const Target& t)
{
    QString error;
    if (Database::open(t.databaseDir, &error) == Database::OpenResult::Ok)
        return true;
    cliErr(error + QLatin1Char('\n'));
    // The hint to run init is added only when the folder holds no database at all; other open
    // failures print Database's message alone.
    if (!Database::hasDatabase(t.databaseDir))
        cliErr(QStringLiteral("请先建立数据库: vuzazo-cli init --install-dir %1\n").arg(t.installDir));
    return false;
}

const QString BackupUsage = QStringLiteral("backup-db [--install-dir DIR] [--to FOLDER]");

int runBackupDb(const QStringList& argsIn)
{
    QStringList args = argsIn;
    // --to must be removed before parse, or parse would count it as an unexpected argument.
    QString folder = CliArgs::take(args, QStringLiteral("--to"));
    Target t;
    if (!parse(args, 0, BackupUsage, &t))
        return 2;
    if (folder.isEmpty()) {
        QString settingsError;
        // Without --to, the folder kept in machine settings is used. A settings error is only
        // printed; an empty result then fails at the next check.
        folder = ReadRegValue(QString::fromLatin1(MachineSettings::KeyBackupFolder), &settingsError).trimmed();
        if (!settingsError.isEmpty())
            cliErr(settingsError + QLatin1Char('\n'));
    }
    if (folder.isEmpty()) {
        cliErr(QStringLiteral("没有指定保存备份文件的位置,不能备份数据 (请用 --to FOLDER)\n"));
        return 1;
    }
    folder = QFileInfo(folder).absoluteFilePath();
    // A target equal to the database folder is replaced by the installation folder, so the archive
    // is not written among the files being backed up.
    if (QDir(folder).absolutePath() == QDir(t.databaseDir).absolutePath())
        folder = t.installDir;
    if (!QFileInfo(folder).isDir()) {
        cliErr(QStringLiteral("指定保存数据备份文件的路径是:%1\n此路径不存在,不能保存数据备份文件\n").arg(folder));
        return 1;
    }
    if (!openDatabase(t))
        return 1;
    // The company name goes into the archive's name, together with the current time.
    const QString company = LookupText(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"));
    const QString archive = DatabaseBackup::archiveName(folder, company, Clock::now());
    TQnBackupFile file;
    QString error;
    bool ok = DatabaseBackup::backup(Database::db(), t.databaseDir, archive, file, &error);
    TablePacker::PackResult packed;
    // Packing runs only after a successful backup. If packing fails, the message still names the
    // written archive, but the exit status is 1.
    if (ok && !TablePacker::PackAllTables(Database::db(), &packed, &error)) {
        cliErr(QStringLiteral("数据库成功备份到：%1\n但是数据库整理过程发生错误: %2\n").arg(archive, error));
        Database::close();
        return 1;
    }
    // Closed before ok is tested, so the backup-failure path also leaves the database closed.
    Database::close();
    if (!ok) {
        cliErr(error + QStringLiteral("\n数据备份失败\n"));
        return 1;
    }
    cliOut(archive + QLatin1Char('\n'));
    return 0;
}

const QString RestoreUsage = QStringLiteral("restore-db ARCHIVE [--install-dir DIR]");

int runRestoreDb(const QStringList& argsIn)
{
    QStringList args = argsIn;
    Target t;
    if (!parse(args, 1, RestoreUsage, &t))
        return 2;
    TQnBackupFile file;
    QStringList restored;
    QString error;
    // Restore works on the files and opens no connection. restored receives names within the
    // database folder, which are printed as full paths.
    if (!DatabaseBackup::restore(QFileInfo(args[0]).absoluteFilePath(), t.databaseDir, file, &restored, &error)) {
        cliErr(error + QStringLiteral("\n备份的数据库文件恢复失败\n"));
        return 1;
    }
    for (const QString& name : std::as_const(restored))
        cliOut(QDir(t.databaseDir).filePath(name) + QLatin1Char('\n'));
    return 0;
}

const QString CheckUsage = QStringLiteral("check [--install-dir DIR]");

int runCheck(const QStringList& argsIn)
{
    QStringList args = argsIn;
    Target t;
    if (!parse(args, 0, CheckUsage, &t))
        return 2;
    if (!openDatabase(t))
        return 1;
    QStringList damaged;
    // Only the first problem of each damaged table is kept, giving one line per table.
    for (const QString& table : TableRepair::tableNames(Database::db())) {
        QStringList problems;
        TableRepair::checkTable(Database::db(), table, &problems);
        if (!problems.isEmpty())
            damaged << table + QStringLiteral(": ") + problems.first();
    }
    QStringList whole;
    TableRepair::checkDatabase(Database::db(), &whole);
    Database::close();
    if (damaged.isEmpty() && whole.isEmpty()) {
        cliOut(QStringLiteral("全部数据表完好\n"));
        return 0;
    }
    for (const QString& line : std::as_const(damaged))
        cliOut(line + QLatin1Char('\n'));
    // The whole-file result is printed only when no table was damaged. The exit status is 1 in
    // either case.
    if (damaged.isEmpty())
        cliOut(QStringLiteral("数据库文件: ") + whole.first() + QLatin1Char('\n'));
    return 1;
}

const QString PackUsage = QStringLiteral("pack [--install-dir DIR] [--force]");

int runPack(const QStringList& argsIn)
{
    QStringList args = argsIn;
    const bool force = CliArgs::flag(args, QStringLiteral("--force"));
    Target t;
    if (!parse(args, 0, PackUsage, &t))
        return 2;
    if (!openDatabase(t))
        return 1;
    TablePacker::PackResult result;
    QString error;
    // With force set, packing is asked for regardless of the checks PackAllTables would otherwise
    // make.
    const bool ok = TablePacker::PackAllTables(Database::db(), &result, &error, force);
    Database::close();
    if (!ok) {
        cliErr(QStringLiteral("数据库整理过程发生错误: ") + error + QLatin1Char('\n'));
        return 1;
    }
    // Only the number of freed bytes is printed, so a script can read it directly.
    cliOut(QString::number(result.bytesFreed) + QLatin1Char('\n'));
    return 0;
}

// mid(10) drops "backup-db " (9 letters and a space) from the usage. In the same way, 11, 6 and 5
// drop "restore-db ", "check " and "pack ".
CliCommand::Registrar backupDbReg({QStringLiteral("backup-db"), BackupUsage.mid(10),
                                   QStringLiteral("备份数据库 (保存位置: --to 或程序记住的位置), 然后整理数据库; "
                                                  "输出备份文件名"),
                                   runBackupDb});
CliCommand::Registrar restoreDbReg({QStringLiteral("restore-db"), RestoreUsage.mid(11),
                                    QStringLiteral("用备份文件恢复数据库 (检查通过才替换现有的数据库)"), runRestoreDb});
CliCommand::Registrar checkReg({QStringLiteral("check"), CheckUsage.mid(6),
                                QStringLiteral("检查每个数据表; 有损坏时列出损坏的表, 退出码 1"), runCheck});
CliCommand::Registrar packReg({QStringLiteral("pack"), PackUsage.mid(5),
                               QStringLiteral("整理数据库, 收回删除的记录占用的空间; 输出收回的字节数"), runPack});

} // namespace
