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
    bool notify(QObject *receiver, QEvent *event) override;

    // The text the failure box shows for the exception being handled; called
    // only from inside a catch block.
    static QString currentFailureMessage();
};
