/*
 * Declares a round LED lamp widget that is lit or dark, green by default, with a 14×14 size hint;
 * setLit repaints it.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace kelvo {

// A round LED lamp, lit or dark.
class LedLamp final : public QWidget
{
    Q_OBJECT
public:
    explicit LedLamp(QColor litColour = QColor(0x00FF00), QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    bool m_lit = false;
};

} // namespace kelvo
