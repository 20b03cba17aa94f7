/*
 * Turns the program's arguments into one WindowCommandLine: Run with at most one file name, Help,
 * Version, or Misuse with a message. Words are options only until a "--"; after it every non-empty
 * word is a file name, even a second "--" or one starting with '-'. Help and version must stand
 * alone, and a second file name is misuse.
 */
#include "app/CommandLine.h"

WindowCommandLine ParseWindowCommandLine(const QStringList &arguments)
{
    WindowCommandLine line;
    // Builds a fresh result, so a misuse never carries a file name or action set before it.
    auto misuse = [](const QString &message) {
        WindowCommandLine bad;
        bad.action = WindowCommandLine::Action::Misuse;
        bad.message = message;
        return bad;
    };
    bool optionsEnded = false;
    QStringList files;
    for (const QString &arg : arguments) {
        if (!optionsEnded && arg == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == u"--help" || arg == u"-h")) {
            // Counts every argument, "--" included, so "--help --" is misuse.
            if (arguments.size() != 1)
                return misuse(QStringLiteral("%1 takes no other argument").arg(arg));
            line.action = WindowCommandLine::Action::Help;
            return line;
        } else if (!optionsEnded && arg == u"--version") {
            if (arguments.size() != 1)
                return misuse(QStringLiteral("--version takes no other argument"));
            line.action = WindowCommandLine::Action::Version;
            return line;
        } else if (!optionsEnded && arg.size() > 1 && arg.startsWith(u'-')) {
            // A file whose name starts with '-' comes after "--".
            return misuse(QStringLiteral("unknown option '%1'").arg(arg));
        } else if (arg.isEmpty()) {
            return misuse(QStringLiteral("an empty file name"));
        } else {
            // A lone "-" has size 1, so it is not an option and arrives here as a file name.
            files.append(arg);
        }
    }
    // Checked only after the loop, so "a b -x" still reports the unknown option; for "a b c" the
    // message names 'a' and 'b'.
    if (files.size() > 1)
        return misuse(QStringLiteral("one file at a time: '%1' and '%2'").arg(files[0], files[1]));
    if (!files.isEmpty())
        line.fileName = files.first();
    return line;
}

QString WindowUsage()
{
    return QStringLiteral(
        "usage: qentra-translator [FILE]\n"
        "       qentra-translator --help | --version\n"
        "\n"
        "Opens the translator's window. FILE, when given, is opened as the source\n"
        "language, as File > Open source language does: a name ending in .dll as a\n"
        "language DLL, any other name as a language text file. A FILE whose name\n"
        "starts with '-' follows \"--\".\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the program's name and version and exit\n"
        "\n"
        "The window keeps its design size in pixels on dense screens;\n"
        "QT_SCALE_FACTOR=2 doubles it.\n");
}
