/*
 * Registers the backup, restore, list and verify subcommands of the command line, each as a run
 * function. Each function takes its options out of the argument list with CliArgs, checks the
 * positionals, configures a TQnBackupFile and calls Backup, Restore or List. Small helpers attach
 * shared callbacks before that call: printErrors sets OnError, watchProgress sets OnProgress, and
 * findVolumes sets OnNeedDisk. Exit status is 2 for wrong arguments, 1 for any failure or skipped
 * file, and 0 otherwise. The Registrar objects at namespace scope register the commands during
 * static initialisation.
 */
#include "cli/CliCommand.h"

#include "core/backup/QnBackupFile.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

// vuzazo-cli backup, restore and list: the backup archive component for administrators and scripts.
// Exit status: 0 success, 1 failure (the component's message is printed), 2 wrong arguments.

namespace {

// Callers check the minimum count first, so this only sees lists at least positional long.
// Anything beyond them is printed and counts as an error; for example, with positional 1 and args
// ["a.bak", "x"] it prints "x".
bool unexpected(const QStringList& args, int positional)
{
    if (args.size() == positional)
        return false;
    cliErr(unexpectedArguments(args.mid(positional)));
    return true;
}

// Progress on a terminal only; scripts get the results, not a running percentage.
void watchProgress(TQnBackupFile& file, const QString& verb)
{
    if (!::isatty(STDERR_FILENO))
        return;
    // The shared pointer keeps the last percent alive together with the callback, and any copy of
    // the callback shares it. Repeated calls with the same percent then print nothing.
    auto last = std::make_shared<int>(-1);
    file.OnProgress = [verb, last](TQnBackupFile*, const QString&, int percent, bool&) {
        if (percent == *last)
            return;
        *last = percent;
        // "\r" rewrites the same terminal line. The width of 3 pads the number, so 7 prints as "
        // 7%", and 100 ends the line.
        cliErr(QStringLiteral("\r%1 %2%").arg(verb).arg(percent, 3));
        if (percent == 100)
            cliErr(QStringLiteral("\n"));
    };
}

void printErrors(TQnBackupFile& file)
{
    // The sender's detail, when there is one, follows the message after ": ".
    file.OnError = [](TQnBackupFile* sender, int, const QString& text) {
        const QString detail = sender->errorDetail();
        cliErr(text + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail) + QLatin1Char('\n'));
    };
}

// The volumes of an archive lie beside it; a missing one ends the run with the reader's message.
void findVolumes(TQnBackupFile& file, const QString& archive)
{
    // doContinue is true only when the expected volume file exists beside the archive. Otherwise
    // the read-archive message with the volume's name is printed and the run stops.
    file.OnNeedDisk = [archive](TQnBackupFile*, int disk, bool& doContinue) {
        const QString volume = TQnBackupFile::volumeName(archive, disk);
        doContinue = QFileInfo(volume).isFile();
        if (!doContinue)
            cliErr(QStringLiteral("%1: %2\n").arg(TQnBackupFile::errorText(TQnBackupFile::errReadArchive), volume));
    };
}

bool archiveExists(const QString& archive)
{
    if (QFileInfo(archive).isFile())
        return true;
    cliErr(QStringLiteral("%1: %2\n").arg(TQnBackupFile::errorText(TQnBackupFile::errReadArchive), archive));
    return false;
}

// The options are taken out of the list first, so that only the two positionals SOURCE and ARCHIVE
// remain. sizeGiven tells an option written with a bad value apart from an option that was never
// given.
int runBackup(const QStringList& argsIn)
{
    QStringList args = argsIn;
    const QString title = CliArgs::take(args, QStringLiteral("--title"));
    const QString level = CliArgs::take(args, QStringLiteral("--level"));
    bool sizeGiven = false;
    const QString volumeSize = CliArgs::take(args, QStringLiteral("--volume-size"), &sizeGiven);
    const bool fileList = CliArgs::flag(args, QStringLiteral("--file-list"));
    // "mask /s" may arrive as one argument or as two.
    bool subfolders = CliArgs::flag(args, QStringLiteral("/s")) || CliArgs::flag(args, QStringLiteral("/S"));
    // Exactly two positionals are needed; fewer or more print the usage and give status 2.
    if (args.size() < 2 || unexpected(args, 2)) {
        cliErr(QStringLiteral("用法: vuzazo-cli backup SOURCE ARCHIVE [--title T] [--level fastest|none|default|max] "
                              "[--volume-size BYTES] [--file-list]\n"));
        return 2;
    }
    QString source = args[0];
    if (source.endsWith(QLatin1String(" /s"), Qt::CaseInsensitive)) {
        source.chop(3);
        subfolders = true;
    }
    const QString archive = QFileInfo(args[1]).absoluteFilePath();

    TQnBackupFile file;
    static const QStringList levels = {QStringLiteral("fastest"), QStringLiteral("none"), QStringLiteral("default"),
                                       QStringLiteral("max")};
    if (!level.isEmpty()) {
        // The position in the list is cast to the enum, so the list's order must follow
        // TCompressionLevel's: fastest 0, none 1, default 2, max 3.
        const qsizetype i = levels.indexOf(level);
        if (i < 0) {
            cliErr(QStringLiteral("--level 只能是 fastest、none、default 或 max\n"));
            return 2;
        }
        file.setCompressionLevel(TQnBackupFile::TCompressionLevel(i));
    }
    if (sizeGiven) {
        bool ok = false;
        // Text that is not a number, or a negative number, is refused. 0 means a single volume.
        const qint64 bytes = volumeSize.toLongLong(&ok);
        if (!ok || bytes < 0) {
            cliErr(QStringLiteral("--volume-size 要写每卷的字节数 (0: 只有一卷)\n"));
            return 2;
        }
        file.setMaxSize(bytes);
    }
    file.setBackupTitle(title);
    file.setSaveFileID(fileList);

    const bool wholeFolder = !subfolders && QFileInfo(source).isDir();
    if (subfolders)
        source =
            (QFileInfo(source).isDir() ? QDir(source).filePath(QStringLiteral("*")) : source) + QStringLiteral(" /s");
    // A mistyped name, or a folder that holds only folders, must not give an empty archive in place of a
    // good one, nor be called a backup.
    if (TQnBackupFile::SourceFiles(source, archive, wholeFolder).isEmpty()) {
        // An empty whole folder gets a hint to add /s. Any other empty source gets the read-file
        // error text with the source.
        if (wholeFolder)
            cliErr(QStringLiteral("文件夹中没有文件: %1 (要备份下级文件夹请加 /s)\n").arg(source));
        else
            cliErr(QStringLiteral("%1: %2\n").arg(TQnBackupFile::errorText(TQnBackupFile::errReadFile), source));
        return 1;
    }

    printErrors(file);
    watchProgress(file, QStringLiteral("备份"));
    // Volumes go beside the archive: no disk to change, so the next one is simply begun.
    file.OnNeedDisk = [](TQnBackupFile*, int, bool& doContinue) { doContinue = true; };
    // A failure with error code 0 is reported as stopped. Any other code is left to the message
    // from the OnError callback.
    if (!file.Backup(source, archive, wholeFolder)) {
        if (file.ErrorCode() == 0)
            cliErr(QStringLiteral("备份已停止\n"));
        return 1;
    }
    cliOut(QStringLiteral("已备份 %1 个文件到 %2\n").arg(file.FileCount()).arg(archive));
    const QStringList volumes = file.volumeFiles();
    // The list starts at index 1, so its first entry is not printed again under the summary line.
    for (qsizetype i = 1; i < volumes.size(); ++i)
        cliOut(QStringLiteral("  %1\n").arg(volumes[i]));
    return 0;
}

int runRestore(const QStringList& argsIn)
{
    QStringList args = argsIn;
    const QString folder = CliArgs::take(args, QStringLiteral("--to"));
    const QString mode = CliArgs::take(args, QStringLiteral("--mode"));
    // Exactly one positional, the archive, is accepted.
    if (args.isEmpty() || unexpected(args, 1)) {
        cliErr(QStringLiteral("用法: vuzazo-cli restore ARCHIVE [--to FOLDER] "
                              "[--mode all|no-overwrite|newer|existing|existing-newer]\n"));
        return 2;
    }
    const QString archive = args[0];
    TQnBackupFile file;
    static const QStringList modes = {QStringLiteral("all"), QStringLiteral("no-overwrite"), QStringLiteral("newer"),
                                      QStringLiteral("existing"), QStringLiteral("existing-newer")};
    // As with --level, the list position is cast directly to TRestoreMode, so the order must match
    // that enum.
    if (!mode.isEmpty()) {
        const qsizetype i = modes.indexOf(mode);
        if (i < 0) {
            cliErr(QStringLiteral("--mode 只能是 all、no-overwrite、newer、existing 或 existing-newer\n"));
            return 2;
        }
        file.setRestoreMode(TQnBackupFile::TRestoreMode(i));
    }
    // The options are checked before the archive, so a bad --mode gives status 2 even when the
    // archive is missing.
    if (!archiveExists(archive))
        return 1;
    printErrors(file);
    watchProgress(file, QStringLiteral("恢复"));
    findVolumes(file, archive);
    int restored = 0;
    // The counter is captured by reference. This is sound because Restore runs and finishes inside
    // this function.
    file.OnFileRestored = [&restored](TQnBackupFile*, QString& name, QFileDevice*) {
        ++restored;
        cliOut(name + QLatin1Char('\n'));
    };
    // With no --to, an empty QString is passed, which restores to the locations recorded at backup
    // time, as the command's description says.
    const bool ok = file.Restore(archive, folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath());
    // A stored name that has no place here (another system's path, or one that would leave its folder) was
    // not written: say so, and do not call the restore a success.
    // With --to the folder itself could not be made.
    const QFileInfo target(folder);
    // Each skipped name gets one of three causes. Without --to, the user is asked to give a
    // folder. If the folder exists, the name cannot be used as a file name there. Otherwise the
    // folder could not be made, because a file already has that name, or because the parent is not
    // a folder or permission is missing.
    for (const QString& name : file.SkippedFiles()) {
        if (folder.isEmpty())
            cliErr(QStringLiteral("没有恢复 (请用 --to 指定文件夹): %1\n").arg(name));
        else if (target.isDir())
            cliErr(QStringLiteral("没有恢复 (这个名称不能在 %1 中用作文件名): %2\n").arg(folder, name));
        else
            cliErr(QStringLiteral("没有恢复 (不能建立文件夹 %1: %2): %3\n")
                       .arg(folder,
                            target.exists() ? QStringLiteral("已有同名的文件")
                                            : QStringLiteral("上级不是文件夹或没有权限"),
                            name));
    }
    if (!ok)
        return 1;
    cliOut(QStringLiteral("已恢复 %1 个文件\n").arg(restored));
    // A restore that succeeded but skipped any file still exits with 1.
    return file.SkippedFiles().isEmpty() ? 0 : 1;
}

int runList(const QStringList& argsIn)
{
    QStringList args = argsIn;
    if (args.isEmpty() || unexpected(args, 1)) {
        cliErr(QStringLiteral("用法: vuzazo-cli list ARCHIVE\n"));
        return 2;
    }
    const QString archive = args[0];
    if (!archiveExists(archive))
        return 1;
    TQnBackupFile file;
    printErrors(file);
    findVolumes(file, archive);
    TQnBackupFile::ArchiveInfo info;
    const bool ok = file.List(archive, &info);
    // What could be read is shown even when the archive breaks off later; an archive that could not be
    // read at all has nothing to show beyond its message.
    if (!ok && info.Title.isEmpty() && info.Entries.isEmpty())
        return 1;
    cliOut(QStringLiteral("标题: %1\n").arg(info.Title));
    for (const TQnBackupFile::ArchiveEntry& e : std::as_const(info.Entries)) {
        // A DOS timestamp that does not give a valid QDateTime leaves the date column empty. Each
        // line is tab-separated as name, date and size.
        const QDateTime when = TQnBackupFile::fromDosDateTime(e.FileDate);
        cliOut(QStringLiteral("%1\t%2\t%3\n")
                   .arg(e.Name, when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString())
                   .arg(e.Size));
    }
    return ok ? 0 : 1;
}

// Reads the whole archive, every block unpacked and the checksum file compared, and writes nothing.
int runVerify(const QStringList& argsIn)
{
    QStringList args = argsIn;
    if (args.isEmpty() || unexpected(args, 1)) {
        cliErr(QStringLiteral("用法: vuzazo-cli verify ARCHIVE\n"));
        return 2;
    }
    const QString archive = args[0];
    if (!archiveExists(archive))
        return 1;
    TQnBackupFile file;
    printErrors(file);
    watchProgress(file, QStringLiteral("检查"));
    findVolumes(file, archive);
    TQnBackupFile::ArchiveInfo info;
    // List reading through the archive is the check itself; if it fails, the message has already
    // come from the callbacks and the status is 1.
    if (!file.List(archive, &info))
        return 1;
    // Whether a checksum file sits beside the archive only decides which closing phrase is
    // printed.
    const bool checked = QFileInfo::exists(TQnBackupFile::checksumName(archive));
    cliOut(QStringLiteral("备份文件完好: %1 (%2 个文件, %3 卷%4)\n")
               .arg(archive)
               .arg(info.FileCount)
               .arg(info.Volumes)
               .arg(checked ? QStringLiteral(", 校验和相符") : QStringLiteral(", 没有校验文件")));
    return 0;
}

// Each registration gives the command name, the argument synopsis shown in help, a one-line
// description and the function to run.
CliCommand::Registrar backupReg({QStringLiteral("backup"),
                                 QStringLiteral("SOURCE ARCHIVE [--title T] [--level fastest|none|default|max] "
                                                "[--volume-size BYTES] [--file-list]"),
                                 QStringLiteral("把文件夹、文件或通配符 (\"通配符 /s\": 含下级文件夹) 的文件"
                                                "打包成一个备份文件"),
                                 runBackup});
CliCommand::Registrar restoreReg({QStringLiteral("restore"),
                                  QStringLiteral("ARCHIVE [--to FOLDER] "
                                                 "[--mode all|no-overwrite|newer|existing|existing-newer]"),
                                  QStringLiteral("恢复备份文件 (到 FOLDER,或到备份时的位置)"), runRestore});
CliCommand::Registrar listReg({QStringLiteral("list"), QStringLiteral("ARCHIVE"),
                               QStringLiteral("列出备份文件中每个文件的名称、日期和大小"), runList});
CliCommand::Registrar verifyReg({QStringLiteral("verify"), QStringLiteral("ARCHIVE"),
                                 QStringLiteral("检查备份文件是否完好 (校验和与每个数据块),不恢复"), runVerify});

} // namespace
