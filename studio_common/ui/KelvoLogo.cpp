/*
 * Paints the logo from vector paths: a sound wave under gradient-filled outlined text, scaled to
 * the widget's fixed size. suiteIcon draws the same wave and colours with a "K" at four sizes into
 * one QIcon. makeBrandHeader puts a logo beside a wrapping tagline.
 */
#include "studio_common/ui/KelvoLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kelvo {

KelvoLogo::KelvoLogo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageLogo"));
    // Fixed at the 96×34 size hint, so layouts never stretch it and all fractions below are of
    // that size.
    setFixedSize(sizeHint());
}

void KelvoLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath wave;
    // The wave's centre line at 78% of the height: 34 × 0.78 = 26.52.
    const qreal mid = box.height() * 0.78;
    wave.moveTo(0, mid);
    for (int x = 0; x <= box.width(); ++x) {
        // sin(πx/width) is 0 at both ends and 1 in the middle, so the wave starts and ends on the
        // centre line and swings at most 5 px at the centre.
        const qreal envelope = std::sin(M_PI * x / box.width());
        wave.lineTo(x, mid - 5 * envelope * std::sin(x * 0.55));
    }
    painter.setPen(QPen(QColor(0x00C0C0), 1.5));
    painter.drawPath(wave);

    QFont font(QStringLiteral("DejaVu Sans"));
    // 62% of the height: 34 × 0.62 = 21.08, cut to 21 px.
    font.setPixelSize(int(box.height() * 0.62));
    font.setBold(true);
    font.setItalic(true);
    QLinearGradient fill(0, 0, 0, box.height() * 0.6);
    fill.setColorAt(0, QColor(0xF0F0F0));
    fill.setColorAt(1, QColor(0x00A0A0));
    QPainterPath text;
    // The y given to addText is the baseline, 58% down: 19.72 for a height of 34.
    text.addText(2, box.height() * 0.58, font, QStringLiteral("KELVO"));
    painter.setPen(QPen(QColor(0x003030), 1));
    painter.setBrush(fill);
    painter.drawPath(text);
}

QIcon suiteIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x003030));
        // Corner radius is 18% of the side: 2.88 for 16, 11.52 for 64.
        painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
        QPainterPath wave;
        wave.moveTo(s * 0.08, s * 0.8);
        for (int x = 0; x <= 100; ++x) {
            // 101 points across 84% of the width, starting 8% in; the wave swings up to 8% of the
            // size.
            const qreal fx = s * (0.08 + 0.84 * x / 100.0);
            wave.lineTo(fx, s * 0.8 - s * 0.08 * std::sin(M_PI * x / 100.0) * std::sin(x * 0.35));
        }
        painter.setBrush(Qt::NoBrush);
        // Pen width is size/24 but never under 1: 16 gives 1, 48 gives 2, 64 gives about 2.67.
        painter.setPen(QPen(QColor(0x00C0C0), std::max(1.0, s / 24)));
        painter.drawPath(wave);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(s * 0.62));
        font.setBold(true);
        QPainterPath letter;
        letter.addText(0, 0, font, QStringLiteral("K"));
        const QRectF box = letter.boundingRect();
        // The letter is laid out at the origin, then moved so its bounding box centre sits at
        // mid-width and 42% down.
        letter.translate(s / 2 - box.center().x(), s * 0.42 - box.center().y());
        QLinearGradient fill(0, 0, 0, s * 0.7);
        fill.setColorAt(0, QColor(0xF0F0F0));
        fill.setColorAt(1, QColor(0x00A0A0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(letter);
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QWidget* makeBrandHeader(QWidget* parent, bool boldTagline)
{
    auto* header = new QWidget(parent);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new KelvoLogo(header));
    auto* tagline = new QLabel(QStringLiteral("The radio automation software"), header);
    tagline->setObjectName(QStringLiteral("LabelTagline"));
    tagline->setWordWrap(true);
    QFont font = tagline->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(boldTagline);
    tagline->setFont(font);
    // Stretch 1 gives the tagline the width left over after the logo, and it wraps within that
    // width.
    layout->addWidget(tagline, 1);
    return header;
}

} // namespace kelvo
