// qentra-lang: the language file operations of the window, without the window.
// Argument handling and printing only: every operation is one of the
// translation session's, the same the window's commands call, so a file the
// command line accepts, the window accepts, and with the same texts.
//
// The driver: the command's row of the table (Commands.cpp) says which
// options it takes and whether they take a value; the command itself checks
// what it was given.

#include "cli/Command.h"
#include "common/HugePages.h"
#include "common/ProcessSignals.h"
#include "QentraVersion.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

int printHelp()
{
    Cli::writeOut(Cli::helpText());
    return Cli::ExitOk;
}

const Cli::Option *optionOf(const Cli::Command &command, const QString &name)
{
    for (const Cli::Option &o : command.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

} // namespace

static int run(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (args.isEmpty())
        return Cli::usageError(QStringLiteral("no command given"));
    if (isHelp(args.first()))
        return printHelp();
    if (args.first() == QLatin1String("--version")) {
        std::printf("qentra-lang %s\n", QentraVersion);
        return Cli::ExitOk;
    }

    const QString name = args.takeFirst();
    const Cli::Command *command = Cli::command(name);
    if (!command)
        return Cli::usageError(QStringLiteral("unknown command '%1'").arg(name));

    Cli::Arguments arguments;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            arguments.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (isHelp(arg))
            return printHelp();
        const Cli::Option *option = optionOf(*command, arg);
        if (!option)
            return Cli::usageError(QStringLiteral("unknown option '%1' for %2").arg(arg, name));
        if (option->value.isEmpty()) {
            arguments.options[arg].append(QString());
            continue;
        }
        if (i + 1 >= args.size())
            return Cli::usageError(QStringLiteral("option '%1' needs a value").arg(arg));
        arguments.options[arg].append(args[++i]);
    }
    return command->run(arguments);
}

int main(int argc, char **argv)
{
    // Every command, a dump with its few buffers too: on a virtual machine a
    // fresh small page costs more to fault in than a huge page to clear.
    adviseHeapHugePages(HeapReserve);
    ignoreFileSizeSignal();
    return Cli::finishOutput(run(argc, argv));
}
