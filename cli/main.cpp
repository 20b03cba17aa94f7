// qentra-lang: the language file operations of the window, without the window.
// Argument handling and printing only: every operation is one of the
// translation session's, the same the window's commands call, so a file the
// command line accepts, the window accepts, and with the same texts.

#include "checks/TranslationChecks.h"
#include "common/Utf8Lines.h"
#include "langdll/LanguageDllReader.h"
#include "session/FileForms.h"
#include "session/TranslationSession.h"
#include "QentraVersion.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char UsageText[] =
    "usage: qentra-lang dump FILE\n"
    "       qentra-lang merge SOURCE [DESTINATION] -o OUTPUT [--auto-fill] [--lang-id TEXT] [--lang-name TEXT]\n"
    "       qentra-lang stats SOURCE [DESTINATION]\n"
    "       qentra-lang check SOURCE [DESTINATION] [--checks LIST] [--json]\n"
    "       qentra-lang --help\n"
    "       qentra-lang --version\n";

const char HelpText[] =
    "Reads and writes the language files of Qentra. The end of a file's name\n"
    "(in any case) decides its form:\n"
    "  .dll            language DLL\n"
    "  .po, .pot       gettext PO; a .pot is a template: source texts, empty\n"
    "                  translations, no fuzzy flags and no language\n"
    "  .xlf, .xliff    XLIFF 1.2\n"
    "  anything else   language text file (UTF-16, one ID, TAB, text, TAB per\n"
    "                  line)\n"
    "PO and XLIFF hold one message or trans-unit per record in table order. PO:\n"
    "msgctxt = the ID, msgid = the source text, msgstr = the translation (empty\n"
    "when there is none), the fuzzy flag on an auto-filled translation, the\n"
    "language ID and name (strings 7000 and 7001) in the headers\n"
    "X-Qentra-Language-ID and X-Qentra-Language-Name, and Language: the code of\n"
    "a Windows language ID (1031 is de-DE, 1041 ja-JP, 2052 zh-CN). XLIFF: id and\n"
    "resname = the ID, <source> and <target>, state=\"needs-review-translation\"\n"
    "on an auto-filled translation and \"translated\" on the others, the language\n"
    "ID and name in attributes of Qentra's own namespace, target-language the\n"
    "code. Line breaks are real line breaks there. Merged as the destination,\n"
    "fuzzy and needs-review translations count as auto-filled; a file without\n"
    "Qentra's own headers or attributes gives the language ID from its language\n"
    "code and no name.\n"
    "\n"
    "Example: hand a module to translators who use other tools, and build the\n"
    "translated module from what they send back:\n"
    "  qentra-lang merge app-en.dll -o app.pot\n"
    "  (translate app.pot into de.po with any PO editor)\n"
    "  qentra-lang merge app-en.dll de.po -o app-de.dll --lang-name Deutsch\n"
    "\n"
    "  dump FILE\n"
    "      Prints the strings read from FILE in file order, one per line in\n"
    "      UTF-8: the ID, a TAB, the text with line breaks held as the four\n"
    "      characters \\r\\n. The reserved strings 7000 (language ID) and 7001\n"
    "      (language name) are printed like any other. A PO or XLIFF file\n"
    "      prints its language ID and name first, then each translation, empty\n"
    "      when there is none (a .pot: each source text). When a language DLL\n"
    "      cannot be read, a second line on standard error says why (which\n"
    "      structure, at which offset).\n"
    "\n"
    "  merge SOURCE [DESTINATION] -o OUTPUT [options]\n"
    "      Does what a translator does in the window: opens SOURCE as the\n"
    "      source language, opens DESTINATION (an earlier translation) onto it,\n"
    "      and saves the destination language to OUTPUT in the form its name\n"
    "      gives. OUTPUT is used as given (no extension is added). The language\n"
    "      ID and name come from the destination's strings 7000 and 7001 (or\n"
    "      its PO headers or XLIFF attributes) unless given below; both must\n"
    "      be non-empty, except for a .pot.\n"
    "      --auto-fill        copy each translation to the untranslated records\n"
    "                         with the same source text before saving\n"
    "      --lang-id TEXT     the language ID to save (string 7000)\n"
    "      --lang-name TEXT   the language name to save (string 7001)\n"
    "\n"
    "  stats SOURCE [DESTINATION]\n"
    "      Prints the status bar's counts after opening SOURCE (and\n"
    "      DESTINATION): \"Source strings num: N\" and \"Dest empty strings: M\".\n"
    "\n"
    "  check SOURCE [DESTINATION] [--checks LIST] [--json]\n"
    "      Opens SOURCE and DESTINATION as merge does and checks every record\n"
    "      with a translation against its source text. Prints one line per\n"
    "      finding in table order, the ID, a TAB, the check, a TAB and what\n"
    "      differs, and a summary line on standard error. The checks:\n"
    "        placeholders   the same %s, %d, %0:s, %1$s, %1, %1!d! ... (%% is a\n"
    "                       percent sign); indexed ones may change places\n"
    "        accelerators   as many & mnemonics (&& is an ampersand)\n"
    "        whitespace     the same leading and trailing blanks and TABs\n"
    "        line-breaks    as many line breaks, and one at the start or the\n"
    "                       end stays there\n"
    "        escapes        the same backslash sequences (\\n, \\t, \\\\ ...)\n"
    "        punctuation    the same ending . : ! ? ... (full-width forms count\n"
    "                       as the same)\n"
    "        untranslated   a translation equal to a source with letters (a\n"
    "                       warning: \"OK\" may stay \"OK\")\n"
    "      --checks LIST      only the checks in LIST, separated by commas (given\n"
    "                         more than once, the lists add up)\n"
    "      --json             one JSON object per finding instead, with the\n"
    "                         keys row, id, check and message\n"
    "\n"
    "  --help, -h\n"
    "      Prints this text.\n"
    "\n"
    "  --version\n"
    "      Prints the program's name and version.\n"
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read or saved, with the\n"
    "message the window would show on standard error, or when check finds\n"
    "something; 2 on a usage error (an unknown check name among them).\n";

void writeOut(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int usageError(const QString &reason)
{
    writeErr(QStringLiteral("qentra-lang: ") + reason + QLatin1Char('\n'));
    std::fputs(UsageText, stderr);
    return ExitUsage;
}

int failed(const Result &result)
{
    writeErr(result.message + QLatin1Char('\n'));
    return ExitFailed;
}

int runDump(const QStringList &positional)
{
    if (positional.size() != 1)
        return usageError(QStringLiteral("dump takes one FILE"));
    // Lines are converted straight into large blocks. A language DLL's
    // strings come as views, and its reader fails only before the first
    // string, so its blocks go out as they fill; other forms print nothing
    // unless read whole.
    const QString &fileName = positional[0];
    const FileForm &form = FileForms::forFileName(fileName);
    const bool dll = &form == &FileForms::languageDll();
    Utf8Lines out(stdout, dll ? Utf8Lines::Writes::InBlocks : Utf8Lines::Writes::AtEnd);
    const Result read = dll
        ? readLanguageDllViews(fileName, [&out](int id, QStringView text) { out.line(id, text); })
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

int runStats(const QStringList &positional)
{
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(QStringLiteral("stats takes SOURCE and an optional DESTINATION"));
    TranslationSession session;
    Result r = session.OpenSource(positional[0]);
    if (!r)
        return failed(r);
    if (positional.size() == 2) {
        r = session.MergeDestination(positional[1]);
        if (!r)
            return failed(r);
    }
    writeOut((session.SourceStatusText() + QLatin1Char('\n') + session.EmptyDestStatusText() + QLatin1Char('\n'))
                 .toUtf8());
    return ExitOk;
}

struct MergeOptions
{
    std::optional<QString> output;
    bool autoFill = false;
    std::optional<QString> langId;
    std::optional<QString> langName;
};

int runMerge(const QStringList &positional, const MergeOptions &options)
{
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(QStringLiteral("merge takes SOURCE and an optional DESTINATION"));
    if (!options.output)
        return usageError(QStringLiteral("merge needs -o OUTPUT"));

    TranslationSession session;
    Result r = session.OpenSource(positional[0]);
    if (!r)
        return failed(r);
    if (positional.size() == 2) {
        r = session.MergeDestination(positional[1]);
        if (!r)
            return failed(r);
    }
    if (options.autoFill)
        session.AutoFill();
    if (options.langId)
        session.Language.id = *options.langId;
    if (options.langName)
        session.Language.name = *options.langName;

    // OUTPUT is used as given: no extension is appended.
    const QString &output = *options.output;
    // A PO template carries no language, so it needs no boxes.
    if (!output.endsWith(QLatin1String(".pot"), Qt::CaseInsensitive)) {
        r = session.CheckLanguageBoxes();
        if (!r)
            return failed(r);
    }
    r = session.Write(output, FileForms::forFileName(output)).result;
    if (!r)
        return failed(r);
    return ExitOk;
}

struct CheckOptions
{
    std::optional<QString> checks;
    bool json = false;
};

QByteArray findingLine(const TranslationChecks::Finding &f, bool json)
{
    const QString check = TranslationChecks::checkName(f.check);
    if (json) {
        const QJsonObject object{{QStringLiteral("row"), f.row},
                                 {QStringLiteral("id"), f.id},
                                 {QStringLiteral("check"), check},
                                 {QStringLiteral("message"), f.message}};
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    return (f.id + QLatin1Char('\t') + check + QLatin1Char('\t') + f.message + QLatin1Char('\n')).toUtf8();
}

// SOURCE, then the optional DESTINATION onto it, as merge opens them.
Result openSourceAndDestination(TranslationSession &session, const QStringList &positional)
{
    Result r = session.OpenSource(positional[0]);
    if (r && positional.size() == 2)
        r = session.MergeDestination(positional[1]);
    return r;
}

int runCheck(const QStringList &positional, const CheckOptions &options)
{
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(QStringLiteral("check takes SOURCE and an optional DESTINATION"));
    TranslationChecks::CheckSet checks = TranslationChecks::CheckSet::all();
    if (options.checks) {
        const TranslationChecks::CheckListParse parse = TranslationChecks::parseCheckList(*options.checks);
        if (!parse.result)
            return usageError(parse.result.message);
        checks = parse.checks;
    }

    TranslationSession session;
    if (const Result opened = openSourceAndDestination(session, positional); !opened)
        return failed(opened);

    const std::vector<TranslationChecks::Finding> findings = TranslationChecks::checkTable(session.Records, checks);
    QByteArray out;
    int records = 0;
    int lastRow = 0;
    for (const TranslationChecks::Finding &f : findings) {
        out += findingLine(f, options.json);
        if (f.row != lastRow)
            ++records;
        lastRow = f.row;
    }
    writeOut(out);
    const qsizetype count = qsizetype(findings.size());
    writeErr(QStringLiteral("%1 %2 in %3 of %4 checked records\n")
                 .arg(count)
                 .arg(count == 1 ? QStringLiteral("finding") : QStringLiteral("findings"))
                 .arg(records)
                 .arg(TranslationChecks::checkedRecordCount(session.Records)));
    return findings.empty() ? ExitOk : ExitFailed;
}

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

int printHelp()
{
    std::fputs(UsageText, stdout);
    std::fputs("\n", stdout);
    std::fputs(HelpText, stdout);
    return ExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    if (isHelp(args.first()))
        return printHelp();
    if (args.first() == QLatin1String("--version")) {
        std::printf("qentra-lang %s\n", QentraVersion);
        return ExitOk;
    }

    const QString command = args.takeFirst();
    const bool merge = command == QLatin1String("merge");
    const bool check = command == QLatin1String("check");
    if (!merge && !check && command != QLatin1String("dump") && command != QLatin1String("stats"))
        return usageError(QStringLiteral("unknown command '%1'").arg(command));

    QStringList positional;
    MergeOptions options;
    CheckOptions checkOptions;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (isHelp(arg))
            return printHelp();
        if (check) {
            if (arg == QLatin1String("--json")) {
                checkOptions.json = true;
                continue;
            }
            if (arg != QLatin1String("--checks"))
                return usageError(QStringLiteral("unknown option '%1' for %2").arg(arg, command));
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("option '%1' needs a value").arg(arg));
            const QString list = args[++i];
            checkOptions.checks = checkOptions.checks ? *checkOptions.checks + QLatin1Char(',') + list : list;
            continue;
        }
        const bool takesValue = arg == QLatin1String("-o") || arg == QLatin1String("--lang-id")
            || arg == QLatin1String("--lang-name");
        if (!merge || (!takesValue && arg != QLatin1String("--auto-fill")))
            return usageError(QStringLiteral("unknown option '%1' for %2").arg(arg, command));
        if (!takesValue) {
            options.autoFill = true;
            continue;
        }
        if (i + 1 >= args.size())
            return usageError(QStringLiteral("option '%1' needs a value").arg(arg));
        const QString value = args[++i];
        if (arg == QLatin1String("-o"))
            options.output = value;
        else if (arg == QLatin1String("--lang-id"))
            options.langId = value;
        else
            options.langName = value;
    }

    if (command == QLatin1String("dump"))
        return runDump(positional);
    if (command == QLatin1String("stats"))
        return runStats(positional);
    if (check)
        return runCheck(positional, checkOptions);
    return runMerge(positional, options);
}
