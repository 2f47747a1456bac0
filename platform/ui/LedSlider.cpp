/*
 * A slider whose range, steps and dark style sheet are set at construction. The teal fill is set
 * on the sub-page of horizontal sliders and on the add-page of vertical ones.
 */
#include "platform/ui/LedSlider.h"

namespace kelvo {

LedSlider::LedSlider(const QString& objectName, Qt::Orientation orientation, int minimum,
                     int maximum, int value, QWidget* parent)
    : QSlider(orientation, parent)
{
    setObjectName(objectName);
    setRange(minimum, maximum);
    setSingleStep(1);
    // A page step is a tenth of the range but at least 1: a range of 0..100 pages by 10, and 0..5
    // by 1.
    setPageStep(std::max(1, (maximum - minimum) / 10));
    // The range is set before the value, so the value is clamped against the given range rather
    // than the default one.
    setValue(value);
    setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 6px; background: #101010; border: 1px solid #555; }"
        "QSlider::groove:vertical { width: 6px; background: #101010; border: 1px solid #555; }"
        "QSlider::handle:horizontal { width: 10px; margin: -6px 0; background:"
        " qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9a9a9a, stop:1 #4a4a4a);"
        " border: 1px solid #111; }"
        "QSlider::handle:vertical { height: 10px; margin: 0 -6px; background:"
        " qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #9a9a9a, stop:1 #4a4a4a);"
        " border: 1px solid #111; }"
        "QSlider::sub-page:horizontal { background: #007f7f; }"
        "QSlider::add-page:vertical { background: #007f7f; }"));
}

} // namespace kelvo
