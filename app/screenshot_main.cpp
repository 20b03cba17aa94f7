// Renders the main window into a PNG, without a display (run with
// QT_QPA_PLATFORM=offscreen). Usage: qentra-screenshot FILE [SOURCE [DESTINATION]]
// SOURCE and DESTINATION are opened as the File menu would open them, so the
// picture can show a translation in progress.
#include "widgets/DialogSeam.h"
#include "app/QentraApplication.h"
#include "app/unMain.h"
#include "session/FileForms.h"

#include <QPixmap>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QentraApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 4) {
        QTextStream(stderr) << "usage: qentra-screenshot FILE.png [SOURCE [DESTINATION]]\n";
        return 2;
    }
    TfrmMain frmMain;
    frmMain.show();
    QCoreApplication::processEvents();
    DialogSeam::setTestMode(true);
    // The window's commands pick their form by menu item; the file's name
    // picks the item here, as it picks the form in qentra-lang.
    const auto isDll = [](const QString &name) { return &FileForms::forFileName(name) == &FileForms::languageDll(); };
    if (args.size() > 2) {
        DialogSeam::setNextFileName(args.at(2));
        if (isDll(args.at(2)))
            frmMain.pmi_OpenSourceFromDLLClick(nullptr);
        else
            frmMain.pmi_OpenSourceFromTextClick(nullptr);
    }
    if (args.size() > 3) {
        DialogSeam::setNextFileName(args.at(3));
        if (isDll(args.at(3)))
            frmMain.pmi_OpenDestFromDLLClick(nullptr);
        else
            frmMain.pmi_OpenDestFromTextClick(nullptr);
    }
    QCoreApplication::processEvents();
    if (!frmMain.grab().save(args.at(1))) {
        QTextStream(stderr) << "cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
