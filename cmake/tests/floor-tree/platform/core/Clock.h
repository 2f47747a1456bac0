/*
 * Declares clockNow, which the table, the paths and the clock test all call.
 */
#pragma once

namespace fx {
int clockNow();
}
