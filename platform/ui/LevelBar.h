#pragma once

#include <QWidget>

namespace kelvo {

// A segmented level bar: green, then yellow, then red near the top. Each
// segment takes the colour of the zone its middle lies in.
class LevelBar final : public QWidget
{
    Q_OBJECT
public:
    LevelBar(Qt::Orientation orientation, int maximum, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    int litSegments() const;
    static constexpr int kSegments = 20;

    // Where the zones change, in percent of the maximum: green below
    // yellowFrom, red from redFrom on.
    void setZones(int yellowFrom, int redFrom);
    int yellowFrom() const { return m_yellowFrom; }
    int redFrom() const { return m_redFrom; }
    // The colour of a segment (from 0 at the low end) when lit.
    QColor segmentColour(int segment) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect segmentRect(int segment) const;
    // The segments from first up to before end, as one rectangle.
    QRect segmentsRect(int first, int end) const;

    Qt::Orientation m_orientation;
    int m_maximum;
    int m_value = 0;
    int m_yellowFrom = 70;
    int m_redFrom = 90;
};

} // namespace kelvo
