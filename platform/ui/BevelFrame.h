#pragma once

#include <QColor>
#include <QFrame>

namespace kelvo {

// A frame with a two-colour raised bevel around its children.
class BevelFrame final : public QFrame
{
    Q_OBJECT
public:
    BevelFrame(QColor light, QColor dark, int bevelWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_light;
    QColor m_dark;
    int m_bevel;
};

} // namespace kelvo
