#pragma once

#include <QSlider>

namespace kelvo {

// The dark slider and scroll bar of the studio windows (volume, drop level).
class LedSlider final : public QSlider
{
    Q_OBJECT
public:
    LedSlider(const QString& objectName, Qt::Orientation orientation, int minimum, int maximum,
              int value, QWidget* parent = nullptr);
};

} // namespace kelvo
