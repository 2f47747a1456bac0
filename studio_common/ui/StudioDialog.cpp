/*
 * Sets the caption, the dark style and, for a valid size only, a fixed size for every studio
 * dialog. It recentres the dialog on each show and draws a one-pixel edge over the default paint.
 */
#include "studio_common/ui/StudioDialog.h"

#include "platform/ui/DarkStyle.h"

#include <QPainter>

namespace kelvo {

StudioDialog::StudioDialog(const QString& caption, QSize clientSize, QColor background,
                           QWidget* parent, Placement placement)
    : QDialog(parent), m_placement(placement)
{
    setWindowTitle(caption);
    applyDarkStyle(this, background);
    // An invalid size, as TFormHelp passes, leaves the size to the dialog's layout.
    if (clientSize.isValid())
        setFixedSize(clientSize);
}

void StudioDialog::showEvent(QShowEvent* event)
{
    centreOn(this, m_placement == Placement::OverParent ? parentWidget() : nullptr);
    QDialog::showEvent(event);
}

void StudioDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x6A6A6A));
    // A one-pixel pen on the full rect would put the right and bottom lines just outside the
    // widget; shrinking by one keeps all four edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace kelvo
