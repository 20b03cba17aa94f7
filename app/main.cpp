#include "app/QentraApplication.h"
#include "app/unMain.h"

int main(int argc, char *argv[])
{
    QentraApplication app(argc, argv);
    TfrmMain frmMain;
    frmMain.show();
    return app.exec();
}
