// Hot-key preferences of the main window.
// The bodies below are filled in by the preferences step.
#include "app/unMain.h"

void TfrmMain::Preferences1Click(QObject *Sender)
{
    Q_UNUSED(Sender) // next step: the preferences dialog, then LoadHotKeys
}

void TfrmMain::LoadHotKeys()
{
    // next step: the shortcuts stored in config.ini replace those of hotKeyItems()
}
