#pragma once
#include "prefs/ShortCut.h"

#include <QKeySequence>
#include <QLineEdit>

// Shortcut <-> QKeySequence for menus and actions (first key of a sequence).
QKeySequence shortCutToKeySequence(TShortCut shortCut);
TShortCut shortCutFromKeySequence(const QKeySequence &sequence);

// A field that captures one key with Shift, Ctrl and Alt and shows it in the
// shortcut text form. A key pressed alone or with Shift alone is taken with
// Alt as its only modifier, so plain keys never come from this field.
// Tab and Shift+Tab still move the focus, and Esc and Enter pressed alone are
// left to the dialog, so the keyboard can still leave and close it.
class HotKeyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit HotKeyEdit(QWidget *parent = nullptr);

    TShortCut shortCut() const { return m_shortCut; }
    // Setting the key by program does not emit changed().
    void setShortCut(TShortCut shortCut);

    // The shortcut a key press gives, after the replacement rule; 0 when the
    // press is not taken (modifier keys alone, keys without a code).
    static TShortCut shortCutForKeyPress(QKeyCombination combination);

signals:
    // Only when the user changed the key.
    void changed();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    static bool isLeftToDialog(const QKeyEvent *e);

    TShortCut m_shortCut = 0;
};
