/*
 * The additions bind before the comparison, so the exit code is 0 only when the sum of the three
 * values is positive.
 */
#include "onair_studio/tests/support/StudioFixture.h"

int main()
{
    return fx::onAirTick() + fx::demoSuite() + fx::scriptedAnswers() > 0 ? 0 : 1;
}
