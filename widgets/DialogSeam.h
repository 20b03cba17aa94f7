#pragma once
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every message box, file dialog and modal dialog of the window goes through
// here, so that tests can answer them without a real modal loop.
namespace DialogSeam {

enum class Kind { Error, Plain, Failure, OpenFile, SaveFile, Modal };

struct Shown
{
    Kind kind;
    QString title;
    QString text; // message text; for file dialogs the Qt filter
};

// One shared file dialog (the window's odRead and sdSave): title and filter
// are set by each command before it shows the dialog, the name chosen last
// is offered again.
struct FileDialogState
{
    QString title;
    QString filter;   // "Description (*.ext)|*.ext"
    QString fileName; // the name chosen last
};

// "Description (*.ext)|*.ext|Other|*.a;*.b" -> "Description (*.ext);;Other (*.a *.b)"
QString toQtFilter(const QString &filter);

// Error box: title "Error", error icon, OK.
void showError(QWidget *parent, const QString &text);
// Plain box: application title, no icon, OK.
void showPlain(QWidget *parent, const QString &text);
// Open/save dialogs: the chosen full name, or empty when the user cancels.
// The save dialog asks before an existing file is replaced.
QString openFile(QWidget *parent, FileDialogState &state);
QString saveFile(QWidget *parent, FileDialogState &state);
// Runs a dialog modally and returns its result code.
int execModal(QDialog *dialog);

// --- test hooks -----------------------------------------------------------
// In test mode no dialog ever opens: boxes are recorded and answered with OK,
// file dialogs return the queued names (an empty name or an empty queue
// cancels), modal dialogs go to the modal hook (without one they are
// rejected).
void setTestMode(bool on);
void setNextFileName(const QString &name);
void setModalHook(std::function<int(QDialog *)> hook);
QList<Shown> shown();
void clearShown();

} // namespace DialogSeam

// The general failure box: application title, error icon, one OK button, the
// message with the full-stop rule applied.
void ShowFailure(const QString &message);

// The message as the failure box shows it: a full stop is appended when the
// last character's code is above U+002E; an empty message stays empty.
QString FailureText(const QString &message);
