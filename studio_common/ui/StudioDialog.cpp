#include "studio_common/ui/StudioDialog.h"

#include "platform/ui/DarkStyle.h"

namespace kelvo {

StudioDialog::StudioDialog(const QString& caption, QSize clientSize, QColor background,
                           QWidget* parent, Placement placement)
    : QDialog(parent), m_placement(placement)
{
    setWindowTitle(caption);
    applyDarkStyle(this, background);
    if (clientSize.isValid())
        setFixedSize(clientSize);
}

void StudioDialog::showEvent(QShowEvent* event)
{
    centreOn(this, m_placement == Placement::OverParent ? parentWidget() : nullptr);
    QDialog::showEvent(event);
}

} // namespace kelvo
