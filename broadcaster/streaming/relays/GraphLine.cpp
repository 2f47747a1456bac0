/*
 * Every point, colour or visibility change notifies the attached plot, if any; moving a line
 * between plots detaches it from the old plot before attaching it to the new one.
 */
#include "broadcaster/streaming/relays/GraphLine.h"

#include <algorithm>

namespace kelvo {

GraphLine::~GraphLine()
{
    setPlot(nullptr);
}

void GraphLine::append(double x, double y)
{
    m_points.push_back({x, y});
    changed();
}

void GraphLine::deletePoints(int first, int count)
{
    const int size = static_cast<int>(m_points.size());
    if (first < 0 || count <= 0 || first >= size)
        return;
    // Example: with five points, first 3 and count 10, last is clamped to 5 and positions 3 and 4
    // are erased.
    const int last = std::min(size, first + count);
    m_points.erase(m_points.begin() + first, m_points.begin() + last);
    changed();
}

double GraphLine::maxY() const
{
    double largest = 0;
    // Starting from the first point rather than 0 lets an all-negative line report its true
    // maximum.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        largest = i == 0 ? m_points[i].y : std::max(largest, m_points[i].y);
    return largest;
}

void GraphLine::setMarkerColor(std::uint32_t color)
{
    m_markerColor = color;
    changed();
}

void GraphLine::setLineColor(std::uint32_t color)
{
    m_lineColor = color;
    changed();
}

void GraphLine::setVisible(bool visible)
{
    m_visible = visible;
    changed();
}

void GraphLine::setPlot(GraphPlot* plot)
{
    if (plot == m_plot)
        return;
    // The old plot hears of the detach before the new one hears of the attach, so the destructor's
    // setPlot(nullptr) detaches cleanly.
    if (m_plot)
        m_plot->lineDetached(*this);
    m_plot = plot;
    if (m_plot)
        m_plot->lineAttached(*this);
}

void GraphLine::changed()
{
    if (m_plot)
        m_plot->lineChanged(*this);
}

} // namespace kelvo
