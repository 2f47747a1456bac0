#pragma once

#include "onair_studio/engine/keys/KeyMap.h"

#include <functional>
#include <optional>

namespace kelvo {

// What the window must still do itself after a key.
enum class KeyOutcome
{
    None,
    ChooseCartItem, // show the search form for the marked cart
    OpenEditor,     // as the button "On Air Editor (F6)"
};

// The buttons a key stands for, as the studio runs them.
struct KeyTargets
{
    std::function<void()> start;
    std::function<void()> holdEvenIdle;
    std::function<void()> hold;
    // A cart's left press: true when the search form is to fill it.
    std::function<bool(int cart)> pressCart;
    std::function<void()> prior;
    std::function<void()> dropNext;
    std::function<void()> next;
    std::function<void()> dropNow;
};

// Runs the button of the key's action.
KeyOutcome runKey(std::optional<KeyAction> action, const KeyTargets& targets);

} // namespace kelvo
