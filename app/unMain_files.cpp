// Open and save commands and the status bar of the main window. The formats
// themselves live in the core; here is what the window does around them:
// dialogs, messages, counts, the busy cursor and the hidden grid.
#include "session/SaveRules.h"
#include "app/unMain.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"
#include "textfile/LanguageTextFile.h"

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

// Keeps the grid out of sight and its model quiet while a loader adds
// strings one by one; the grid catches up once, when the load ends.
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
    SourceCount = RecordCount();
    EmptyDestCount = RecordCount();
    UpdateCommandState();
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenSourceFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    ResetWorkspace();
    if (!LoadLanguageText(true))
        return;
    SourceCount = RecordCount();
    EmptyDestCount = RecordCount();
    UpdateCommandState();
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenDestFromDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!LoadLanguageDLL(false))
        return;
    EmptyDestCount = Records.CountEmptyDestinations();
    // A saving made before this load is not repeated onto the new destination.
    pmi_LastSaving->setEnabled(false);
    LastSavingAvailable = false;
    UpdateStatusBar();
}

void TfrmMain::pmi_OpenDestFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (!LoadLanguageText(false))
        return;
    EmptyDestCount = Records.CountEmptyDestinations();
    pmi_LastSaving->setEnabled(false);
    LastSavingAvailable = false;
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
    panel0->setText(QStringLiteral("Source strings num: ") + QString::number(SourceCount));
    panel1->setText(QStringLiteral("Dest empty strings: ") + QString::number(EmptyDestCount));
}

// --- readers ----------------------------------------------------------------

bool TfrmMain::LoadLanguageDLL(bool IsSource)
{
    odRead.title = IsSource ? QStringLiteral("Open source language DLL") : QStringLiteral("Open dest language DLL");
    odRead.filter = DllFilter;
    const QString fileName = DialogSeam::openFile(this, odRead);
    if (fileName.isEmpty() || !isExistingFile(fileName))
        return false;
    // Before the module is read, so a failed read leaves no stale texts.
    if (!IsSource)
        Model->clearDestinations();

    Result read;
    {
        HiddenGrid hidden(sgData, Model);
        read = readLanguageDll(fileName, [this, IsSource](const QString &id, const QString &text) {
            AddLanguageString(IsSource, id, text);
        });
    }
    if (!read) {
        DialogSeam::showError(this, read.message);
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
    if (!IsSource)
        Model->clearDestinations();

    TextReadResult read;
    {
        BusyCursor busy;
        HiddenGrid hidden(sgData, Model);
        read = readLanguageText(fileName, [this, IsSource](const QString &id, const QString &text) {
            AddLanguageString(IsSource, id, text);
        });
    }
    if (!read.result) {
        // Half a language is worse than none: lines read before the failure
        // go with the reset.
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
    Result saved;
    {
        BusyCursor busy;
        saved = saveLanguageDll(FileName, Records, EditLangID->text(), EditLangName->text());
    }
    if (!saved) {
        // Written whole or not at all: the previous file is still there, and
        // the caller must not remember this as a saving.
        ShowFailure(saved.message);
        return false;
    }
    LastSavingFileName = FileName;
    return true;
}

bool TfrmMain::SaveLanguageText(const QString &FileName)
{
    Result saved;
    {
        BusyCursor busy;
        saved = saveLanguageText(FileName, Records, EditLangID->text(), EditLangName->text());
    }
    if (!saved) {
        DialogSeam::showError(this, saved.message);
        return false;
    }
    Model->rowsChanged(markWrittenRecords(Records));
    LastSavingFileName = FileName;
    return true;
}

// --- save commands ----------------------------------------------------------

void TfrmMain::pmi_SaveToTextClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const Result boxes = checkLanguageBoxes(EditLangName->text(), EditLangID->text());
    if (!boxes) {
        DialogSeam::showError(this, boxes.message);
        return;
    }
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
    LastSavingToDLL = false;
    LastSavingAvailable = true;
    pmi_LastSaving->setEnabled(true);
}

void TfrmMain::pmi_ExportToDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const Result boxes = checkLanguageBoxes(EditLangName->text(), EditLangID->text());
    if (!boxes) {
        DialogSeam::showError(this, boxes.message);
        return;
    }
    sdSave.title = QStringLiteral("Save as language DLL");
    sdSave.filter = DllFilter;
    const QString chosen = DialogSeam::saveFile(this, sdSave);
    if (chosen.isEmpty())
        return;
    if (!SaveLanguageDLL(ensureExtension(chosen, QStringLiteral(".dll"))))
        return;
    LastSavingAvailable = true;
    LastSavingToDLL = true;
    pmi_LastSaving->setEnabled(true);
}

void TfrmMain::pmi_LastSavingClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const Result boxes = checkLanguageBoxes(EditLangName->text(), EditLangID->text());
    if (!boxes) {
        DialogSeam::showError(this, boxes.message);
        return;
    }
    if (!LastSavingAvailable)
        return;
    // The remembered saving stays as it is whatever this one gives: a failed
    // repeat may simply be tried again.
    if (LastSavingToDLL)
        SaveLanguageDLL(LastSavingFileName);
    else
        SaveLanguageText(LastSavingFileName);
}
