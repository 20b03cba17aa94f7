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
    const ConfigLocation config = ConfigFileLocation();
    auto *dialog = new TFormPreferences(hotKeyItems(), config.path, this, config.seed);
    const int result = DialogSeam::execModal(dialog);
    if (result == QDialog::Accepted)
        LoadHotKeys();
    delete dialog;
}

void TfrmMain::LoadHotKeys()
{
    // Only the menu items change: the record actions keep answering their
    // design keys through the action list.
    applyHotKeys(hotKeyItems(), ConfigFileLocation().readPath());
}
