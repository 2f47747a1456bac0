/*
 * A push button that paints itself as a dark rounded face instead of using the style. setLit()
 * switches an optional lamp drawn to the left of the caption.
 */
#include "broadcaster/shell/ui/common/SkinButton.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace kelvo {

SkinButton::SkinButton(const QString& objectName, const QString& caption, bool hasLamp,
                       QWidget* parent)
    : QPushButton(caption, parent), m_hasLamp(hasLamp)
{
    setObjectName(objectName);
    // NoFocus stops a click from taking keyboard focus away from other controls.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(72, 30);
}

void SkinButton::setLit(bool lit)
{
    // A repaint is requested only when the state actually changes.
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

void SkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset places the antialiased 1-pixel outline on whole pixels inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    const bool down = isDown();
    // While pressed, the gradient runs from dark to lighter, the reverse of the resting face.
    face.setColorAt(0, down ? QColor(0x2a, 0x2a, 0x2a) : QColor(0x5a, 0x5a, 0x5a));
    face.setColorAt(1, down ? QColor(0x40, 0x40, 0x40) : QColor(0x26, 0x26, 0x26));
    p.setPen(QColor(0x12, 0x12, 0x12));
    p.setBrush(face);
    p.drawRoundedRect(r, 4, 4);

    QRectF textRect = r;
    if (m_hasLamp) {
        // The lamp is 8 x 8, starts 8 pixels from the left edge and is centred vertically. The
        // caption is then centred in the space 2 pixels to its right.
        const QRectF lamp(r.left() + 8, r.center().y() - 4, 8, 8);
        p.setPen(QColor(0x10, 0x10, 0x10));
        p.setBrush(m_lit ? QColor(0x6c, 0xff, 0x4a) : QColor(0x23, 0x3a, 0x1e));
        p.drawEllipse(lamp);
        textRect.setLeft(lamp.right() + 2);
    }
    // A disabled button draws its caption in grey.
    p.setPen(isEnabled() ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x80, 0x80, 0x80));
    p.setFont(font());
    p.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace kelvo
