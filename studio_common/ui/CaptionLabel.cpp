/*
 * Makes a QLabel owned by `parent`, named for lookup, at a fixed geometry, with #C0C0C0 text.
 */
#include "studio_common/ui/CaptionLabel.h"

#include <QLabel>

namespace kelvo {

QLabel* captionLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* shown = new QLabel(text, parent);
    shown->setObjectName(name);
    shown->setGeometry(geometry);
    shown->setStyleSheet(QStringLiteral("color: #C0C0C0;"));
    return shown;
}

} // namespace kelvo
