/*
 * Edits the hot keys of the main window's menu items and writes them to config.ini. The
 * constructor lays the dialog out in fixed pixels, wires the controls and calls FormCreate, which
 * fills the action list and ShortCutTexts from the items' current shortcuts. Choosing an entry
 * shows its text in HotKey. A new key there goes back into ShortCutTexts and enables Ok, which
 * writes every entry and accepts; Cancel writes nothing. applyHotKeys is the reading side, setting
 * the items' shortcuts from the file.
 */
#include "app/UFormPreferences.h"

#include "widgets/HotKeyEdit.h"
#include "prefs/ProfileIni.h"

#include <QAction>
#include <QComboBox>
#include "widgets/FormFont.h"
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TFormPreferences::TFormPreferences(const QList<QAction *> &items, const QString &configPath, QWidget *parent,
                                   const QString &seed)
    : QDialog(parent)
    , m_items(items)
    , m_configPath(configPath)
    , m_seed(seed)
{
    setObjectName(QStringLiteral("FormPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(303, 142);
    QFont dialogFont = FormFont(11); // 8 point at 96 dpi, the size the layout is made for
    setFont(dialogFont);

    GroupBox1 = new QGroupBox(QStringLiteral("HotKeys"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 6, 286, 91);

    Label3 = new QLabel(QStringLiteral("Action:"), GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(16, 24);
    Label3->adjustSize();

    cb_Actions = new QComboBox(GroupBox1);
    cb_Actions->setObjectName(QStringLiteral("cb_Actions"));
    cb_Actions->setEditable(false);
    // Height comes from the combo box's size hint, so the style's own height is kept.
    cb_Actions->setGeometry(65, 21, 208, cb_Actions->sizeHint().height());

    Label1 = new QLabel(QStringLiteral("HotKey:"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 56);
    Label1->adjustSize();

    HotKey = new HotKeyEdit(GroupBox1);
    HotKey->setObjectName(QStringLiteral("HotKey"));
    HotKey->setGeometry(65, 54, 121, 19);
    Label1->setBuddy(HotKey);
    Label3->setBuddy(cb_Actions);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setGeometry(126, 107, 75, 25);
    // Ok stays disabled until a key is changed, so an unchanged dialog cannot write the file.
    ButtonOk->setEnabled(false);
    // Neither button is a default button: Return presses nothing here.
    ButtonOk->setAutoDefault(false);

    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(219, 107, 75, 25);
    ButtonCancel->setAutoDefault(false);

    // Also fires while FormCreate fills the list, which is why Filling guards cb_ActionsChange.
    connect(cb_Actions, &QComboBox::currentIndexChanged, this, [this] { cb_ActionsChange(); });
    connect(HotKey, &HotKeyEdit::changed, this, [this] { HotKeyChange(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    FormCreate();
}

QAction *TFormPreferences::itemForEntry(int index) const
{
    // By name first, so the order the window passes its items in does not matter.
    const QString key = QString::fromLatin1(kHotKeyEntries[index].key);
    for (QAction *item : m_items)
        if (item && item->objectName() == key)
            return item;
    // Falls back to the item at the same position; with neither, nullptr, and the entry starts
    // with an empty text.
    return index < m_items.size() ? m_items[index] : nullptr;
}

void TFormPreferences::FormCreate()
{
    // Filling keeps the index change raised by clear and addItem from reading ShortCutTexts before
    // it is filled.
    Filling = true;
    cb_Actions->clear();
    for (int i = 0; i < kHotKeyEntryCount; ++i)
        cb_Actions->addItem(QString::fromLatin1(kHotKeyEntries[i].caption),
                            QVariant::fromValue(static_cast<QObject *>(itemForEntry(i))));
    for (int i = 0; i < kHotKeyEntryCount; ++i) {
        const QAction *item = itemForEntry(i);
        ShortCutTexts[i] = item ? ShortCutToText(shortCutFromKeySequence(item->shortcut())) : QString();
    }
    cb_Actions->setCurrentIndex(0);
    Filling = false;
    // Called directly because setCurrentIndex(0) emits nothing when the first addItem already made
    // index 0 current.
    cb_ActionsChange();
}

void TFormPreferences::cb_ActionsChange()
{
    if (Filling)
        return;
    const int index = cb_Actions->currentIndex();
    // An empty list gives index -1; any index outside the entry array is ignored.
    if (index < 0 || index >= kHotKeyEntryCount)
        return;
    HotKey->setShortCut(TextToShortCut(ShortCutTexts[index]));
}

void TFormPreferences::HotKeyChange()
{
    if (Filling)
        return;
    const int index = cb_Actions->currentIndex();
    if (index < 0 || index >= kHotKeyEntryCount)
        return;
    ShortCutTexts[index] = ShortCutToText(HotKey->shortCut());
    ButtonOk->setEnabled(true);
}

void TFormPreferences::ButtonOkClick()
{
    // The result is dropped: the dialog is accepted even when the write fails.
    SaveHotKeys();
    accept();
}

bool TFormPreferences::SaveHotKeys()
{
    // The key is the entry's fixed name; it is also the menu item's name.
    QList<QPair<QString, QString>> keysAndTexts;
    // Every entry is written, changed or not.
    for (int i = 0; i < kHotKeyEntryCount; ++i)
        keysAndTexts.append({QString::fromLatin1(kHotKeyEntries[i].key), ShortCutTexts[i]});
    // Write failures are not shown: the dialog has nothing to offer in return.
    return ::SaveHotKeys(m_configPath, keysAndTexts, m_seed);
}

void applyHotKeys(const QList<QAction *> &items, const QString &configPath)
{
    // Without a path or a readable file, each item keeps the shortcut it has. An entry for which
    // LoadHotKey gives no value is also left as it is.
    if (configPath.isEmpty())
        return;
    ProfileIni profile;
    if (!profile.load(configPath))
        return;
    for (QAction *item : items) {
        if (!item)
            continue;
        if (const std::optional<TShortCut> sc = LoadHotKey(profile, item->objectName()))
            item->setShortcut(shortCutToKeySequence(*sc));
    }
}
