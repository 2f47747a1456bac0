#pragma once

namespace kelvo {

// The fade speed of the cart machine: roughly the length of a fade in
// seconds, 1 to 20, 5 at first.
inline constexpr int kFadeSpeedMin = 1;
inline constexpr int kFadeSpeedMax = 20;
inline constexpr int kFadeSpeedDefault = 5;

int clampFadeSpeed(int speed);

// How far a fade lowers a player's level (0 to 1000) per 100 ms tick:
// 100 / speed rounded, halves to even (12 at speed 8).
int fadeStep(int speed);

} // namespace kelvo
