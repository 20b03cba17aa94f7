// qentra-lang dump: the strings of one file as its form holds them.
#include "cli/Command.h"
#include "session/FileForms.h"

namespace Cli {

const char DumpHelp[] =
    "  dump FILE\n"
    "      Prints the strings read from FILE in file order, one per line in\n"
    "      UTF-8: the ID, a TAB, the text with line breaks held as the four\n"
    "      characters \\r\\n. The reserved strings 7000 (language ID) and 7001\n"
    "      (language name) are printed like any other. A PO or XLIFF file\n"
    "      prints its language ID and name first, then each translation, empty\n"
    "      when there is none (a .pot: each source text). When a language DLL\n"
    "      cannot be read, a second line on standard error says why (which\n"
    "      structure, at which offset).\n";

namespace {

int runDump(const QStringList &positional)
{
    if (positional.size() != 1)
        return usageError(QStringLiteral("dump takes one FILE"));
    QByteArray out;
    const QString &fileName = positional[0];
    const Result read = FileForms::forFileName(fileName).scan(fileName, [&out](const QString &id, const QString &text) {
        out += id.toUtf8();
        out += '\t';
        out += text.toUtf8();
        out += '\n';
    });
    if (!read) {
        // Why exactly, for whoever looks closer than the window's message.
        if (!read.reason.isEmpty())
            writeErr(read.message + QLatin1Char('\n') + read.reason + QLatin1Char('\n'));
        else
            writeErr(read.message + QLatin1Char('\n'));
        return ExitFailed;
    }
    writeOut(out);
    return ExitOk;
}

} // namespace

int dumpCommand(const Arguments &arguments)
{
    return runDump(arguments.positional);
}

} // namespace Cli
