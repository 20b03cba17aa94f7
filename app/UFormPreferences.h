#pragma once
#include "prefs/ProfileIni.h"
#include "prefs/ShortCut.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <array>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class HotKeyEdit;

// The preferences dialog: the user picks one of the seven menu commands and
// presses its new key; "Ok" writes all seven to config.ini.
class TFormPreferences : public QDialog
{
    Q_OBJECT

public:
    // `items`: the seven menu items of the main window, each named after its
    // key in config.ini; their current shortcuts are the starting values.
    // `seed`: the file a config.ini not yet written starts as a copy of.
    TFormPreferences(const QList<QAction *> &items, const QString &configPath, QWidget *parent = nullptr,
                     const QString &seed = QString());

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cb_Actions = nullptr;
    QLabel *Label1 = nullptr;
    HotKeyEdit *HotKey = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    bool Filling = false;
    // Working copy of each entry's shortcut text.
    std::array<QString, kHotKeyEntryCount> ShortCutTexts;

    void FormCreate();
    void cb_ActionsChange();
    void HotKeyChange();
    void ButtonOkClick();
    bool SaveHotKeys();

private:
    QAction *itemForEntry(int index) const;

    QList<QAction *> m_items;
    QString m_configPath;
    QString m_seed;
};

// LoadHotKeys of the main window: each item's shortcut from the config.ini at
// configPath, where the file gives one (a value that names no key removes it).
void applyHotKeys(const QList<QAction *> &items, const QString &configPath);
