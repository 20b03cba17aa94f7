// qentra-lang stats: the status bar's counts after an open.
#include "cli/Command.h"
#include "session/TranslationSession.h"

namespace Cli {

const char StatsHelp[] =
    "  stats SOURCE [DESTINATION]\n"
    "      Prints the status bar's counts after opening SOURCE (and\n"
    "      DESTINATION): \"Source strings num: N\" and \"Dest empty strings: M\".\n";

namespace {

int runStats(const QStringList &positional)
{
    // No positional argument, or more than two, is a usage error; one is SOURCE alone, two are
    // SOURCE and DESTINATION.
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(QStringLiteral("stats takes SOURCE and an optional DESTINATION"));
    TranslationSession session;
    // A failed open returns through failed(r) before anything is written, so no counts are printed
    // for it.
    if (const Result r = openSourceAndDestination(session, positional); !r)
        return failed(r);
    // Both status texts go out in one UTF-8 write, each on its own line.
    writeOut((session.SourceStatusText() + QLatin1Char('\n') + session.EmptyDestStatusText() + QLatin1Char('\n'))
                 .toUtf8());
    return endRun(ExitOk);
}

} // namespace

int statsCommand(const Arguments &arguments)
{
    return runStats(arguments.positional);
}

} // namespace Cli
