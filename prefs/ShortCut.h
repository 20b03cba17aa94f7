#pragma once
#include <QKeyCombination>
#include <QString>
#include <QtGlobal>

// A keyboard shortcut as config.ini and the preferences keep it: the
// virtual-key code in the low byte, the modifiers in the high bits.
// 0 means "no shortcut".
using TShortCut = quint16;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scModifierMask = scShift | scCtrl | scAlt;

// The key's name without prefixes, or an empty string when the code has none.
QString KeyCodeName(quint8 keyCode);

// "Shift+", "Ctrl+", "Alt+" (in that order) followed by the key's name; the
// whole text is empty when the key has no name (and for 0).
QString ShortCutToText(TShortCut shortCut);

// Prefixes are taken off in any order and case ("^" counts as Ctrl); the rest
// must name a key (case-insensitively), the lowest matching code wins, so
// "5" reads as the main-row key. Anything else reads as 0.
TShortCut TextToShortCut(const QString &text);

// Virtual-key code <-> Qt key, from the one key-code table that also names
// the keys. Keypad keys carry Qt::KeypadModifier. A shortcut whose key has no
// Qt counterpart gives an empty combination; a Qt key without a virtual-key
// code gives 0. shortCutFromKeyCombination is also how a key press becomes
// the shortcut it stands for, in the hot-key field and in the window's
// dispatch alike: shifted punctuation, Backtab and keypad Enter go back to
// the key that makes them, keypad digits stay keypad keys.
QKeyCombination shortCutToKeyCombination(TShortCut shortCut);
TShortCut shortCutFromKeyCombination(QKeyCombination combination);
