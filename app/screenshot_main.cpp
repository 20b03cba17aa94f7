// Renders the main window in its start state into a PNG, without a display
// (run with QT_QPA_PLATFORM=offscreen). Usage: qentra-screenshot FILE
#include "app/QentraApplication.h"
#include "app/unMain.h"

#include <QPixmap>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QentraApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: qentra-screenshot FILE.png\n";
        return 2;
    }
    TfrmMain frmMain;
    frmMain.show();
    QCoreApplication::processEvents();
    if (!frmMain.grab().save(args.at(1))) {
        QTextStream(stderr) << "cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
