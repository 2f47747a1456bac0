#pragma once

#include <QToolButton>

namespace kelvo {

// A flat button painted in a colour of its own, with a bevel that is raised
// and lowered while it is held down, outlined in black.
class TBoxButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TBoxButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Repaints only when the colour changes.
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace kelvo
