/*
 * Implements a framed, centred caption label that paints its own palette colours and emits pressed
 * with the button on mouse-down.
 */
#include "dj_studio/ui/ClickPanel.h"

#include <QMouseEvent>

namespace kelvo {

ClickPanel::ClickPanel(const QString& objectName, const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // Without auto-fill the Window colour set in setColours would not be painted behind the
    // caption.
    setAutoFillBackground(true);
}

void ClickPanel::setColours(unsigned background, unsigned font)
{
    QPalette colours = palette();
    // QColor(QRgb) ignores the alpha byte, so 0xRRGGBB gives an opaque colour.
    colours.setColor(QPalette::Window, QColor(QRgb(background)));
    colours.setColor(QPalette::WindowText, QColor(QRgb(font)));
    setPalette(colours);
}

void ClickPanel::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button());
    // Accepting the press keeps it from reaching the parent widget.
    event->accept();
}

} // namespace kelvo
