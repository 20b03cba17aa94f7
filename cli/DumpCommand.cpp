// qentra-lang dump: the strings of one file as its form holds them.
#include "cli/Command.h"
#include "common/Utf8Lines.h"
#include "langdll/LanguageDllReader.h"
#include "session/FileForms.h"

#include <cstdio>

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
    // Lines are converted straight into large blocks. A language DLL's
    // strings are converted from the module's own units, and its reader
    // fails only before the first string, so its blocks go out as they
    // fill; other forms print nothing unless read whole.
    const QString &fileName = positional[0];
    const FileForm &form = FileForms::forFileName(fileName);
    const bool dll = &form == &FileForms::languageDll();
    // The blocks are large already: standard output's own buffer would only
    // split each into two writes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Utf8Lines out(stdout, dll ? Utf8Lines::Writes::InBlocks : Utf8Lines::Writes::AtEnd);
    const Result read = dll
        ? readLanguageDllLines(fileName, out)
        : form.scan(fileName, [&out](const QString &id, const QString &text) { out.line(id, text); });
    if (!read) {
        out.discard();
        // Why exactly, for whoever looks closer than the window's message.
        if (!read.reason.isEmpty())
            writeErr(read.message + QLatin1Char('\n') + read.reason + QLatin1Char('\n'));
        else
            writeErr(read.message + QLatin1Char('\n'));
        return ExitFailed;
    }
    out.flush();
    return ExitOk;
}

} // namespace

int dumpCommand(const Arguments &arguments)
{
    return runDump(arguments.positional);
}

} // namespace Cli
