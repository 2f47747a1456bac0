/*
 * Declares fadeSpeed alone, without pulling the audio item header into its includers.
 */
#pragma once

namespace fx {
int fadeSpeed();
}
