/*
 * Entry point and shared command-line helpers. Each command file defines a static Registrar that
 * appends its CliCommand to the list in registry(). main passes the first argument as the command
 * name and runs the first command registered under that name. CliArgs removes each option it finds
 * from the argument list, so a command can treat whatever is left as positional or unexpected.
 * cliOut and cliErr write UTF-8 and flush after every call.
 */
#include "cli/CliCommand.h"
#include "core/common/MessageSink.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {

QList<CliCommand>& registry()
{
    // A function-local static exists before its first use, so registrars in other files' static
    // initialisers can append to it whatever the order of initialisation.
    static QList<CliCommand> commands;
    return commands;
}

void usage()
{
    cliOut(QStringLiteral("vuzazo-cli — vuzazo 的管理命令\n\n用法: vuzazo-cli 命令 [参数]\n"));
    for (const CliCommand& c : CliCommand::all())
        cliOut(QStringLiteral("  %1 %2\n      %3\n").arg(c.name, c.usage, c.summary));
}

} // namespace

CliCommand::Registrar::Registrar(CliCommand command)
{
    registry().append(std::move(command));
}

const QList<CliCommand>& CliCommand::all()
{
    return registry();
}

// Accepts "--name value" and "--name=value" and removes only the first match. present is set only
// when a match is found, so "--to=" returns empty with present true. A trailing "--name" that has
// no following value matches neither form and stays in args.
QString CliArgs::take(QStringList& args, const QString& name, bool* present)
{
    if (present)
        *present = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            const QString v = args[i + 1];
            args.remove(i, 2);
            if (present)
                *present = true;
            return v;
        }
        if (args[i].startsWith(name + QLatin1Char('='))) {
            const QString v = args[i].mid(name.size() + 1);
            args.removeAt(i);
            if (present)
                *present = true;
            return v;
        }
    }
    return {};
}

bool CliArgs::flag(QStringList& args, const QString& name)
{
    // Removes every occurrence of the flag and returns true if there was at least one.
    return args.removeAll(name) > 0;
}

QStringList CliArgs::takeAll(QStringList& args, const QString& name)
{
    QStringList out;
    // Loops until take reports no match: --var a=1 --var=b=2 gives ["a=1", "b=2"].
    bool present = true;
    while (true) {
        const QString v = take(args, name, &present);
        if (!present)
            break;
        out << v;
    }
    return out;
}

QString unexpectedArguments(const QStringList& args)
{
    // take() leaves an option that ends the line without its value: say which one.
    if (!args.isEmpty() && args.last().startsWith(QLatin1String("--")) && !args.last().contains(QLatin1Char('=')))
        return QStringLiteral("选项 %1 后面缺少值, 或者不认识这个选项\n").arg(args.last());
    return QStringLiteral("不认识的参数: %1\n").arg(args.join(QLatin1Char(' ')));
}

void cliOut(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    // Flushing after every write keeps stdout and stderr in the order they were written when both
    // go to the same terminal or file.
    std::fflush(stdout);
}

void cliErr(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

namespace {

QtMessageHandler s_qtHandler = nullptr;

// A script run from cron, sudo or a container has no XDG_RUNTIME_DIR; Qt then says so on every start
// although the command never uses that folder. Only that notice is dropped.
void quietRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Every other message is passed to the handler that was installed before this one.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    s_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    s_qtHandler = qInstallMessageHandler(quietRuntimeDirNotice);
    // Drawing reports needs fonts and a paint device, never a window: run offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Set before any command runs, because Qt's settings and standard paths derive their locations
    // from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("QNSOFTWARE"));
    QCoreApplication::setApplicationName(QStringLiteral("vuzazo"));

    QStringList args = app.arguments().mid(1);
    // No arguments print the usage and exit 2; help and --help print it and exit 0.
    if (args.isEmpty() || args.first() == QLatin1String("help") || args.first() == QLatin1String("--help")) {
        usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const CliCommand& c : CliCommand::all()) {
        if (c.name == name)
            return c.run(args);
    }
    cliErr(QStringLiteral("没有这个命令: %1\n\n").arg(name));
    usage();
    return 2;
}
