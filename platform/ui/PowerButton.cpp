/*
 * Paints a checkable button as a rounded frame, darker while pressed, with a round lamp at the
 * left that is lit while checked and the caption centred in the room right of the lamp.
 */
#include "platform/ui/PowerButton.h"

#include <QPainter>

namespace kelvo {

PowerButton::PowerButton(const QString& objectName, const QString& caption, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(objectName);
    setText(caption);
    setCheckable(true);
}

void PowerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QColor(0x101010));
    painter.setBrush(isDown() ? QColor(0x202020) : QColor(0x3a3a3a));
    painter.drawRoundedRect(frame, 3, 3);
    // The lamp is at most 10 pixels across and smaller on buttons under 18 high; at height 26 it
    // is 10 and sits at y 8.
    const int lamp = std::min(10, height() - 8);
    const QRect lampRect(6, (height() - lamp) / 2, lamp, lamp);
    painter.setBrush(isChecked() ? QColor(0xFF3030) : QColor(0x401010));
    painter.drawEllipse(lampRect);
    painter.setPen(isEnabled() ? QColor(0xE0E0E0) : QColor(0x707070));
    painter.drawText(frame.adjusted(lampRect.right() + 4, 0, -4, 0), Qt::AlignCenter, text());
}

} // namespace kelvo
