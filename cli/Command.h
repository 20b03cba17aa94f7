#pragma once
// qentra-lang is one small file per command over one table of commands and
// their options (Commands.cpp). The driver (main.cpp) parses the options a
// command's table row names, prints the usage lines and the help from the
// table, and hands the command its arguments.
#include "common/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TranslationSession;

namespace Cli {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

struct Option
{
    QString name;
    // The value's name in the usage line; empty for an option without one.
    QString value;
    // Shown without brackets in the usage line; the command checks it.
    bool required = false;
};

// What the driver parsed: the positional arguments in order, and each
// option given with every value it was given (a flag: one empty value).
struct Arguments
{
    QStringList positional;
    QHash<QString, QStringList> options;

    bool has(const QString &name) const { return options.contains(name); }
    // The value given last, as an option given twice means its last value.
    QString last(const QString &name) const { return options.value(name).value(options.value(name).size() - 1); }
};

struct Command
{
    QString name;
    // The positional arguments as the usage line names them.
    QString arguments;
    QList<Option> options;
    // The command's paragraph of the help, each line ending in a line break.
    const char *help;
    int (*run)(const Arguments &arguments);
};

// Every command, in the order the usage and the help list them.
const QList<Command> &commands();
// The command of that name, or null.
const Command *command(const QString &name);
// "merge SOURCE [DESTINATION] -o OUTPUT [--auto-fill] ...".
QString usageLine(const Command &command);

// The usage lines; the help (usage lines, forms, every command's paragraph).
QByteArray usageText();
QByteArray helpText();

// Output in UTF-8 (standard output) or the local encoding (standard error).
void writeOut(const QByteArray &bytes);
void writeErr(const QString &text);
// The run's exit code once standard output is out. Output that could not
// be written (a full disk, say) fails the run with the system's words: the
// text it should have held is lost.
int finishOutput(int code);
// Ends the process here, with finishOutput(code), while the command's
// session is still alive: its tens of thousands of strings are not freed
// one by one when the system takes the memory back whole, which costs more
// than many a command's own work. Files are written and closed by then.
// Builds with AddressSanitizer return code instead and tear down as usual,
// so leak checking still sees every allocation.
int endRun(int code);
// "qentra-lang: <reason>" and the usage lines on standard error.
int usageError(const QString &reason);
// The message the window would show, on standard error.
int failed(const Result &result);
// The same for a save, with the system's reason on a line of its own.
int failedSaving(const Result &result);

// SOURCE, then the optional DESTINATION onto it: how merge, stats and check
// open what they are given.
Result openSourceAndDestination(TranslationSession &session, const QStringList &positional);

// One per command file: its paragraph of the help and what it does.
extern const char DumpHelp[];
extern const char MergeHelp[];
extern const char StatsHelp[];
extern const char CheckHelp[];
int dumpCommand(const Arguments &arguments);
int mergeCommand(const Arguments &arguments);
int statsCommand(const Arguments &arguments);
int checkCommand(const Arguments &arguments);

} // namespace Cli
