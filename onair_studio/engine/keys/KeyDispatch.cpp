/*
 * Turns a key's action into a call on the matching KeyTargets function, and returns as a
 * KeyOutcome only what the window must still do itself; no action, or a cart press that needs no
 * search, gives None.
 */
#include "onair_studio/engine/keys/KeyDispatch.h"

namespace kelvo {

KeyOutcome runKey(std::optional<KeyAction> action, const KeyTargets& targets)
{
    if (!action)
        return KeyOutcome::None;
    switch (*action) {
    case KeyAction::Start:
        targets.start();
        break;
    case KeyAction::HoldEvenIdle:
        targets.holdEvenIdle();
        break;
    case KeyAction::HoldWhenPlaying:
        targets.hold();
        break;
    case KeyAction::Cart1:
    case KeyAction::Cart2:
    case KeyAction::Cart3: {
        // Counts on Cart1 to Cart3 standing next to each other in KeyAction: Cart3 gives 1 + 2 =
        // 3.
        const int cart = 1 + int(*action) - int(KeyAction::Cart1);
        return targets.pressCart(cart) ? KeyOutcome::ChooseCartItem : KeyOutcome::None;
    }
    case KeyAction::Prior:
        targets.prior();
        break;
    case KeyAction::DropNext:
        targets.dropNext();
        break;
    case KeyAction::Editor:
        return KeyOutcome::OpenEditor;
    case KeyAction::Next:
        targets.next();
        break;
    case KeyAction::DropNow:
        targets.dropNow();
        break;
    }
    return KeyOutcome::None;
}

} // namespace kelvo
