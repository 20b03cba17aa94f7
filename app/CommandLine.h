#pragma once
#include <QString>
#include <QStringList>

// The window program's arguments: `qentra-translator [FILE]`, `--help`,
// `--version`. Read before any application object exists, so that the
// answers that print and end need no display.
struct WindowCommandLine
{
    enum class Action {
        Run,     // open the window; fileName, when not empty, as the source language
        Help,    // print WindowUsage() and end with 0
        Version, // print the program's name and version and end with 0
        Misuse   // print message and a hint to --help on standard error, end with 2
    };
    Action action = Action::Run;
    QString fileName;
    QString message;
};

// arguments: argv without the program's own name. Qt's own options (-platform,
// -style, ...) are not among them: the window takes its platform settings from
// the environment only, so that every other word is a file name or a mistake.
WindowCommandLine ParseWindowCommandLine(const QStringList &arguments);

QString WindowUsage();
