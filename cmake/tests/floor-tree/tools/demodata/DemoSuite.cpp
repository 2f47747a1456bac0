/*
 * demoSuite returns fadeSpeed, so the demo data reaches the cart engine's value.
 */
#include "tools/demodata/DemoSuite.h"

#include "cart_machine/engine/FadeSpeed.h"

namespace fx {
int demoSuite()
{
    return fadeSpeed();
}
} // namespace fx
