#include "ShortCut.h"

#include <array>

namespace {

// Names of the keys the fixed table leaves open. They follow what a US
// keyboard layout calls the keys, shortened where the fixed table does the
// same. None of them may start with a modifier prefix ("Shift+", "Ctrl+",
// "Alt+", "^"), or reading would strip it, and none may repeat another
// key's name, or the key would read back as the other one.
struct ExtraName
{
    quint8 code;
    const char *name;
};

constexpr ExtraName kExtraNames[] = {
    {0x0C, "Clear"},
    {0x10, "Shift"},
    {0x11, "Ctrl"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "CapsLock"},
    {0x2B, "Execute"},
    {0x2C, "PrintScreen"},
    {0x2F, "Help"},
    {0x5B, "LWin"},
    {0x5C, "RWin"},
    {0x5D, "Apps"},
    {0x5F, "Sleep"},
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6D, "Num -"},
    {0x6E, "Num ."},
    {0x6F, "Num /"},
    {0x90, "NumLock"},
    {0x91, "ScrollLock"},
    {0xA6, "BrowserBack"},
    {0xA7, "BrowserForward"},
    {0xA8, "BrowserRefresh"},
    {0xA9, "BrowserStop"},
    {0xAA, "BrowserSearch"},
    {0xAB, "BrowserFavorites"},
    {0xAC, "BrowserHome"},
    {0xAD, "VolumeMute"},
    {0xAE, "VolumeDown"},
    {0xAF, "VolumeUp"},
    {0xB0, "MediaNext"},
    {0xB1, "MediaPrev"},
    {0xB2, "MediaStop"},
    {0xB3, "MediaPlayPause"},
    {0xB4, "LaunchMail"},
    {0xB5, "LaunchMedia"},
    {0xB6, "LaunchApp1"},
    {0xB7, "LaunchApp2"},
    {0xBA, ";"},
    {0xBB, "="},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "/"},
    {0xC0, "`"},
    {0xDB, "["},
    {0xDC, "\\"},
    {0xDD, "]"},
    {0xDE, "'"},
};

using NameTable = std::array<QString, 256>;

NameTable buildNames()
{
    NameTable names;
    names[0x08] = QStringLiteral("BkSp");
    names[0x09] = QStringLiteral("Tab");
    names[0x0D] = QStringLiteral("Enter");
    names[0x1B] = QStringLiteral("Esc");
    names[0x20] = QStringLiteral("Space");
    names[0x21] = QStringLiteral("PgUp");
    names[0x22] = QStringLiteral("PgDn");
    names[0x23] = QStringLiteral("End");
    names[0x24] = QStringLiteral("Home");
    names[0x25] = QStringLiteral("Left");
    names[0x26] = QStringLiteral("Up");
    names[0x27] = QStringLiteral("Right");
    names[0x28] = QStringLiteral("Down");
    names[0x2D] = QStringLiteral("Ins");
    names[0x2E] = QStringLiteral("Del");
    for (int d = 0; d <= 9; ++d) {
        names[0x30 + d] = QString(QChar(u'0' + d));
        names[0x60 + d] = QString(QChar(u'0' + d)); // keypad digits share the main-row names
    }
    for (int c = 0; c < 26; ++c)
        names[0x41 + c] = QString(QChar(u'A' + c));
    for (int f = 1; f <= 24; ++f)
        names[0x6F + f] = QStringLiteral("F") + QString::number(f);
    for (const ExtraName &e : kExtraNames)
        names[e.code] = QString::fromLatin1(e.name);
    return names;
}

const NameTable &keyNames()
{
    static const NameTable names = buildNames();
    return names;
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

// Virtual-key code and Qt key pairs used in both directions.
struct KeyPair
{
    quint8 code;
    Qt::Key key;
    bool keypad;
};

constexpr KeyPair kKeyPairs[] = {
    {0x08, Qt::Key_Backspace, false},
    {0x09, Qt::Key_Tab, false},
    {0x0C, Qt::Key_Clear, false},
    {0x0D, Qt::Key_Return, false},
    {0x10, Qt::Key_Shift, false},
    {0x11, Qt::Key_Control, false},
    {0x12, Qt::Key_Alt, false},
    {0x13, Qt::Key_Pause, false},
    {0x14, Qt::Key_CapsLock, false},
    {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},
    {0x21, Qt::Key_PageUp, false},
    {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},
    {0x24, Qt::Key_Home, false},
    {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},
    {0x27, Qt::Key_Right, false},
    {0x28, Qt::Key_Down, false},
    {0x2B, Qt::Key_Execute, false},
    {0x2C, Qt::Key_Print, false},
    {0x2D, Qt::Key_Insert, false},
    {0x2E, Qt::Key_Delete, false},
    {0x2F, Qt::Key_Help, false},
    {0x5B, Qt::Key_Super_L, false},
    {0x5C, Qt::Key_Super_R, false},
    {0x5D, Qt::Key_Menu, false},
    {0x5F, Qt::Key_Sleep, false},
    {0x6A, Qt::Key_Asterisk, true},
    {0x6B, Qt::Key_Plus, true},
    {0x6D, Qt::Key_Minus, true},
    {0x6E, Qt::Key_Period, true},
    {0x6F, Qt::Key_Slash, true},
    {0x90, Qt::Key_NumLock, false},
    {0x91, Qt::Key_ScrollLock, false},
    {0xA6, Qt::Key_Back, false},
    {0xA7, Qt::Key_Forward, false},
    {0xA8, Qt::Key_Refresh, false},
    {0xA9, Qt::Key_Stop, false},
    {0xAA, Qt::Key_Search, false},
    {0xAB, Qt::Key_Favorites, false},
    {0xAC, Qt::Key_HomePage, false},
    {0xAD, Qt::Key_VolumeMute, false},
    {0xAE, Qt::Key_VolumeDown, false},
    {0xAF, Qt::Key_VolumeUp, false},
    {0xB0, Qt::Key_MediaNext, false},
    {0xB1, Qt::Key_MediaPrevious, false},
    {0xB2, Qt::Key_MediaStop, false},
    {0xB3, Qt::Key_MediaTogglePlayPause, false},
    {0xB4, Qt::Key_LaunchMail, false},
    {0xB5, Qt::Key_LaunchMedia, false},
    {0xB6, Qt::Key_Launch0, false},
    {0xB7, Qt::Key_Launch1, false},
    {0xBA, Qt::Key_Semicolon, false},
    {0xBB, Qt::Key_Equal, false},
    {0xBC, Qt::Key_Comma, false},
    {0xBD, Qt::Key_Minus, false},
    {0xBE, Qt::Key_Period, false},
    {0xBF, Qt::Key_Slash, false},
    {0xC0, Qt::Key_QuoteLeft, false},
    {0xDB, Qt::Key_BracketLeft, false},
    {0xDC, Qt::Key_Backslash, false},
    {0xDD, Qt::Key_BracketRight, false},
    {0xDE, Qt::Key_Apostrophe, false},
};

// Qt reports the character a key produces, so shifted punctuation arrives as
// its own key; these go back to the key that produces them on a US layout.
// They are only read from Qt, never produced.
constexpr KeyPair kQtOnlyKeys[] = {
    {0x09, Qt::Key_Backtab, false},
    {0x0D, Qt::Key_Enter, false},
    {0x2C, Qt::Key_SysReq, false},
    {0xB3, Qt::Key_MediaPlay, false},
    {0xB3, Qt::Key_MediaPause, false},
    {0x30, Qt::Key_ParenRight, false},
    {0x31, Qt::Key_Exclam, false},
    {0x32, Qt::Key_At, false},
    {0x33, Qt::Key_NumberSign, false},
    {0x34, Qt::Key_Dollar, false},
    {0x35, Qt::Key_Percent, false},
    {0x36, Qt::Key_AsciiCircum, false},
    {0x37, Qt::Key_Ampersand, false},
    {0x38, Qt::Key_Asterisk, false},
    {0x39, Qt::Key_ParenLeft, false},
    {0xBA, Qt::Key_Colon, false},
    {0xBB, Qt::Key_Plus, false},
    {0xBC, Qt::Key_Less, false},
    {0xBD, Qt::Key_Underscore, false},
    {0xBE, Qt::Key_Greater, false},
    {0xBF, Qt::Key_Question, false},
    {0xC0, Qt::Key_AsciiTilde, false},
    {0xDB, Qt::Key_BraceLeft, false},
    {0xDC, Qt::Key_Bar, false},
    {0xDD, Qt::Key_BraceRight, false},
    {0xDE, Qt::Key_QuoteDbl, false},
    {0x6E, Qt::Key_Comma, true}, // keypad decimal key on layouts with a decimal comma
};

quint8 codeFromQtKey(Qt::Key key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint8(0x41 + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint8((keypad ? 0x60 : 0x30) + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint8(0x70 + (key - Qt::Key_F1));
    // Keypad keys look for their keypad entry first; keypad navigation keys
    // (NumLock off) fall through to the ordinary ones.
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantKeypad = keypad && pass == 0;
        if (!keypad && pass == 0)
            continue;
        for (const KeyPair &p : kKeyPairs)
            if (p.key == key && p.keypad == wantKeypad)
                return p.code;
        for (const KeyPair &p : kQtOnlyKeys)
            if (p.key == key && p.keypad == wantKeypad)
                return p.code;
    }
    return 0;
}

} // namespace

QString KeyCodeName(quint8 keyCode)
{
    return keyNames()[keyCode];
}

QString ShortCutToText(TShortCut shortCut)
{
    const QString &name = keyNames()[shortCut & 0xFF];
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
    const NameTable &names = keyNames();
    for (int code = 0x08; code <= 0xFF; ++code) {
        if (!names[code].isEmpty() && rest.compare(names[code], Qt::CaseInsensitive) == 0)
            return TShortCut(modifiers | code);
    }
    return 0;
}

QKeyCombination shortCutToKeyCombination(TShortCut shortCut)
{
    const quint8 code = quint8(shortCut & 0xFF);
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers mods;
    if (code >= 0x41 && code <= 0x5A) {
        key = Qt::Key(Qt::Key_A + (code - 0x41));
    } else if (code >= 0x30 && code <= 0x39) {
        key = Qt::Key(Qt::Key_0 + (code - 0x30));
    } else if (code >= 0x60 && code <= 0x69) {
        key = Qt::Key(Qt::Key_0 + (code - 0x60));
        mods |= Qt::KeypadModifier;
    } else if (code >= 0x70 && code <= 0x87) {
        key = Qt::Key(Qt::Key_F1 + (code - 0x70));
    } else {
        for (const KeyPair &p : kKeyPairs) {
            if (p.code == code) {
                key = p.key;
                if (p.keypad)
                    mods |= Qt::KeypadModifier;
                break;
            }
        }
    }
    if (key == Qt::Key(0))
        return QKeyCombination::fromCombined(0);
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    return QKeyCombination(mods, key);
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
