#pragma once

#include <QColor>

class QLCDNumber;
class QWidget;

namespace kelvo {

// The one look of the studio windows: borderless, dark, light text.
namespace darkstyle {
inline constexpr QRgb kWindow = 0x2F2F2F;
inline constexpr QRgb kText = 0xE0E0E0;
inline constexpr QRgb kLed = 0x00FF00;
inline constexpr QRgb kLedDim = 0x004000;
} // namespace darkstyle

// Makes a top-level window borderless with the dark palette and the given
// background colour.
void applyDarkStyle(QWidget* window, QColor background = QColor(darkstyle::kWindow));

// Green flat segments on black, as the LED displays of the studio show them.
void applyLedStyle(QLCDNumber* display);

// Places a window at the centre of another (or of its screen when there is
// none).
void centreOn(QWidget* window, const QWidget* over);

} // namespace kelvo
