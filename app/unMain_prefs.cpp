// Hot-key preferences of the main window.
#include "widgets/DialogSeam.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "app/UFormPreferences.h"

void TfrmMain::Preferences1Click(QObject *Sender)
{
    Q_UNUSED(Sender)
    // Created for this showing only; "Ok" has written config.ini before the
    // dialog returns, so the window reads back what it wrote.
    auto *dialog = new TFormPreferences(hotKeyItems(), ConfigFilePath(), this);
    const int result = DialogSeam::execModal(dialog);
    if (result == QDialog::Accepted)
        LoadHotKeys();
    delete dialog;
}

void TfrmMain::LoadHotKeys()
{
    // Only the menu items change: the record actions keep answering their
    // design keys through the action list.
    applyHotKeys(hotKeyItems(), ConfigFilePath());
}
