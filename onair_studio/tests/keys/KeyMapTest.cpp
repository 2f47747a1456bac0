/*
 * Checks that each keystroke in the table gives its studio action through exactly one of two
 * paths: KeyMap::keyDown, which sees the key code and modifiers, and KeyMap::keyPress, which sees
 * the typed character and modifiers. The test fails when both paths give an action for the same
 * keystroke. Otherwise it compares whichever path answered with the expected action.
 */
#include "onair_studio/engine/keys/KeyMap.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// One keystroke as the window system reports it: the key with its
// modifiers, and the character it types (empty for none).
struct Keystroke
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    // Empty when the keystroke must give no action on either path.
    std::optional<KeyAction> action;
};

// Rows come in near pairs that differ in one detail: Ctrl+Enter typing LF or CR, keypad 0 with or
// without Ctrl, Ctrl+keypad 0 typing "0" or nothing. The pairs pin which detail decides the
// action.
const Keystroke kKeystrokes[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", KeyAction::Start},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", KeyAction::Start},
    {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\n", KeyAction::Start},
    {"Ctrl+Enter typing CR", Qt::Key_Return, Qt::ControlModifier, "\r", KeyAction::Start},
    {"Ctrl+Shift+keypad Enter", Qt::Key_Enter,
     Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, "\r", KeyAction::Start},
    {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, "\r", std::nullopt},
    {"Ctrl+keypad 0", Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, "0",
     KeyAction::HoldEvenIdle},
    {"Ctrl+keypad 0 typing nothing", Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, "",
     KeyAction::HoldEvenIdle},
    {"keypad 0", Qt::Key_0, Qt::KeypadModifier, "0", KeyAction::HoldWhenPlaying},
    {"0", Qt::Key_0, Qt::NoModifier, "0", KeyAction::HoldWhenPlaying},
    {"Ctrl+0 of the main keys", Qt::Key_0, Qt::ControlModifier, "0", std::nullopt},
    {"keypad Insert (Num Lock off)", Qt::Key_Insert, Qt::KeypadModifier, "", std::nullopt},
    {"F1", Qt::Key_F1, Qt::NoModifier, "", KeyAction::Cart1},
    {"Shift+F1", Qt::Key_F1, Qt::ShiftModifier, "", KeyAction::Cart1},
    {"Ctrl+F2", Qt::Key_F2, Qt::ControlModifier, "", KeyAction::Cart2},
    {"F3", Qt::Key_F3, Qt::NoModifier, "", KeyAction::Cart3},
    {"F4", Qt::Key_F4, Qt::NoModifier, "", KeyAction::Prior},
    {"F5", Qt::Key_F5, Qt::NoModifier, "", KeyAction::DropNext},
    {"F6", Qt::Key_F6, Qt::NoModifier, "", KeyAction::Editor},
    {"F7", Qt::Key_F7, Qt::NoModifier, "", std::nullopt},
    {"F8", Qt::Key_F8, Qt::NoModifier, "", std::nullopt},
    {"F9", Qt::Key_F9, Qt::NoModifier, "", KeyAction::Next},
    {"Alt+F10", Qt::Key_F10, Qt::AltModifier, "", KeyAction::DropNow},
    {"F11", Qt::Key_F11, Qt::NoModifier, "", std::nullopt},
    {"1", Qt::Key_1, Qt::NoModifier, "1", std::nullopt},
    {"Space", Qt::Key_Space, Qt::NoModifier, " ", std::nullopt},
};

TEST(KeyMap, EveryKeystrokeGivesItsActionOnExactlyOnePath)
{
    for (const Keystroke& k : kKeystrokes) {
        const auto down = KeyMap::keyDown(k.key, k.modifiers);
        // The text goes in as Latin-1, and an empty text gives an empty string, so keyPress also
        // sees keystrokes that type nothing.
        const auto press = KeyMap::keyPress(QString::fromLatin1(k.text), k.modifiers);
        EXPECT_FALSE(down && press) << k.name << ": two actions for one keystroke";
        // When keyDown gives nothing, press is compared instead. So a keystroke expected to give
        // no action must give none on both paths.
        EXPECT_EQ(down ? down : press, k.action) << k.name;
    }
}

} // namespace
} // namespace kelvo
