/*
 * A label made to look like a link that emits clicked on a left-button press.
 */
#include "platform/ui/LinkLabel.h"

#include <QMouseEvent>

namespace kelvo {

LinkLabel::LinkLabel(const QString& objectName, const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted for every button, so none of them reaches the parent widget.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

} // namespace kelvo
