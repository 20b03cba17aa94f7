// Record navigation and editing, search and auto-fill of the main window.
// The bodies below are filled in by the record editing step.
#include "app/unMain.h"

#include <QPlainTextEdit>

void TfrmMain::sgDataClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step: show the current record in the two memos
}

void TfrmMain::sgDataDblClick(QObject *Sender)
{
    Q_UNUSED(Sender) // next step: focus the translation memo
}

void TfrmMain::sgDataKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender) Q_UNUSED(Key) Q_UNUSED(Shift) // next step: enable the record actions
}

void TfrmMain::memTranslationKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender) Q_UNUSED(Key) Q_UNUSED(Shift) // next step: enable the record actions
}

void TfrmMain::FillMemo(QPlainTextEdit *memo, const QString &text)
{
    Q_UNUSED(memo) Q_UNUSED(text) // next step
}

void TfrmMain::StoreCurrentRecord()
{
    // next step
}

void TfrmMain::SelectRow(int row)
{
    Q_UNUSED(row) // next step
}

void TfrmMain::UpdateCommandState()
{
    // next step
}

void TfrmMain::Action_Save_Next_EmptyExecute(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::Action_Save_NextExecute(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::Action_Next_EmptyExecute(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::Action_NextExecute(QObject *Sender)
{
    Q_UNUSED(Sender) // next step
}

void TfrmMain::Edit_FindChange(QObject *Sender)
{
    Q_UNUSED(Sender) // next step: incremental search
}

void TfrmMain::Edit_FindKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender) Q_UNUSED(Key) Q_UNUSED(Shift) // next step: Return finds the next match
}

void TfrmMain::FindRecord(const QString &needle, bool FindNext)
{
    Q_UNUSED(needle) Q_UNUSED(FindNext) // next step
}

void TfrmMain::AutoFillTheSameRecords1Click(QObject *Sender)
{
    Q_UNUSED(Sender)
    AutoFillSameRecords();
}

void TfrmMain::AutoFillSameRecords()
{
    // next step
}
