/*
 * Routes every message box, file dialog and modal dialog through one shared state held in a
 * function-local static. In normal mode each call opens a real Qt dialog, parented to the given
 * widget or else the active modal widget or active window. With test mode on, nothing opens: each
 * call is appended to the shown list, file dialogs take names from the queue, and modal dialogs go
 * to the hook. The state persists for the whole process, so tests must call clearShown between
 * cases.
 */
#include "widgets/DialogSeam.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>
#include <QStringList>

namespace {

const QString AppTitle = QStringLiteral("Qentra Translator");

// One instance per process; test mode, queued names, hook and records stay until changed or
// cleared.
struct SeamState
{
    bool testMode = false;
    QQueue<QString> nextFileNames;
    std::function<int(QDialog *)> modalHook;
    QList<DialogSeam::Shown> shown;
};

SeamState &seam()
{
    static SeamState s;
    return s;
}

QWidget *defaultParent(QWidget *parent)
{
    if (parent)
        return parent;
    // May still return null when no window is active, giving an unparented dialog.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void messageBox(DialogSeam::Kind kind, QMessageBox::Icon icon, const QString &title, QWidget *parent,
                const QString &text)
{
    SeamState &s = seam();
    if (s.testMode) {
        s.shown.append({kind, title, text});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, defaultParent(parent));
    box.exec();
}

QString fileDialog(DialogSeam::Kind kind, QWidget *parent, DialogSeam::FileDialogState &state)
{
    SeamState &s = seam();
    // Computed before the branch so test records hold the same filter text a real dialog would
    // get.
    const QString qtFilter = DialogSeam::toQtFilter(state.filter);
    QString chosen;
    if (s.testMode) {
        s.shown.append({kind, state.title, qtFilter});
        // Names are consumed in order, one per dialog; an empty queued name falls through as a
        // cancel.
        if (!s.nextFileNames.isEmpty())
            chosen = s.nextFileNames.dequeue();
    } else {
        QFileDialog dlg(defaultParent(parent), state.title);
        dlg.setNameFilter(qtFilter);
        dlg.setAcceptMode(kind == DialogSeam::Kind::SaveFile ? QFileDialog::AcceptSave
                                                             : QFileDialog::AcceptOpen);
        // Neither dialog insists that a typed name exists: the readers
        // report a missing file themselves.
        dlg.setFileMode(QFileDialog::AnyFile);
        if (kind == DialogSeam::Kind::SaveFile)
            dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (!state.fileName.isEmpty())
            dlg.selectFile(state.fileName);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            chosen = dlg.selectedFiles().constFirst();
    }
    // Only a real choice is remembered, so a cancel keeps the last name for the next dialog's
    // preselection.
    if (!chosen.isEmpty())
        state.fileName = chosen;
    return chosen;
}

} // namespace

namespace DialogSeam {

QString toQtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Walks description/pattern pairs; with an odd part count the last lone part is dropped, e.g.
    // "A|*.a|B" gives "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        // Qt reads the patterns from the last parenthesised group, so a
        // description that already shows them is not given them twice.
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        entries << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    // A filter with no '|' at all, such as "*.txt", is passed through unchanged rather than lost.
    if (entries.isEmpty() && !filter.isEmpty())
        entries << filter;
    return entries.join(QStringLiteral(";;"));
}

void showError(QWidget *parent, const QString &text)
{
    messageBox(Kind::Error, QMessageBox::Critical, QStringLiteral("Error"), parent, text);
}

void showPlain(QWidget *parent, const QString &text)
{
    messageBox(Kind::Plain, QMessageBox::NoIcon, AppTitle, parent, text);
}

QString openFile(QWidget *parent, FileDialogState &state)
{
    return fileDialog(Kind::OpenFile, parent, state);
}

QString saveFile(QWidget *parent, FileDialogState &state)
{
    return fileDialog(Kind::SaveFile, parent, state);
}

int execModal(QDialog *dialog)
{
    SeamState &s = seam();
    if (s.testMode) {
        // The object name is recorded as the text so tests can tell dialogs apart.
        s.shown.append({Kind::Modal, dialog->windowTitle(), dialog->objectName()});
        if (s.modalHook)
            return s.modalHook(dialog);
        return int(QDialog::Rejected);
    }
    return dialog->exec();
}

void setTestMode(bool on)
{
    seam().testMode = on;
}

void setNextFileName(const QString &name)
{
    seam().nextFileNames.enqueue(name);
}

void setModalHook(std::function<int(QDialog *)> hook)
{
    seam().modalHook = std::move(hook);
}

QList<Shown> shown()
{
    return seam().shown;
}

void clearShown()
{
    SeamState &s = seam();
    s.shown.clear();
    // Test mode and the modal hook are left as they are.
    s.nextFileNames.clear();
}

} // namespace DialogSeam

QString FailureText(const QString &message)
{
    // "Disk full" becomes "Disk full.", while "Done." and "Failed!" stay as given, since '.' is
    // not above U+002E and '!' is below it.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ShowFailure(const QString &message)
{
    messageBox(DialogSeam::Kind::Failure, QMessageBox::Critical, AppTitle, nullptr, FailureText(message));
}
