/*
 * Paints a tool button in a colour of its own. The face is filled first, and the style then draws
 * only the label, with its raised, sunken and hover states cleared. A bevel frame one pixel in
 * from the edge follows, lowered while the button is held down and raised otherwise, and a
 * one-pixel black outline is drawn over it last.
 */
#include "broadcaster/shell/ui/common/TBoxButton.h"

#include "broadcaster/shell/ui/common/ColorTools.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace kelvo {
namespace {

constexpr int kBevelDepth = 30;

} // namespace

TBoxButton::TBoxButton(QWidget* parent)
    : QToolButton(parent), m_color(QApplication::palette().color(QPalette::Button))
{
    setAutoRaise(true);
}

void TBoxButton::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TBoxButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.fillRect(QRect(0, 0, width() - 1, height() - 1), m_color);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With these states cleared, the style draws no panel or hover look of its own over the
    // colour.
    option.state &= ~(QStyle::State_Raised | QStyle::State_Sunken | QStyle::State_MouseOver);
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
    DrawBevelFrame(painter, QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)), m_color,
                   kBevelDepth, isDown() ? BevelStyle::Lowered : BevelStyle::Raised);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width(), height()).adjusted(0, 0, -1, -1));
}

} // namespace kelvo
