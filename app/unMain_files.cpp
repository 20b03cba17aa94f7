// Open and save commands and the status bar of the main window.
// The bodies below are filled in by the open/save step.
#include "app/unMain.h"

void TfrmMain::pmi_OpenSourceFromDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::pmi_OpenSourceFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::pmi_OpenDestFromDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::pmi_OpenDestFromTextClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::UpdateStatusBar()
{
    // next step
}

bool TfrmMain::LoadLanguageDLL(bool IsSource)
{
    Q_UNUSED(IsSource) // next step
    return false;
}

bool TfrmMain::LoadLanguageText(bool IsSource)
{
    Q_UNUSED(IsSource) // next step
    return false;
}

bool TfrmMain::SaveLanguageDLL(const QString &FileName)
{
    Q_UNUSED(FileName) // next step
    return false;
}

bool TfrmMain::SaveLanguageText(const QString &FileName)
{
    Q_UNUSED(FileName) // next step
    return false;
}

void TfrmMain::pmi_SaveToTextClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::pmi_ExportToDLLClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::pmi_LastSavingClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}
