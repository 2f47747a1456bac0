/*
 * Declares demoSuite, which the engine test adds into its exit check.
 */
#pragma once

namespace fx {
int demoSuite();
}
