// qentra-lang check: the translation checks over a source and destination.
#include "checks/TranslationChecks.h"
#include "cli/Command.h"
#include "session/TranslationSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace Cli {

// The check names listed in this paragraph are the words users pass to --checks, which
// parseCheckList resolves, but the paragraph is plain text: renaming a check in checkName leaves
// this list stale unless it is edited too.
const char CheckHelp[] =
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
    "                         keys row, id, check and message\n";

namespace {

// An unset checks means every check runs; a set one holds the comma-joined text of every --checks
// value, still to be parsed.
struct CheckOptions
{
    std::optional<QString> checks;
    bool json = false;
};

// Builds one output line as UTF-8 bytes: either the ID, check name and message separated by TABs,
// or a JSON object with the same fields plus the row.
QByteArray findingLine(const TranslationChecks::Finding &f, bool json)
{
    const QString check = TranslationChecks::checkName(f.check);
    if (json) {
        const QJsonObject object{{QStringLiteral("row"), f.row},
                                 {QStringLiteral("id"), f.id},
                                 {QStringLiteral("check"), check},
                                 {QStringLiteral("message"), f.message}};
        // Compact JSON puts the whole object on one line, so the appended line break leaves
        // exactly one object per line.
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    return (f.id + QLatin1Char('\t') + check + QLatin1Char('\t') + f.message + QLatin1Char('\n')).toUtf8();
}

// The argument count and the check list are both checked before any file is opened, so an unknown
// check name exits with ExitUsage without reading SOURCE.
int runCheck(const QStringList &positional, const CheckOptions &options)
{
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(QStringLiteral("check takes SOURCE and an optional DESTINATION"));
    TranslationChecks::CheckSet checks = TranslationChecks::CheckSet::all();
    if (options.checks) {
        const TranslationChecks::CheckListParse parse = TranslationChecks::parseCheckList(*options.checks);
        if (!parse.result)
            return usageError(parse.result.message);
        // A given list replaces the full default set rather than narrowing it further.
        checks = parse.checks;
    }

    TranslationSession session;
    if (const Result opened = openSourceAndDestination(session, positional); !opened)
        return failed(opened);

    // checkTable lists findings in table order with each record's findings adjacent, which the
    // record count below relies on.
    const std::vector<TranslationChecks::Finding> findings = TranslationChecks::checkTable(session.Records, checks);
    QByteArray out;
    int records = 0;
    int lastRow = 0;
    // A record is counted each time the row changes from the previous finding; findings on rows 3,
    // 3 and 7 add up to 2 records.
    for (const TranslationChecks::Finding &f : findings) {
        out += findingLine(f, options.json);
        if (f.row != lastRow)
            ++records;
        lastRow = f.row;
    }
    // Standard output gets only the findings, in one write, so it can be piped or parsed while the
    // summary goes to standard error.
    writeOut(out);
    const qsizetype count = qsizetype(findings.size());
    // For 3 findings over rows 4 and 9 of 120 checked records this prints "3 findings in 2 of 120
    // checked records".
    writeErr(QStringLiteral("%1 %2 in %3 of %4 checked records\n")
                 .arg(count)
                 .arg(count == 1 ? QStringLiteral("finding") : QStringLiteral("findings"))
                 .arg(records)
                 .arg(TranslationChecks::checkedRecordCount(session.Records)));
    // Any finding makes the exit status ExitFailed; endRun may end the process here rather than
    // return.
    return endRun(findings.empty() ? ExitOk : ExitFailed);
}

} // namespace

int checkCommand(const Arguments &arguments)
{
    CheckOptions options;
    // Given more than once, the lists add up.
    if (arguments.has(QStringLiteral("--checks")))
        options.checks = arguments.options.value(QStringLiteral("--checks")).join(QLatin1Char(','));
    options.json = arguments.has(QStringLiteral("--json"));
    return runCheck(arguments.positional, options);
}

} // namespace Cli
