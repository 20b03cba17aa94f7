#include "app/CommandLine.h"
#include "app/QentraApplication.h"
#include "app/unMain.h"
#include "common/HugePages.h"
#include "common/ProcessSignals.h"
#include "QentraVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    adviseHeapHugePages(HeapReserve);
    ignoreFileSizeSignal();
    // Read before any application object exists: help, version and a wrong
    // word answer without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const WindowCommandLine line = ParseWindowCommandLine(arguments);
    switch (line.action) {
    case WindowCommandLine::Action::Help:
        std::fputs(WindowUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case WindowCommandLine::Action::Version:
        std::printf("qentra-translator %s\n", QentraVersion);
        return 0;
    case WindowCommandLine::Action::Misuse:
        std::fprintf(stderr, "qentra-translator: %s\nTry 'qentra-translator --help'.\n",
                     line.message.toLocal8Bit().constData());
        return 2;
    case WindowCommandLine::Action::Run:
        break;
    }

    // Qt sees no argument of ours: a file named like one of its options
    // (-style, -platform, ...) is still a file.
    int qtArgc = 1;
    QentraApplication app(qtArgc, argv);
    TfrmMain frmMain;
    frmMain.show();
    if (!line.fileName.isEmpty()) {
        // From the event loop, once the window is up: the failure boxes then
        // stand over it, and a failure the command does not catch reaches the
        // application's failure box like that of any menu command.
        const QString fileName = QFileInfo(line.fileName).absoluteFilePath();
        QTimer::singleShot(0, &frmMain, [&frmMain, fileName] { frmMain.OpenSourceFile(fileName); });
    }
    return app.exec();
}
