/*
 * Keeps the whole message in view. Each text change or resize refits it, trying pixel sizes from
 * the one read at construction down to 8 px.
 */
#include "onair_studio/ui/MessageLine.h"

#include <QFontInfo>
#include <QFontMetrics>

namespace kelvo::tessaly {
namespace {

// Below this a text is no longer read at a glance; what is left is cut.
constexpr int kSmallestPixels = 8;
constexpr Qt::Alignment kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

MessageLine::MessageLine(QWidget* parent) : QLabel(parent)
{
    setAlignment(kAlignment);
    setContentsMargins(4, 0, 4, 0);
    // Read once here, so every fit starts again from the original size even after fit() has shrunk
    // the font.
    m_basePixels = QFontInfo(font()).pixelSize();
}

void MessageLine::setMessage(const QString& text)
{
    // The same text causes no refit and no repaint.
    if (text == this->text())
        return;
    setText(text);
    fit();
}

void MessageLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void MessageLine::fit()
{
    const QRect box = contentsRect();
    QFont shown = font();
    bool wrap = true;
    // At each size one unwrapped line is tried first, then wrapped text in the box. A short
    // message fits unwrapped at the base size and stops at once.
    for (int pixels = m_basePixels; pixels >= kSmallestPixels; --pixels) {
        shown.setPixelSize(pixels);
        const QFontMetrics metrics(shown);
        if (metrics.horizontalAdvance(text()) <= box.width() && metrics.height() <= box.height()) {
            wrap = false;
            break;
        }
        const QRect needed = metrics.boundingRect(box, int(kAlignment) | Qt::TextWordWrap, text());
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    // If no size down to 8 px fits, the loop ends at 8 px with wrapping on, and what is left is
    // cut.
    setWordWrap(wrap);
    setFont(shown);
}

} // namespace kelvo::tessaly
