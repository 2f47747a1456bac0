#pragma once

#include <QtGlobal>

// How a cart slot's face looks, as 0xRRGGBB, in every studio that plays carts.
namespace kelvo::cartcolour {
inline constexpr quint32 kEmpty = 0x85987C;
inline constexpr quint32 kLoaded = 0x008080;  // teal
inline constexpr quint32 kPlaying = 0x008000; // green
inline constexpr quint32 kPlayed = 0x808080;  // grey
inline constexpr quint32 kBlackText = 0x000000;
inline constexpr quint32 kWhiteText = 0xFFFFFF;
} // namespace kelvo::cartcolour
