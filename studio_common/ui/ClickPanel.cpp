/*
 * A QLabel with a raised panel frame that emits pressed with the mouse button at mouse-down.
 * setColours changes the palette only when a colour differs. paintEvent draws the frame, then
 * shrinks the font one pixel at a time until the caption fits the contents minus the caption
 * margins, or until it reaches 8 pixels.
 */
#include "studio_common/ui/ClickPanel.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

namespace kelvo {
namespace {

constexpr int kSmallestPixels = 8;

bool fits(const QFont& font, const QRect& area, int flags, const QString& text)
{
    // The height the text needs when wrapped within the area's width; a single word wider than the
    // area makes the width too large.
    const QRect needed = QFontMetrics(font).boundingRect(area, flags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

} // namespace

ClickPanel::ClickPanel(const QString& objectName, const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
}

void ClickPanel::setColours(unsigned background, unsigned font)
{
    // Called on every tick: a new palette would repaint the panel each time.
    QPalette colours = palette();
    // QColor from a QRgb ignores the alpha byte, so 0x00FF00 gives opaque green.
    const QColor window{QRgb(background)};
    const QColor text{QRgb(font)};
    if (colours.color(QPalette::Window) == window && colours.color(QPalette::WindowText) == text)
        return;
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
}

void ClickPanel::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button());
    // Accepted so the press does not go on to the parent widget.
    event->accept();
}

void ClickPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().marginsRemoved(m_captionMargins);
    int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont font = this->font();
    // QFontInfo gives the real pixel size even for a font set in points, so the loop shrinks in
    // pixel steps: a 16 px font tries 15, 14 and so on down to 8.
    int pixels = QFontInfo(font).pixelSize();
    font.setPixelSize(pixels);
    while (pixels > kSmallestPixels && !fits(font, area, flags, text()))
        font.setPixelSize(--pixels);
    // A word too long for the panel even in the smallest letters is broken.
    if (!fits(font, area, flags, text()))
        flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
    painter.setFont(font);
    // The pen takes the text colour that setColours put in the palette.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, flags, text());
}

} // namespace kelvo
