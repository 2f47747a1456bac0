/*
 * Maps keystrokes to actions along two paths: keyDown sees the key code with its modifiers,
 * keyPress the character typed. Ctrl combinations and function keys resolve on the key path. Plain
 * Enter and 0 resolve on the character path, which turns away any Ctrl or Alt, so those keystrokes
 * act on the key path alone.
 */
#include "onair_studio/engine/keys/KeyMap.h"

namespace kelvo {

std::optional<KeyAction> KeyMap::keyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter))
        return KeyAction::Start;
    // Only keypad 0 holds with Ctrl; Ctrl with the top-row 0 falls through to nullopt.
    if (ctrl && key == Qt::Key_0 && modifiers.testFlag(Qt::KeypadModifier))
        return KeyAction::HoldEvenIdle;
    // The function keys act whatever else is held: Shift+F1 is F1.
    switch (key) {
    case Qt::Key_F1:
        return KeyAction::Cart1;
    case Qt::Key_F2:
        return KeyAction::Cart2;
    case Qt::Key_F3:
        return KeyAction::Cart3;
    case Qt::Key_F4:
        return KeyAction::Prior;
    case Qt::Key_F5:
        return KeyAction::DropNext;
    case Qt::Key_F6:
        return KeyAction::Editor;
    case Qt::Key_F9:
        return KeyAction::Next;
    case Qt::Key_F10:
        return KeyAction::DropNow;
    default:
        return std::nullopt;
    }
}

std::optional<KeyAction> KeyMap::keyPress(const QString& text, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return std::nullopt;
    if (text == QLatin1String("\r"))
        return KeyAction::Start;
    if (text == QLatin1String("0"))
        return KeyAction::HoldWhenPlaying;
    return std::nullopt;
}

} // namespace kelvo
