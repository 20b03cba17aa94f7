#include "app/QentraApplication.h"
#include "app/unMain.h"
#include "common/ProcessSignals.h"
#include "QentraVersion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    // Answered before any application object exists, so it needs no display.
    // Apart from this the program takes no arguments.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qentra-translator %s\n", QentraVersion);
        return 0;
    }
    QentraApplication app(argc, argv);
    TfrmMain frmMain;
    frmMain.show();
    return app.exec();
}
