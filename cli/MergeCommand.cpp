// qentra-lang merge: a source, an optional destination onto it, saved in the
// form the output's name gives.
#include "cli/Command.h"
#include "session/FileForms.h"
#include "session/TranslationSession.h"

#include <optional>

namespace Cli {

// The paragraph helpText prints for merge, ending each line in a line break as Command::help
// requires.
const char MergeHelp[] =
    "  merge SOURCE [DESTINATION] -o OUTPUT [options]\n"
    "      Does what a translator does in the window: opens SOURCE as the\n"
    "      source language, opens DESTINATION (an earlier translation) onto it,\n"
    "      and saves the destination language to OUTPUT in the form its name\n"
    "      gives. OUTPUT is used as given (no extension is added). The language\n"
    "      ID and name come from the destination's strings 7000 and 7001 (or\n"
    "      its PO headers or XLIFF attributes) unless given below; both must\n"
    "      be non-empty, except for a .pot.\n"
    "      A PO or XLIFF DESTINATION is updated as gettext's msgmerge updates an\n"
    "      old translation: a unit whose source text differs from SOURCE's comes\n"
    "      in marked for review with its old source as the previous msgid; a\n"
    "      new ID gets the translation of the most similar old source text\n"
    "      (fuzzy matching), marked for review; IDs SOURCE no longer holds are\n"
    "      kept as obsolete entries in a PO OUTPUT; translator comments, header\n"
    "      fields and XLIFF notes are kept. Standard error gets one line per\n"
    "      unit not taken as it stands, FILE:LINE: ID: reason (not in the\n"
    "      source, source text changed, marked for review, fuzzy match from ID\n"
    "      N, locked by translate=\"no\"), and FILE: N merged, R marked for\n"
    "      review, U not in the source, L locked.\n"
    "      --auto-fill        copy each translation to the untranslated records\n"
    "                         with the same source text before saving\n"
    "      --no-fuzzy-matching\n"
    "                         new IDs get no translation of a similar text\n"
    "      --lang-id TEXT     the language ID to save (string 7000)\n"
    "      --lang-name TEXT   the language name to save (string 7001)\n";

namespace {

// An unset langId or langName keeps the values the destination brought in; an unset output is a
// usage error.
struct MergeOptions
{
    std::optional<QString> output;
    bool autoFill = false;
    bool fuzzyMatching = true;
    std::optional<QString> langId;
    std::optional<QString> langName;
};

// The order matters: fuzzy matching is set up, then the files are opened, then auto-fill and the
// language overrides are applied, then the language boxes are checked and finally the output is
// written.
int runMerge(const QStringList &positional, const MergeOptions &options)
{
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(QStringLiteral("merge takes SOURCE and an optional DESTINATION"));
    // The driver does not enforce -o, even though the table marks it required, so it is checked
    // here and exits with ExitUsage.
    if (!options.output)
        return usageError(QStringLiteral("merge needs -o OUTPUT"));

    TranslationSession session;
    // This is set before the files are opened because the destination is merged during
    // openSourceAndDestination.
    session.Update.fuzzyMatching = options.fuzzyMatching;
    Result r = openSourceAndDestination(session, positional);
    if (!r)
        return failed(r);
    // Auto-fill runs after the merge, so it can copy translations the destination supplied.
    if (options.autoFill)
        session.AutoFill();
    // These overrides come after the merge, so they take the place of the destination's strings
    // 7000 and 7001.
    if (options.langId)
        session.Language.id = *options.langId;
    if (options.langName)
        session.Language.name = *options.langName;

    // OUTPUT is used as given: no extension is appended.
    const QString &output = *options.output;
    // A template carries no language, so it needs no boxes.
    const FileForm &form = FileForms::forFileName(output);
    // A template name skips the language check, so a .pot can be saved with an empty language ID
    // and name.
    if (!form.isTemplateName(output)) {
        r = session.CheckLanguageBoxes();
        if (!r)
            return failed(r);
    }
    // failedSaving adds the system's reason, such as a full disk, on a line of its own when the
    // Result carries one.
    r = session.Write(output, form).result;
    if (!r)
        return failedSaving(r);
    // What the update did to a PO or XLIFF destination, unit by unit.
    if (!session.LastMergeReport.fileName.isEmpty())
        writeErr(session.LastMergeReport.lines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The report above is written before endRun, because endRun may end the process without
    // returning.
    return endRun(ExitOk);
}

} // namespace

// -o, --lang-id and --lang-name take the last value given, so "-o a.po -o b.po" saves b.po.
int mergeCommand(const Arguments &arguments)
{
    MergeOptions options;
    if (arguments.has(QStringLiteral("-o")))
        options.output = arguments.last(QStringLiteral("-o"));
    options.autoFill = arguments.has(QStringLiteral("--auto-fill"));
    // Fuzzy matching is on unless the flag is given.
    options.fuzzyMatching = !arguments.has(QStringLiteral("--no-fuzzy-matching"));
    if (arguments.has(QStringLiteral("--lang-id")))
        options.langId = arguments.last(QStringLiteral("--lang-id"));
    if (arguments.has(QStringLiteral("--lang-name")))
        options.langName = arguments.last(QStringLiteral("--lang-name"));
    return runMerge(arguments.positional, options);
}

} // namespace Cli
