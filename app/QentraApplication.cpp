#include "app/QentraApplication.h"
#include "widgets/DialogSeam.h"
#include "QentraVersion.h"

#include <QIcon>
#include <new>

void qentraInitResources()
{
    Q_INIT_RESOURCE(qentra);
}

int &QentraApplication::beforeStart(int &argc)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Fonts given in points keep the pixel size they have at 96 dpi.
    qputenv("QT_FONT_DPI", "96");
    return argc;
}

QentraApplication::QentraApplication(int &argc, char **argv) : QApplication(beforeStart(argc), argv)
{
    qentraInitResources();
    setApplicationName(title());
    setApplicationVersion(QString::fromLatin1(QentraVersion));
    setDesktopFileName(QStringLiteral("org.qentra.Translator"));
    setWindowIcon(QIcon(QStringLiteral(":/qentra/qentra-translator.png")));
}

QString QentraApplication::currentFailureMessage()
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

bool QentraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        QString message;
        try {
            message = currentFailureMessage();
        } catch (...) {
            // Building the text itself failed (memory): show what we can.
        }
        try {
            ShowFailure(message);
        } catch (...) {
            // Even the box could not be shown; the loop must still go on.
        }
    }
    return false;
}
