#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace kelvo {

// A caption of a studio window, light grey on its dark face, placed by hand.
QLabel* captionLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry);

} // namespace kelvo
