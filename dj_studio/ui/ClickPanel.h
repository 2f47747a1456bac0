#pragma once

#include <QLabel>

namespace kelvo {

// A bevelled caption panel that reports which mouse button went down on it,
// as the slot, bed and drop panels of the DJ studio act on mouse-down.
class ClickPanel final : public QLabel
{
    Q_OBJECT
public:
    ClickPanel(const QString& objectName, const QString& caption, QWidget* parent);

    // Background and font colours as 0xRRGGBB.
    void setColours(unsigned background, unsigned font);

signals:
    void pressed(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kelvo
