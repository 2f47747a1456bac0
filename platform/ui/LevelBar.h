#pragma once

#include <QWidget>

namespace kelvo {

// A segmented level bar: green, then yellow, then red near the top.
class LevelBar final : public QWidget
{
    Q_OBJECT
public:
    LevelBar(Qt::Orientation orientation, int maximum, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    int litSegments() const;
    static constexpr int kSegments = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    int m_maximum;
    int m_value = 0;
};

} // namespace kelvo
