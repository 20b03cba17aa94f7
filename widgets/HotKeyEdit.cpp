/*
 * Implements a read-only line edit that records one key combination as a shortcut and converts
 * shortcuts to and from Qt key sequences. event() claims keys ahead of window shortcuts and routes
 * Tab to keyPressEvent, which turns the press into a shortcut through shortCutForKeyPress and
 * stores it. Keys left to the dialog are ignored so they propagate.
 */
#include "widgets/HotKeyEdit.h"

#include <QKeyEvent>

QKeySequence shortCutToKeySequence(TShortCut shortCut)
{
    const QKeyCombination combination = shortCutToKeyCombination(shortCut);
    // A zero combination gives an empty sequence rather than a sequence holding key 0.
    if (combination.toCombined() == 0)
        return QKeySequence();
    return QKeySequence(combination);
}

TShortCut shortCutFromKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    // Only the first key of a multi-key sequence is kept.
    return shortCutFromKeyCombination(sequence[0]);
}

HotKeyEdit::HotKeyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Read-only keeps paste by mouse and drops out; keys still arrive here.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setText(QString());
}

void HotKeyEdit::setShortCut(TShortCut shortCut)
{
    m_shortCut = shortCut;
    setText(ShortCutToText(shortCut));
}

TShortCut HotKeyEdit::shortCutForKeyPress(QKeyCombination combination)
{
    switch (combination.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return 0; // a modifier on its own is not a hot key yet
    default:
        break;
    }
    TShortCut sc = shortCutFromKeyCombination(combination);
    // Keys whose low byte has no name are refused.
    if (sc == 0 || KeyCodeName(quint8(sc & 0xFF)).isEmpty())
        return 0;
    const TShortCut mods = sc & scModifierMask;
    // Plain F or Shift+F both become Alt+F, with Shift dropped; Ctrl+F is kept as pressed.
    if (mods == 0 || mods == scShift)
        sc = TShortCut((sc & 0xFF) | scAlt);
    return sc;
}

bool HotKeyEdit::isLeftToDialog(const QKeyEvent *e)
{
    // Keypad is ignored, so keypad Enter counts as Enter.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return mods == Qt::NoModifier;
    default:
        return false;
    }
}

bool HotKeyEdit::event(QEvent *e)
{
    // Keys this field takes must reach it before any shortcut of the window.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(e);
        // Accepting the override makes Qt deliver the key as a KeyPress here instead of firing a
        // window shortcut.
        if (!isLeftToDialog(ke)) {
            ke->accept();
            return true;
        }
        return QWidget::event(e);
    }
    if (e->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(e);
        // QWidget::event would move focus on Tab before keyPressEvent runs, so Ctrl+Tab and
        // similar are passed on directly.
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            if (isLeftToDialog(ke))
                return QWidget::event(e); // focus chain
            keyPressEvent(ke);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void HotKeyEdit::keyPressEvent(QKeyEvent *e)
{
    if (isLeftToDialog(e)) {
        e->ignore();
        return;
    }
    e->accept();
    const TShortCut sc = shortCutForKeyPress(e->keyCombination());
    // Re-pressing the stored key emits nothing.
    if (sc == 0 || sc == m_shortCut)
        return;
    setShortCut(sc);
    emit changed();
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent *e)
{
    // Releases are swallowed so they do not reach the parent.
    e->accept();
}

void HotKeyEdit::inputMethodEvent(QInputMethodEvent *e)
{
    e->ignore();
}
