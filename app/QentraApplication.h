#pragma once
#include <QApplication>
#include <QString>
#include <exception>

// Registers the icon and other compiled-in resources of the window library.
void qentraInitResources();

// The application object. Every exception that escapes an event handler ends
// here: the handler stops, the failure box shows the message, and the event
// loop goes on with the next event. Nothing ever unwinds through the loop.
class QentraApplication : public QApplication
{
    Q_OBJECT
public:
    QentraApplication(int &argc, char **argv);

    // The application title: the caption of the general failure box. Not
    // given to Qt as the display name, which would add it to every window
    // title.
    static QString title() { return QStringLiteral("Qentra Translator"); }
    bool notify(QObject *receiver, QEvent *event) override;

    // The text the failure box shows for the exception being handled; called
    // only from inside a catch block.
    static QString currentFailureMessage();

private:
    // Settles what must be known before the application object exists: the
    // window is laid out in pixels for 96 dots per inch and is never scaled,
    // whatever density the screen reports. Returns argc unchanged.
    static int &beforeStart(int &argc);
};
