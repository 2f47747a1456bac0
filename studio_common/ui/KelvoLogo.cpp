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
    setFixedSize(sizeHint());
}

void KelvoLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath wave;
    const qreal mid = box.height() * 0.78;
    wave.moveTo(0, mid);
    for (int x = 0; x <= box.width(); ++x) {
        const qreal envelope = std::sin(M_PI * x / box.width());
        wave.lineTo(x, mid - 5 * envelope * std::sin(x * 0.55));
    }
    painter.setPen(QPen(QColor(0x00C0C0), 1.5));
    painter.drawPath(wave);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(box.height() * 0.62));
    font.setBold(true);
    font.setItalic(true);
    QLinearGradient fill(0, 0, 0, box.height() * 0.6);
    fill.setColorAt(0, QColor(0xF0F0F0));
    fill.setColorAt(1, QColor(0x00A0A0));
    QPainterPath text;
    text.addText(2, box.height() * 0.58, font, QStringLiteral("KELVO"));
    painter.setPen(QPen(QColor(0x003030), 1));
    painter.setBrush(fill);
    painter.drawPath(text);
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
    layout->addWidget(tagline, 1);
    return header;
}

} // namespace kelvo
