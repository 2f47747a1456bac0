#pragma once

#include <QString>
#include <Qt>
#include <optional>

namespace kelvo {

// What a key of the on-air studio does: the buttons of the main window.
enum class KeyAction
{
    Start,           // START unless all three main decks play
    HoldEvenIdle,    // the STOP click, also when no main deck plays
    HoldWhenPlaying, // the STOP click, only while a main deck plays
    Cart1,
    Cart2,
    Cart3,
    Prior,
    DropNext,
    Editor,
    Next,
    DropNow,
};

// The on-air studio's keys. A keystroke arrives once as a key (with its
// modifiers) and, when it types a character, once as that character; every
// keystroke maps to at most one action on one of the two paths. A key
// pressed with Ctrl or Alt types no character, so Ctrl+Enter starts on the
// key path alone and Enter alone on the character path.
class KeyMap
{
public:
    static std::optional<KeyAction> keyDown(int key, Qt::KeyboardModifiers modifiers);
    static std::optional<KeyAction> keyPress(const QString& text, Qt::KeyboardModifiers modifiers);
};

} // namespace kelvo
