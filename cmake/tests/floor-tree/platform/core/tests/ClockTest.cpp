/*
 * Exits with 0 only when clockNow returns exactly 1, and with 1 otherwise.
 */
#include "platform/core/Clock.h"

#include "testsupport/media/SimulatedPlayer.h"

int main()
{
    return fx::clockNow() == 1 ? 0 : 1;
}
