/*
 * Turns key events into engine actions: KeyMap maps a key down or typed text to an optional
 * action, and runKey calls the handler the matching panel button uses. Only a cart press that asks
 * for an item and the editor key return something other than None, and the caller acts on those.
 */
#include "onair_studio/engine/OnAirEngine.h"

namespace kelvo {

OnAirEngine::KeyOutcome OnAirEngine::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    return runKey(KeyMap::keyDown(key, modifiers));
}

OnAirEngine::KeyOutcome OnAirEngine::FormKeyPress(const QString& text,
                                                  Qt::KeyboardModifiers modifiers)
{
    return runKey(KeyMap::keyPress(text, modifiers));
}

OnAirEngine::KeyOutcome OnAirEngine::runKey(std::optional<KeyAction> action)
{
    if (!action)
        return KeyOutcome::None;
    switch (*action) {
    case KeyAction::Start:
        VrDemoButtonStartClick();
        break;
    case KeyAction::HoldEvenIdle:
        // Passes true so the hold toggles even when no deck plays, unlike the stop button.
        guarded([&] { m_playout.ToggleHold(true); });
        break;
    case KeyAction::HoldWhenPlaying:
        VrDemoButtonStopClick();
        break;
    case KeyAction::Cart1:
    case KeyAction::Cart2:
    case KeyAction::Cart3: {
        // Relies on the three cart actions being consecutive: Cart2 gives 1 + 1 = 2.
        const int cart = 1 + int(*action) - int(KeyAction::Cart1);
        return PanelCartMouseDown(cart, Qt::LeftButton) ? KeyOutcome::ChooseCartItem
                                                        : KeyOutcome::None;
    }
    case KeyAction::Prior:
        VrDemoButtonPriorClick();
        break;
    case KeyAction::DropNext:
        PanelDropNextClick();
        break;
    case KeyAction::Editor:
        return KeyOutcome::OpenEditor;
    case KeyAction::Next:
        VrDemoButtonNextClick();
        break;
    case KeyAction::DropNow:
        PanelDropNowClick();
        break;
    }
    return KeyOutcome::None;
}

} // namespace kelvo
