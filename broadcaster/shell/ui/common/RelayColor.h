#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

namespace kelvo {

// Relay colours are stored as 0xBBGGRR.
QColor colorFromBgr(std::uint32_t bgr);
std::uint32_t bgrFromColor(const QColor& colour);

// White 16 x 16 with the colour in a black-outlined square, as the relay
// lists show it.
QImage relaySwatch(std::uint32_t bgr);

} // namespace kelvo
