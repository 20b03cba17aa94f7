// Open and save commands and the status bar of the main window. The session
// opens, counts, saves and remembers; here is what the window does around it:
// dialogs, messages, the busy cursor and the hidden grid.
#include "app/unMain.h"
#include "session/FileForms.h"
#include "session/SaveRules.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <new>

namespace {

const QString DllFilter = QStringLiteral("Language DLL (*.dll)|*.dll");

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

// Keeps the grid out of sight and its model quiet while the session reads a
// file into the table; the grid catches up once, when the load ends.
class HiddenGrid
{
public:
    HiddenGrid(RecordGrid *grid, RecordModel *model) : m_grid(grid), m_model(model)
    {
        m_grid->hide();
        m_model->beginBulk();
    }
    ~HiddenGrid()
    {
        m_model->endBulk();
        m_grid->show();
    }
    HiddenGrid(const HiddenGrid &) = delete;
    HiddenGrid &operator=(const HiddenGrid &) = delete;

private:
    RecordGrid *m_grid;
    RecordModel *m_model;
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
    Session.SourceOpened();
    UpdateCommandState();
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenSourceFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    ResetWorkspace();
    if (!LoadLanguageText(true))
        return;
    Session.SourceOpened();
    UpdateCommandState();
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenDestFromDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!LoadLanguageDLL(false))
        return;
    Session.DestinationOpened();
    pmi_LastSaving->setEnabled(false);
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenDestFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!LoadLanguageText(false))
        return;
    Session.DestinationOpened();
    pmi_LastSaving->setEnabled(false);
    UpdateStatusBar();
}

void TfrmMain::OpenSourceFile(const QString &FileName)
{
    ResetWorkspace();
    const bool dll = FileName.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
    if (!(dll ? LoadLanguageDLL(true, FileName) : LoadLanguageText(true, FileName)))
        return;
    Session.SourceOpened();
    UpdateCommandState();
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

void TfrmMain::ReadLanguageBoxes()
{
    Session.Language = {EditLangID->text(), EditLangName->text()};
}

void TfrmMain::ShowLanguageBoxes()
{
    // Only a changed text is set, so the user's cursor and undo stay put.
    if (EditLangID->text() != Session.Language.id)
        EditLangID->setText(Session.Language.id);
    if (EditLangName->text() != Session.Language.name)
        EditLangName->setText(Session.Language.name);
}

// --- readers ----------------------------------------------------------------

bool TfrmMain::LoadLanguageDLL(bool IsSource)
{
    odRead.title = IsSource ? QStringLiteral("Open source language DLL") : QStringLiteral("Open dest language DLL");
    odRead.filter = DllFilter;
    const QString fileName = DialogSeam::openFile(this, odRead);
    if (fileName.isEmpty() || !isExistingFile(fileName))
        return false;
    return LoadLanguageDLL(IsSource, fileName);
}

bool TfrmMain::LoadLanguageDLL(bool IsSource, const QString &FileName)
{
    ReadLanguageBoxes();
    FormRead read;
    {
        HiddenGrid hidden(sgData, Model);
        read = Session.Read(FileName, FileForms::languageDll(), IsSource);
        // Still hidden: the boxes change as part of the load.
        ShowLanguageBoxes();
    }
    if (!read.result) {
        DialogSeam::showError(this, read.result.message);
        return false;
    }
    return true;
}

bool TfrmMain::LoadLanguageText(bool IsSource)
{
    odRead.title =
        IsSource ? QStringLiteral("Open source language text") : QStringLiteral("Open dest language text");
    odRead.filter = QStringLiteral("Text files (*.txt)|*.txt");
    const QString fileName = DialogSeam::openFile(this, odRead);
    if (fileName.isEmpty() || !isExistingFile(fileName))
        return false;
    return LoadLanguageText(IsSource, fileName);
}

bool TfrmMain::LoadLanguageText(bool IsSource, const QString &FileName)
{
    ReadLanguageBoxes();
    FormRead read;
    {
        BusyCursor busy;
        HiddenGrid hidden(sgData, Model);
        read = Session.Read(FileName, FileForms::languageText(), IsSource);
        ShowLanguageBoxes();
    }
    if (!read.result) {
        // The session dropped a half-read language; the window follows.
        if (read.failedPartWay)
            ResetWorkspace();
        DialogSeam::showError(this, read.result.message);
        return false;
    }
    UpdateCommandState();
    return true;
}

// --- writers ----------------------------------------------------------------

bool TfrmMain::SaveLanguageDLL(const QString &FileName)
{
    if (RecordCount() == 0) {
        DialogSeam::showPlain(this, QStringLiteral("There is no data to export."));
        return false;
    }
    StringTableLanguage = 1;
    ReadLanguageBoxes();
    TranslationSession::Saved saved;
    {
        BusyCursor busy;
        saved = Session.Write(FileName, FileForms::languageDll());
    }
    if (!saved.result) {
        // Written whole or not at all: the previous file is still there, and
        // the caller must not remember this as a saving.
        ShowFailure(saved.result.message);
        return false;
    }
    return true;
}

bool TfrmMain::SaveLanguageText(const QString &FileName)
{
    ReadLanguageBoxes();
    TranslationSession::Saved saved;
    {
        BusyCursor busy;
        saved = Session.Write(FileName, FileForms::languageText());
    }
    if (!saved.result) {
        DialogSeam::showError(this, saved.result.message);
        return false;
    }
    Model->rowsChanged(saved.markedRows);
    return true;
}

// --- save commands ----------------------------------------------------------

// The box check every save command starts with; false ends the command.
static bool languageBoxesFilled(TfrmMain *w)
{
    w->ReadLanguageBoxes();
    const Result boxes = w->Session.CheckLanguageBoxes();
    if (!boxes)
        DialogSeam::showError(w, boxes.message);
    return bool(boxes);
}

void TfrmMain::pmi_SaveToTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!languageBoxesFilled(this))
        return;
    sdSave.title = QStringLiteral("Save as text file");
    sdSave.filter = QStringLiteral("Text CSV files (*.txt)|*.txt");
    const QString chosen = DialogSeam::saveFile(this, sdSave);
    if (chosen.isEmpty())
        return;
    const QString fileName = ensureExtension(chosen, QStringLiteral(".txt"));
    bool saved = false;
    try {
        saved = SaveLanguageText(fileName);
    } catch (const std::bad_alloc &) {
        DialogSeam::showError(this, QStringLiteral("The file cannot be saved"));
        return;
    }
    if (!saved)
        return;
    Session.RememberSaving(FileForms::languageText());
    pmi_LastSaving->setEnabled(true);
}

void TfrmMain::pmi_ExportToDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!languageBoxesFilled(this))
        return;
    sdSave.title = QStringLiteral("Save as language DLL");
    sdSave.filter = DllFilter;
    const QString chosen = DialogSeam::saveFile(this, sdSave);
    if (chosen.isEmpty())
        return;
    if (!SaveLanguageDLL(ensureExtension(chosen, QStringLiteral(".dll"))))
        return;
    Session.RememberSaving(FileForms::languageDll());
    pmi_LastSaving->setEnabled(true);
}

void TfrmMain::pmi_LastSavingClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!languageBoxesFilled(this))
        return;
    if (!LastSavingAvailable)
        return;
    // The remembered saving stays as it is whatever this one gives: a failed
    // repeat may simply be tried again. The window saves only these two forms.
    if (Session.LastSavingForm == &FileForms::languageDll())
        SaveLanguageDLL(LastSavingFileName);
    else
        SaveLanguageText(LastSavingFileName);
}
