/*
 * Converts relay colours between 0xBBGGRR numbers and QColor and paints the small swatch the relay
 * lists show.
 */
#include "broadcaster/shell/ui/common/RelayColor.h"

#include <QPainter>

namespace kelvo {

QColor colorFromBgr(std::uint32_t bgr)
{
    // Example: 0xDBEAEE gives red 0xEE, green 0xEA and blue 0xDB, and any bits above the low 24
    // are ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t bgrFromColor(const QColor& colour)
{
    // Alpha is dropped, and the top byte of the result is always zero.
    return std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 |
           std::uint32_t(colour.blue()) << 16;
}

QImage relaySwatch(std::uint32_t bgr)
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(colorFromBgr(bgr));
    p.drawRect(4, 4, 8, 8);
    return image;
}

} // namespace kelvo
