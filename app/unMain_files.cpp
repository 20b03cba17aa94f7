// Open and save commands and the status bar of the main window. The session
// opens, counts, saves and remembers; here is what the window does around it:
// dialogs, messages, the busy cursor and the hidden grid.
#include "app/unMain.h"
#include "session/FileForms.h"
#include "widgets/RecordGrid.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <new>
#include <optional>

namespace {

// The hourglass for as long as a reader or writer works; restored however
// the work ends, so a message box afterwards never shows it.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Keeps the grid out of sight while the session reads a file into the
// table; the grid catches up once, when the read ends.
class HiddenGrid
{
public:
    explicit HiddenGrid(RecordGrid *grid) : m_grid(grid) { m_grid->hide(); }
    ~HiddenGrid() { m_grid->show(); }
    HiddenGrid(const HiddenGrid &) = delete;
    HiddenGrid &operator=(const HiddenGrid &) = delete;

private:
    RecordGrid *m_grid;
};

// A name the dialog returned that is worth reading: an existing file, not a
// folder. Anything else ends the open without a word.
bool isExistingFile(const QString &fileName)
{
    return QFileInfo(fileName).isFile();
}

} // namespace

// --- open commands --------------------------------------------------------

void TfrmMain::pmi_OpenSourceFromDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    // Before the dialog: a cancelled or failed open leaves an empty workspace.
    ResetWorkspace();
    if (!LoadLanguageDLL(true))
        return;
    UpdateCommandState();
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenSourceFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    ResetWorkspace();
    if (!LoadLanguageText(true))
        return;
    UpdateCommandState();
    UpdateStatusBar();
}

// No UpdateCommandState here: after a destination DLL the selection stays
// where it was (the text reader selects the first record itself).
void TfrmMain::pmi_OpenDestFromDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!LoadLanguageDLL(false))
        return;
    // The session forgot the saving: it is not repeated onto this destination.
    pmi_LastSaving->setEnabled(LastSavingAvailable);
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenDestFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!LoadLanguageText(false))
        return;
    pmi_LastSaving->setEnabled(LastSavingAvailable);
    UpdateStatusBar();
}

void TfrmMain::UpdateStatusBar()
{
    auto *panel0 = sbStatus->findChild<QLabel *>(QStringLiteral("sbStatusPanel0"), Qt::FindDirectChildrenOnly);
    auto *panel1 = sbStatus->findChild<QLabel *>(QStringLiteral("sbStatusPanel1"), Qt::FindDirectChildrenOnly);
    if (!panel0 || !panel1) {
        panel0 = new QLabel(sbStatus);
        panel0->setObjectName(QStringLiteral("sbStatusPanel0"));
        panel0->setFixedWidth(150);
        sbStatus->addWidget(panel0);
        // The last panel reaches to the right edge of the bar.
        panel1 = new QLabel(sbStatus);
        panel1->setObjectName(QStringLiteral("sbStatusPanel1"));
        sbStatus->addWidget(panel1, 1);
    }
    panel0->setText(Session.SourceStatusText());
    panel1->setText(Session.EmptyDestStatusText());
}

// --- readers ----------------------------------------------------------------

// The dialog, then the session's open or merge with the grid hidden. The
// session counts; the language boxes follow it while the file is read.
bool TfrmMain::openLanguage(const FileForm &form, bool IsSource, const QString &title)
{
    odRead.title = title;
    odRead.filter = form.openFilter();
    const QString fileName = DialogSeam::openFile(this, odRead);
    if (fileName.isEmpty() || !isExistingFile(fileName))
        return false;
    return readLanguage(form, IsSource, fileName);
}

// The read of an open for a name already chosen: the dialog's, or one named
// on the command line (which gets the reader's box even when it is missing,
// since the user typed it).
bool TfrmMain::readLanguage(const FileForm &form, bool IsSource, const QString &fileName)
{
    Result read;
    {
        std::optional<BusyCursor> busy;
        if (&form == &FileForms::languageText())
            busy.emplace();
        HiddenGrid hidden(sgData);
        read = IsSource ? Session.OpenSource(fileName, form) : Session.MergeDestination(fileName, form);
    }
    if (!read) {
        DialogSeam::showError(this, read.message);
        return false;
    }
    return true;
}

bool TfrmMain::LoadLanguageDLL(bool IsSource)
{
    return openLanguage(FileForms::languageDll(), IsSource,
                        IsSource ? QStringLiteral("Open source language DLL")
                                 : QStringLiteral("Open dest language DLL"));
}

bool TfrmMain::LoadLanguageText(bool IsSource)
{
    if (!openLanguage(FileForms::languageText(), IsSource,
                      IsSource ? QStringLiteral("Open source language text")
                               : QStringLiteral("Open dest language text")))
        return false;
    UpdateCommandState();
    return true;
}

bool TfrmMain::LoadLanguageDLL(bool IsSource, const QString &FileName)
{
    return readLanguage(FileForms::languageDll(), IsSource, FileName);
}

bool TfrmMain::LoadLanguageText(bool IsSource, const QString &FileName)
{
    if (!readLanguage(FileForms::languageText(), IsSource, FileName))
        return false;
    UpdateCommandState();
    return true;
}

void TfrmMain::OpenSourceFile(const QString &FileName)
{
    ResetWorkspace();
    const bool dll = FileName.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
    if (!(dll ? LoadLanguageDLL(true, FileName) : LoadLanguageText(true, FileName)))
        return;
    UpdateCommandState();
    UpdateStatusBar();
}

// --- save commands ----------------------------------------------------------

// The box check every save command starts with; false ends the command.
static bool languageBoxesFilled(TfrmMain *w)
{
    const Result boxes = w->Session.CheckLanguageBoxes();
    if (!boxes)
        DialogSeam::showError(w, boxes.message);
    return bool(boxes);
}

// A failed save leaves the previous file whole and the remembered saving as
// it was. The DLL writer's own messages come in a plain box; what else goes
// wrong there reaches the general failure box.
bool TfrmMain::reportSaving(const TranslationSession::Saved &saved, const FileForm &form)
{
    if (saved.result)
        return true;
    if (&form != &FileForms::languageDll())
        DialogSeam::showError(this, saved.result.message);
    else if (RecordCount() == 0)
        DialogSeam::showPlain(this, saved.result.message);
    else
        ShowFailure(saved.result.message);
    return false;
}

void TfrmMain::pmi_SaveToTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!languageBoxesFilled(this))
        return;
    const FileForm &form = FileForms::languageText();
    sdSave.title = QStringLiteral("Save as text file");
    sdSave.filter = form.dialogFilter;
    const QString chosen = DialogSeam::saveFile(this, sdSave);
    if (chosen.isEmpty())
        return;
    TranslationSession::Saved saved;
    try {
        BusyCursor busy;
        saved = Session.SaveAs(chosen, form);
    } catch (const std::bad_alloc &) {
        DialogSeam::showError(this, QStringLiteral("The file cannot be saved"));
        return;
    }
    if (reportSaving(saved, form))
        pmi_LastSaving->setEnabled(LastSavingAvailable);
}

void TfrmMain::pmi_ExportToDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!languageBoxesFilled(this))
        return;
    const FileForm &form = FileForms::languageDll();
    sdSave.title = QStringLiteral("Save as language DLL");
    sdSave.filter = form.dialogFilter;
    const QString chosen = DialogSeam::saveFile(this, sdSave);
    if (chosen.isEmpty())
        return;
    TranslationSession::Saved saved;
    {
        BusyCursor busy;
        saved = Session.SaveAs(chosen, form);
    }
    if (reportSaving(saved, form))
        pmi_LastSaving->setEnabled(LastSavingAvailable);
}

void TfrmMain::pmi_LastSavingClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!languageBoxesFilled(this))
        return;
    if (!LastSavingAvailable || !Session.LastSavingForm)
        return;
    // The remembered saving stays as it is whatever this one gives: a failed
    // repeat may simply be tried again.
    const FileForm &form = *Session.LastSavingForm;
    TranslationSession::Saved saved;
    {
        BusyCursor busy;
        saved = Session.RepeatLastSaving();
    }
    reportSaving(saved, form);
}
