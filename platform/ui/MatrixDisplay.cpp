/*
 * A dot-matrix text display. setText keeps at most the given number of characters. Each paint
 * renders those characters into a small grayscale image, one pixel per dot, and then draws every
 * pixel as a round dot, lit or dim.
 */
#include "platform/ui/MatrixDisplay.h"

#include <QImage>
#include <QPainter>

namespace kelvo {
namespace {

constexpr int kCellWidth = 6; // 5 dots and a gap
constexpr int kRows = 9;      // 7 dots and a margin row above and below

} // namespace

MatrixDisplay::MatrixDisplay(const QString& objectName, int characters, QColor lit, QWidget* parent)
    : QWidget(parent), m_characters(characters), m_lit(lit)
{
    setObjectName(objectName);
}

void MatrixDisplay::setText(const QString& text)
{
    // Extra characters are cut off: with 8 characters, "HELLO WORLD" shows "HELLO WO".
    m_text = text.left(m_characters);
    update();
}

void MatrixDisplay::paintEvent(QPaintEvent*)
{
    // The text is drawn once at dot resolution, then every dot is painted.
    const int columns = m_characters * kCellWidth;
    QImage dots(columns, kRows, QImage::Format_Grayscale8);
    dots.fill(0);
    {
        QPainter p(&dots);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(9);
        font.setBold(true);
        // Without antialiasing, each image pixel is fully on or off, so every dot reads clearly as
        // lit or dim.
        font.setStyleStrategy(QFont::NoAntialias);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int i = 0; i < m_text.size(); ++i)
            p.drawText(QRect(i * kCellWidth, 0, kCellWidth, kRows), Qt::AlignCenter,
                       QString(m_text.at(i)));
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller of the two scales keeps the dots round and the whole matrix inside the widget: a
    // 120×18 widget with 4 characters (24×9 dots) gets a pitch of 2 and an x origin of 36.
    const qreal pitch = std::min(width() / qreal(columns), height() / qreal(kRows));
    const QPointF origin((width() - pitch * columns) / 2, (height() - pitch * kRows) / 2);
    const QColor dim = m_lit.darker(600);
    painter.setPen(Qt::NoPen);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < columns; ++x) {
            // A pixel brighter than 100 out of 255 counts as lit.
            painter.setBrush(qGray(dots.pixel(x, y)) > 100 ? m_lit : dim);
            painter.drawEllipse(QRectF(origin.x() + x * pitch + pitch * 0.1,
                                       origin.y() + y * pitch + pitch * 0.1, pitch * 0.8,
                                       pitch * 0.8));
        }
}

} // namespace kelvo
