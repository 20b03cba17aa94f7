// qentra-lang merge: a source, an optional destination onto it, saved in the
// form the output's name gives.
#include "cli/Command.h"
#include "session/FileForms.h"
#include "session/TranslationSession.h"

#include <optional>

namespace Cli {

const char MergeHelp[] =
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
    "      --lang-name TEXT   the language name to save (string 7001)\n";

namespace {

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
    // A template carries no language, so it needs no boxes.
    const FileForm &form = FileForms::forFileName(output);
    if (!form.isTemplateName(output)) {
        r = session.CheckLanguageBoxes();
        if (!r)
            return failed(r);
    }
    r = session.Write(output, form).result;
    if (!r)
        return failed(r);
    return ExitOk;
}

} // namespace

int mergeCommand(const Arguments &arguments)
{
    MergeOptions options;
    if (arguments.has(QStringLiteral("-o")))
        options.output = arguments.last(QStringLiteral("-o"));
    options.autoFill = arguments.has(QStringLiteral("--auto-fill"));
    if (arguments.has(QStringLiteral("--lang-id")))
        options.langId = arguments.last(QStringLiteral("--lang-id"));
    if (arguments.has(QStringLiteral("--lang-name")))
        options.langName = arguments.last(QStringLiteral("--lang-name"));
    return runMerge(arguments.positional, options);
}

} // namespace Cli
