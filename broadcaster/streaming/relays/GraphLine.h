#pragma once

#include <cstdint>
#include <vector>

namespace kelvo {

class GraphLine;

// Where the listener graph's lines are drawn; the lines tell it when they
// change, come or go.
class GraphPlot
{
public:
    virtual ~GraphPlot() = default;
    virtual void lineAttached(GraphLine& line) = 0;
    virtual void lineDetached(GraphLine& line) = 0;
    virtual void lineChanged(GraphLine& line) = 0;
};

// One line of the listener graph, with no drawing of its own: points with
// the time (milliseconds since 1970) as X, one marker colour and shape for
// the whole line, a line colour and a visibility. Colours are Windows
// colour values ($00BBGGRR), as stored in the settings.
class GraphLine
{
public:
    enum class Marker
    {
        Ellipse,
        Rectangle
    };
    struct Point
    {
        double x;
        double y;
    };

    explicit GraphLine(Marker marker) : m_marker(marker) {}
    ~GraphLine();
    GraphLine(const GraphLine&) = delete;
    GraphLine& operator=(const GraphLine&) = delete;

    void append(double x, double y);
    // Positions out of range are ignored.
    void deletePoints(int first, int count);
    const std::vector<Point>& points() const { return m_points; }
    // 0 without points.
    double maxY() const;

    Marker marker() const { return m_marker; }
    std::uint32_t markerColor() const { return m_markerColor; }
    void setMarkerColor(std::uint32_t color);
    std::uint32_t lineColor() const { return m_lineColor; }
    void setLineColor(std::uint32_t color);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // The plot it is drawn on, or none; the plot must outlive the attachment.
    void setPlot(GraphPlot* plot);
    GraphPlot* plot() const { return m_plot; }

private:
    void changed();

    Marker m_marker;
    std::vector<Point> m_points;
    std::uint32_t m_markerColor = 0x800000;
    std::uint32_t m_lineColor = 0x800000;
    bool m_visible = true;
    GraphPlot* m_plot = nullptr;
};

} // namespace kelvo
