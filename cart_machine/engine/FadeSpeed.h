#pragma once

namespace kelvo {

// The fade speed of the cart machine: roughly the length of a fade in
// seconds, 1 to 20, 5 at first.
inline constexpr int kFadeSpeedMin = 1;
inline constexpr int kFadeSpeedMax = 20;
inline constexpr int kFadeSpeedDefault = 5;

int clampFadeSpeed(int speed);

} // namespace kelvo
