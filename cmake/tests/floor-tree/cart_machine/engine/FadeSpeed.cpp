/*
 * fadeSpeed returns audioItems, which links the cart engine to the common audio items.
 */
#include "cart_machine/engine/FadeSpeed.h"

#include "studio_common/AudioItem.h"

namespace fx {
int fadeSpeed()
{
    return audioItems();
}
} // namespace fx
