#include "ShortCut.h"

#include <array>
#include <iterator>

namespace {

// One row per key code and Qt key. The first row of a code gives its name
// and the Qt key it is made into; further rows of the same code (no name)
// are other Qt keys that stand for it, only ever read from Qt: Qt reports
// the character a key makes, so shifted punctuation arrives as its own key
// and goes back to the key that makes it on a US layout.
//
// Names beyond the fixed ones follow what a US keyboard layout calls the
// keys, shortened where the fixed names do the same. None may start with a
// modifier prefix ("Shift+", "Ctrl+", "Alt+", "^"), or reading would strip
// it, and none may repeat another key's name, or the key would read back as
// the other one.
struct KeyCode
{
    quint8 code;
    char name[20];
    Qt::Key key;
    bool keypad;
};

constexpr KeyCode kFixedKeys[] = {
    {0x08, "BkSp", Qt::Key_Backspace, false},
    {0x09, "Tab", Qt::Key_Tab, false},
    {0x09, "", Qt::Key_Backtab, false},
    {0x0C, "Clear", Qt::Key_Clear, false},
    {0x0D, "Enter", Qt::Key_Return, false},
    {0x0D, "", Qt::Key_Enter, false},
    {0x10, "Shift", Qt::Key_Shift, false},
    {0x11, "Ctrl", Qt::Key_Control, false},
    {0x12, "Alt", Qt::Key_Alt, false},
    {0x13, "Pause", Qt::Key_Pause, false},
    {0x14, "CapsLock", Qt::Key_CapsLock, false},
    {0x1B, "Esc", Qt::Key_Escape, false},
    {0x20, "Space", Qt::Key_Space, false},
    {0x21, "PgUp", Qt::Key_PageUp, false},
    {0x22, "PgDn", Qt::Key_PageDown, false},
    {0x23, "End", Qt::Key_End, false},
    {0x24, "Home", Qt::Key_Home, false},
    {0x25, "Left", Qt::Key_Left, false},
    {0x26, "Up", Qt::Key_Up, false},
    {0x27, "Right", Qt::Key_Right, false},
    {0x28, "Down", Qt::Key_Down, false},
    {0x2B, "Execute", Qt::Key_Execute, false},
    {0x2C, "PrintScreen", Qt::Key_Print, false},
    {0x2C, "", Qt::Key_SysReq, false},
    {0x2D, "Ins", Qt::Key_Insert, false},
    {0x2E, "Del", Qt::Key_Delete, false},
    {0x2F, "Help", Qt::Key_Help, false},
    {0x30, "", Qt::Key_ParenRight, false},
    {0x31, "", Qt::Key_Exclam, false},
    {0x32, "", Qt::Key_At, false},
    {0x33, "", Qt::Key_NumberSign, false},
    {0x34, "", Qt::Key_Dollar, false},
    {0x35, "", Qt::Key_Percent, false},
    {0x36, "", Qt::Key_AsciiCircum, false},
    {0x37, "", Qt::Key_Ampersand, false},
    {0x38, "", Qt::Key_Asterisk, false},
    {0x39, "", Qt::Key_ParenLeft, false},
    {0x5B, "LWin", Qt::Key_Super_L, false},
    {0x5C, "RWin", Qt::Key_Super_R, false},
    {0x5D, "Apps", Qt::Key_Menu, false},
    {0x5F, "Sleep", Qt::Key_Sleep, false},
    {0x6A, "Num *", Qt::Key_Asterisk, true},
    {0x6B, "Num +", Qt::Key_Plus, true},
    {0x6D, "Num -", Qt::Key_Minus, true},
    {0x6E, "Num .", Qt::Key_Period, true},
    {0x6E, "", Qt::Key_Comma, true}, // layouts with a decimal comma
    {0x6F, "Num /", Qt::Key_Slash, true},
    {0x90, "NumLock", Qt::Key_NumLock, false},
    {0x91, "ScrollLock", Qt::Key_ScrollLock, false},
    {0xA6, "BrowserBack", Qt::Key_Back, false},
    {0xA7, "BrowserForward", Qt::Key_Forward, false},
    {0xA8, "BrowserRefresh", Qt::Key_Refresh, false},
    {0xA9, "BrowserStop", Qt::Key_Stop, false},
    {0xAA, "BrowserSearch", Qt::Key_Search, false},
    {0xAB, "BrowserFavorites", Qt::Key_Favorites, false},
    {0xAC, "BrowserHome", Qt::Key_HomePage, false},
    {0xAD, "VolumeMute", Qt::Key_VolumeMute, false},
    {0xAE, "VolumeDown", Qt::Key_VolumeDown, false},
    {0xAF, "VolumeUp", Qt::Key_VolumeUp, false},
    {0xB0, "MediaNext", Qt::Key_MediaNext, false},
    {0xB1, "MediaPrev", Qt::Key_MediaPrevious, false},
    {0xB2, "MediaStop", Qt::Key_MediaStop, false},
    {0xB3, "MediaPlayPause", Qt::Key_MediaTogglePlayPause, false},
    {0xB3, "", Qt::Key_MediaPlay, false},
    {0xB3, "", Qt::Key_MediaPause, false},
    {0xB4, "LaunchMail", Qt::Key_LaunchMail, false},
    {0xB5, "LaunchMedia", Qt::Key_LaunchMedia, false},
    {0xB6, "LaunchApp1", Qt::Key_Launch0, false},
    {0xB7, "LaunchApp2", Qt::Key_Launch1, false},
    {0xBA, ";", Qt::Key_Semicolon, false},
    {0xBA, "", Qt::Key_Colon, false},
    {0xBB, "=", Qt::Key_Equal, false},
    {0xBB, "", Qt::Key_Plus, false},
    {0xBC, ",", Qt::Key_Comma, false},
    {0xBC, "", Qt::Key_Less, false},
    {0xBD, "-", Qt::Key_Minus, false},
    {0xBD, "", Qt::Key_Underscore, false},
    {0xBE, ".", Qt::Key_Period, false},
    {0xBE, "", Qt::Key_Greater, false},
    {0xBF, "/", Qt::Key_Slash, false},
    {0xBF, "", Qt::Key_Question, false},
    {0xC0, "`", Qt::Key_QuoteLeft, false},
    {0xC0, "", Qt::Key_AsciiTilde, false},
    {0xDB, "[", Qt::Key_BracketLeft, false},
    {0xDB, "", Qt::Key_BraceLeft, false},
    {0xDC, "\\", Qt::Key_Backslash, false},
    {0xDC, "", Qt::Key_Bar, false},
    {0xDD, "]", Qt::Key_BracketRight, false},
    {0xDD, "", Qt::Key_BraceRight, false},
    {0xDE, "'", Qt::Key_Apostrophe, false},
    {0xDE, "", Qt::Key_QuoteDbl, false},
};

constexpr std::size_t kRangeKeys = 10 + 26 + 10 + 24; // digits, letters, keypad digits, F1 to F24
constexpr std::size_t kKeyCount = std::size(kFixedKeys) + kRangeKeys;

// The main-row digits, letters, keypad digits (named like the main row) and
// function keys, then the rows above.
constexpr std::array<KeyCode, kKeyCount> buildKeyCodes()
{
    std::array<KeyCode, kKeyCount> keys{};
    std::size_t n = 0;
    for (int d = 0; d <= 9; ++d)
        keys[n++] = {quint8(0x30 + d), {char('0' + d)}, Qt::Key(Qt::Key_0 + d), false};
    for (int c = 0; c < 26; ++c)
        keys[n++] = {quint8(0x41 + c), {char('A' + c)}, Qt::Key(Qt::Key_A + c), false};
    for (int d = 0; d <= 9; ++d)
        keys[n++] = {quint8(0x60 + d), {char('0' + d)}, Qt::Key(Qt::Key_0 + d), true};
    for (int f = 1; f <= 24; ++f) {
        KeyCode k{quint8(0x6F + f), {'F'}, Qt::Key(Qt::Key_F1 + f - 1), false};
        if (f >= 10) {
            k.name[1] = char('0' + f / 10);
            k.name[2] = char('0' + f % 10);
        } else {
            k.name[1] = char('0' + f);
        }
        keys[n++] = k;
    }
    for (const KeyCode &k : kFixedKeys)
        keys[n++] = k;
    return keys;
}

constexpr std::array<KeyCode, kKeyCount> kKeyCodes = buildKeyCodes();

// The first row of each code, by code; null where the code has none.
struct ByCode
{
    std::array<const KeyCode *, 256> row{};
    std::array<QString, 256> name;
};

const ByCode &byCode()
{
    static const ByCode table = [] {
        ByCode t;
        for (const KeyCode &k : kKeyCodes) {
            if (t.row[k.code])
                continue;
            t.row[k.code] = &k;
            t.name[k.code] = QString::fromLatin1(k.name);
        }
        return t;
    }();
    return table;
}

// Takes one modifier prefix off the front of `rest`; false when none matches.
bool takePrefix(QStringView &rest, TShortCut &modifiers)
{
    struct Prefix
    {
        QStringView text;
        TShortCut bit;
    };
    static constexpr Prefix prefixes[] = {
        {u"Shift+", scShift},
        {u"Ctrl+", scCtrl},
        {u"^", scCtrl},
        {u"Alt+", scAlt},
    };
    for (const Prefix &p : prefixes) {
        if (rest.startsWith(p.text, Qt::CaseInsensitive)) {
            rest = rest.mid(p.text.size());
            modifiers |= p.bit;
            return true;
        }
    }
    return false;
}

// A keypad key looks for its keypad row first; keypad navigation keys
// (NumLock off) and keypad Enter fall through to the ordinary ones.
quint8 codeFromQtKey(Qt::Key key, bool keypad)
{
    if (keypad)
        for (const KeyCode &k : kKeyCodes)
            if (k.keypad && k.key == key)
                return k.code;
    for (const KeyCode &k : kKeyCodes)
        if (!k.keypad && k.key == key)
            return k.code;
    return 0;
}

} // namespace

QString KeyCodeName(quint8 keyCode)
{
    return byCode().name[keyCode];
}

QString ShortCutToText(TShortCut shortCut)
{
    const QString &name = byCode().name[shortCut & 0xFF];
    if (name.isEmpty())
        return QString();
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

TShortCut TextToShortCut(const QString &text)
{
    QStringView rest(text);
    TShortCut modifiers = 0;
    // Each pass consumes at least one character, so this ends.
    while (takePrefix(rest, modifiers)) {
    }
    if (rest.isEmpty())
        return 0;
    const auto &names = byCode().name;
    for (int code = 0x08; code <= 0xFF; ++code) {
        if (!names[code].isEmpty() && rest.compare(names[code], Qt::CaseInsensitive) == 0)
            return TShortCut(modifiers | code);
    }
    return 0;
}

QKeyCombination shortCutToKeyCombination(TShortCut shortCut)
{
    const KeyCode *k = byCode().row[shortCut & 0xFF];
    if (!k)
        return QKeyCombination::fromCombined(0);
    Qt::KeyboardModifiers mods;
    if (k->keypad)
        mods |= Qt::KeypadModifier;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    return QKeyCombination(mods, k->key);
}

TShortCut shortCutFromKeyCombination(QKeyCombination combination)
{
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    const quint8 code = codeFromQtKey(combination.key(), mods.testFlag(Qt::KeypadModifier));
    if (code == 0)
        return 0;
    TShortCut sc = code;
    if (mods & Qt::ShiftModifier)
        sc |= scShift;
    if (mods & Qt::ControlModifier)
        sc |= scCtrl;
    if (mods & Qt::AltModifier)
        sc |= scAlt;
    return sc;
}
