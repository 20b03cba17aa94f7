// Record navigation and editing, search and auto-fill of the main window.
// The choice of rows lives in records/Navigation; these handlers read the
// widgets, ask the rule and apply its answer.
#include "app/unMain.h"
#include "records/LineBreaks.h"
#include "records/Navigation.h"
#include "widgets/RecordGrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

namespace {

// The memo's text with every character as typed. The document's own plain
// text would also turn every non-breaking space into a blank, which would
// silently change a stored translation; the raw text keeps them, and its
// block and line separators are line breaks to fromMemo.
QString memoText(const QPlainTextEdit *memo)
{
    return memo->document()->toRawText();
}

void enableAll(const QList<QAction *> &actions, bool on)
{
    for (QAction *a : actions)
        a->setEnabled(on);
}

} // namespace

void TfrmMain::sgDataClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const int r = CurrentRow();
    FillMemo(memEnglish, CellText(r, ColSource));
    FillMemo(memTranslation, CellText(r, ColDest));
    // Up by a thousand lines, as far as the source pane ever scrolls back.
    QScrollBar *bar = memEnglish->verticalScrollBar();
    bar->setValue(bar->value() - 1000);
    // The menu items follow their actions.
    Action_Save_Next_Empty->setEnabled(false);
    Action_Save_Next->setEnabled(false);
}

void TfrmMain::sgDataDblClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (CurrentRow() > 0)
        memTranslation->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::sgDataKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender) Q_UNUSED(Key) Q_UNUSED(Shift)
    // A selection move caused by this key runs sgDataClick afterwards, which
    // takes the save actions back.
    enableAll(ActionList1, true);
}

void TfrmMain::memTranslationKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender) Q_UNUSED(Key) Q_UNUSED(Shift)
    // Any key counts, a modifier alone too; keys of menu commands never get
    // here because the window's dispatch uses them up first.
    enableAll(ActionList1, true);
}

void TfrmMain::FillMemo(QPlainTextEdit *memo, const QString &text)
{
    memo->setPlainText(LineBreaks::memoLines(text).join(QChar(u'\n')));
    if (memo == memTranslation)
        m_unedited = ShownRecord{CurrentRow(), text};
}

void TfrmMain::StoreCurrentRecord()
{
    const int r = CurrentRow();
    // Row 0 is the header row: its captions are never a translation.
    if (r < 1 || r > RecordCount())
        return;
    // The memo cannot show every text as it is (a trailing escape, a lone CR,
    // U+2028); what nobody edited is stored back unchanged.
    const bool unedited = m_unedited && m_unedited->row == r;
    Session.SetCellText(r, ColDest, unedited ? m_unedited->text : LineBreaks::fromMemo(memoText(memTranslation)));
    Session.SetMark(r, MarkTranslated);
}

void TfrmMain::SelectRow(int row)
{
    sgData->SelectRow(row);
}

void TfrmMain::UpdateCommandState()
{
    if (RecordCount() > 0) {
        sgData->setEnabled(true);
        memTranslation->setEnabled(true);
        memEnglish->setEnabled(true);
        enableAll(ActionList1, true);
        AutoFillTheSameRecords1->setEnabled(true);
        pmi_OpenDestLanguage->setEnabled(true);
        pmi_OpenDestLanguage->menuAction()->setEnabled(true);
        pmi_SaveToText->setEnabled(true);
        pmi_SaveToDLL->setEnabled(true);
        Label_Find->setEnabled(true);
        Edit_Find->setEnabled(true);
        EditLangID->setEnabled(true);
        EditLangName->setEnabled(true);
        SelectRow(1);
        // Shows record 1 also when it was already the current row.
        sgDataClick(sgData);
        return;
    }
    sgData->setEnabled(false);
    memTranslation->setEnabled(false);
    memEnglish->setEnabled(false);
    enableAll(ActionList1, false);
    AutoFillTheSameRecords1->setEnabled(false);
    memEnglish->setPlainText(QString());
    memTranslation->setPlainText(QString());
    memDescription->setPlainText(QString());
}

void TfrmMain::Action_Save_Next_EmptyExecute(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreCurrentRecord();
    if (CurrentRow() >= 1)
        Session.SetMark(CurrentRow(), MarkTranslated);
    // As if the user had invoked it: a disabled action does not run.
    if (Action_Next_Empty->isEnabled())
        Action_Next_Empty->trigger();
}

void TfrmMain::Action_Save_NextExecute(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreCurrentRecord();
    if (CurrentRow() >= 1)
        Session.SetMark(CurrentRow(), MarkTranslated);
    if (Action_Next->isEnabled())
        Action_Next->trigger();
}

void TfrmMain::Action_Next_EmptyExecute(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (const std::optional<int> row = NextEmptyRow(Records, CurrentRow()))
        SelectRow(*row);
}

void TfrmMain::Action_NextExecute(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (const std::optional<int> row = NextRecordRow(Records, CurrentRow()))
        SelectRow(*row);
}

void TfrmMain::Edit_FindChange(QObject *Sender)
{
    // The language boxes share this handler; the needle is always the find box's.
    Q_UNUSED(Sender)
    FindRecord(UpperCased(Edit_Find->text()), false);
}

void TfrmMain::Edit_FindKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender) Q_UNUSED(Shift)
    // Both Return keys are the one virtual Return key of the keyboard.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        FindRecord(UpperCased(Edit_Find->text()), true);
}

void TfrmMain::FindRecord(const QString &needle, bool FindNext)
{
    if (const std::optional<int> row = FindRecordRow(Records, CurrentRow(), needle, FindNext))
        SelectRow(*row);
}

void TfrmMain::AutoFillTheSameRecords1Click(QObject *Sender)
{
    Q_UNUSED(Sender)
    AutoFillSameRecords();
}

void TfrmMain::AutoFillSameRecords()
{
    // Only cells and marks change: the memos keep what they show.
    Session.AutoFill();
}
