// The table of qentra-lang's commands and options, and what is made of it:
// the usage lines, the help, and the messages every command shares.
#include "cli/Command.h"
#include "session/FileForms.h"
#include "session/TranslationSession.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Cli {

namespace {

// helpText places this right after the usage lines and before the generated list of forms.
const char FormsIntro[] =
    "Reads and writes the language files of Qentra. The end of a file's name\n"
    "(in any case) decides its form:\n";

// What the help says between the forms and the commands.
const char FormsText[] =
    "PO and XLIFF hold one message or trans-unit per record in table order. PO:\n"
    "msgctxt = the ID, msgid = the source text, msgstr = the translation (empty\n"
    "when there is none), the fuzzy flag on an auto-filled translation, the\n"
    "language ID and name (strings 7000 and 7001) in the headers\n"
    "X-Qentra-Language-ID and X-Qentra-Language-Name, and Language: the code of\n"
    "a Windows language ID (1031 is de-DE, 1041 ja-JP, 2052 zh-CN). XLIFF: id and\n"
    "resname = the ID (read: resname, else id), <source> and <target>,\n"
    "state=\"needs-review-translation\" on an auto-filled translation and\n"
    "\"translated\" on the others, the language ID and name in attributes of\n"
    "Qentra's own namespace, target-language the code. Line breaks are real\n"
    "line breaks there. Merged as the destination,\n"
    "fuzzy and needs-review translations count as auto-filled; a file without\n"
    "Qentra's own headers or attributes gives the language ID from its language\n"
    "code and no name.\n"
    "\n"
    "Example: hand a module to translators who use other tools, and build the\n"
    "translated module from what they send back:\n"
    "  qentra-lang merge app-en.dll -o app.pot\n"
    "  (translate app.pot into de.po with any PO editor)\n"
    "  qentra-lang merge app-en.dll de.po -o app-de.dll --lang-name Deutsch\n"
    "\n";

// What the help says after the commands.
const char TailText[] =
    "  --help, -h\n"
    "      Prints this text.\n"
    "\n"
    "  --version\n"
    "      Prints the program's name and version.\n"
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read or saved, with the\n"
    "message the window would show on standard error (for a save the system's\n"
    "reason follows when the message does not give it), or when check finds\n"
    "something; 2 on a usage error (an unknown check name among them).\n"
    "OUTPUT may be a FIFO, a device or /dev/stdout (by its name a text file;\n"
    "a link named out.po leading to it gives PO): it is written into, never\n"
    "replaced.\n";

// One line per form of the registry (wrapped under its text), then the
// form of every other name: "  .po, .pot       gettext PO; ...".
QString formsHelp()
{
    // Help text starts in column 18: two spaces, the names padded to 15 and one space add up to 18
    // when the names fit. Lines wrap at 78.
    constexpr qsizetype Indent = 18;
    constexpr qsizetype Width = 78;
    QString out;
    auto entry = [&](const QString &names, const QString &help) {
        // leftJustified pads but never cuts, so names longer than 15 characters push the line past
        // Indent.
        QString line = QStringLiteral("  ") + names.leftJustified(Indent - 3) + QLatin1Char(' ');
        for (const QString &word : help.split(QLatin1Char(' '))) {
            // A line wraps only once it holds at least one word, so a word too long for the width
            // still lands alone on its own line. A line of 75 characters followed by a 4-letter
            // word gives 75+1+4=80, which is over 78, so the word starts a new line of 18 spaces.
            if (line.size() > Indent && line.size() + 1 + word.size() > Width) {
                out += line + QLatin1Char('\n');
                line = QString(Indent, QLatin1Char(' '));
            } else if (line.size() > Indent) {
                line += QLatin1Char(' ');
            }
            line += word;
        }
        out += line + QLatin1Char('\n');
    };
    for (const FileForm &form : FileForms::all())
        entry(form.extensions.join(QStringLiteral(", ")), form.help);
    // An empty name is passed only to get the form used for names matching no registry entry, and
    // that form's help.
    entry(QStringLiteral("anything else"), FileForms::forFileName(QString()).help);
    return out;
}

} // namespace

const QList<Command> &commands()
{
    // The function-local static is built once, on first use, so the pointers returned by command()
    // stay valid for the rest of the run. Its order is the order of the usage lines and the help.
    // A required option, such as -o, is only printed without brackets; the command itself must
    // reject its absence.
    static const QList<Command> table = {
        {QStringLiteral("dump"), QStringLiteral("FILE"), {}, DumpHelp, dumpCommand},
        {QStringLiteral("merge"),
         QStringLiteral("SOURCE [DESTINATION]"),
         {{QStringLiteral("-o"), QStringLiteral("OUTPUT"), true},
          {QStringLiteral("--auto-fill"), {}},
          {QStringLiteral("--no-fuzzy-matching"), {}},
          {QStringLiteral("--lang-id"), QStringLiteral("TEXT")},
          {QStringLiteral("--lang-name"), QStringLiteral("TEXT")}},
         MergeHelp,
         mergeCommand},
        {QStringLiteral("stats"), QStringLiteral("SOURCE [DESTINATION]"), {}, StatsHelp, statsCommand},
        {QStringLiteral("check"),
         QStringLiteral("SOURCE [DESTINATION]"),
         {{QStringLiteral("--checks"), QStringLiteral("LIST")}, {QStringLiteral("--json"), {}}},
         CheckHelp,
         checkCommand},
    };
    return table;
}

// A linear search over the table; an unknown name gives null.
const Command *command(const QString &name)
{
    for (const Command &c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// For merge this gives "merge SOURCE [DESTINATION] -o OUTPUT [--auto-fill] [--no-fuzzy-matching]
// [--lang-id TEXT] [--lang-name TEXT]".
QString usageLine(const Command &command)
{
    QString line = command.name + QLatin1Char(' ') + command.arguments;
    for (const Option &o : command.options) {
        const QString text = o.value.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.value;
        line += o.required ? QLatin1Char(' ') + text : QStringLiteral(" [") + text + QLatin1Char(']');
    }
    return line;
}

QByteArray usageText()
{
    QString out;
    // Only the first line says "usage: "; later lines get seven spaces so that every "qentra-lang"
    // starts in the same column.
    QString lead = QStringLiteral("usage: ");
    for (const Command &c : commands()) {
        out += lead + QStringLiteral("qentra-lang ") + usageLine(c) + QLatin1Char('\n');
        lead = QStringLiteral("       ");
    }
    // --help and --version have no table row, so their lines are added after every command's.
    out += lead + QStringLiteral("qentra-lang --help\n");
    out += lead + QStringLiteral("qentra-lang --version\n");
    return out.toUtf8();
}

QByteArray helpText()
{
    // The help reads: usage lines, a blank line, the forms intro, the generated form lines, the
    // forms text, each command's paragraph followed by a blank line, then the tail.
    QByteArray out = usageText() + '\n' + FormsIntro + formsHelp().toUtf8() + FormsText;
    for (const Command &c : commands())
        out += QByteArray(c.help) + '\n';
    return out + TailText;
}

void writeOut(const QByteArray &bytes)
{
    // The bytes stay in stdout's buffer; a failed write shows up only later, when finishOutput
    // checks the stream.
    if (!bytes.isEmpty())
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeErr(const QString &text)
{
    // Standard error gets the local encoding, while writeOut's bytes are passed through unchanged.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int finishOutput(int code)
{
    // errno is cleared so that an error left over from earlier work is not reported as the reason
    // for this flush.
    errno = 0;
    // ferror also catches a failure from an earlier fwrite, since the stream's error flag stays
    // set once raised.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return code;
    const QString why = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                   : QStringLiteral("a write to it failed");
    writeErr(QStringLiteral("qentra-lang: standard output could not be written: ") + why + QLatin1Char('\n'));
    return ExitFailed;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature.
#define QENTRA_TEARDOWN_AT_EXIT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC reports it through __SANITIZE_ADDRESS__.
#define QENTRA_TEARDOWN_AT_EXIT 1
#endif

int endRun(int code)
{
#ifdef QENTRA_TEARDOWN_AT_EXIT
    return code;
#else
    // std::exit skips the destructors of the caller's locals, such as the session, so the output
    // is flushed and checked first to let a failed write still decide the exit code.
    std::exit(finishOutput(code));
#endif
}

int usageError(const QString &reason)
{
    writeErr(QStringLiteral("qentra-lang: ") + reason + QLatin1Char('\n'));
    const QByteArray usage = usageText();
    // The usage text goes to standard error as well, so a usage error never mixes into standard
    // output.
    std::fwrite(usage.constData(), 1, size_t(usage.size()), stderr);
    return ExitUsage;
}

Result openSourceAndDestination(TranslationSession &session, const QStringList &positional)
{
    // The caller must have checked that positional is not empty; both runCheck and runMerge reject
    // an empty list before calling.
    Result r = session.OpenSource(positional[0]);
    // The destination is merged only onto a source that opened, and the first failing Result is
    // the one returned.
    if (r && positional.size() == 2)
        r = session.MergeDestination(positional[1]);
    return r;
}

int failed(const Result &result)
{
    writeErr(result.message + QLatin1Char('\n'));
    return ExitFailed;
}

// A save's message is the window's; the system's words for what stopped it
// (disk full, file too large) follow on a line of their own.
int failedSaving(const Result &result)
{
    // Without a system reason this is the same as failed: the message alone and ExitFailed.
    if (result.reason.isEmpty())
        return failed(result);
    writeErr(result.message + QLatin1Char('\n') + result.reason + QLatin1Char('\n'));
    return ExitFailed;
}

} // namespace Cli
