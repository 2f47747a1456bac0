/*
 * Draws the last hour of listener counts as a Qt chart, with one line series and one marker series
 * for each line the relay list hands over. Once Attach has registered the graph as the list's
 * plot, the list's line callbacks create, refill and remove those series, keyed by the line's
 * address. RefreshGraph is the timed path. It rescales the left axis from the total line and
 * slides the time axis to end one minute after the given moment. The viewers panel sits on top of
 * the chart and is attached, refreshed and detached together with the graph.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelayGraph.h"

#include "broadcaster/shell/ui/common/RelayColor.h"
#include "broadcaster/shell/ui/statistics/TfrmViewersInfo.h"
#include "broadcaster/streaming/relays/TRelayList.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <cmath>

namespace kelvo {
namespace {

// Gives both axes black lines and labels, light grey grid lines and a 7-point label font.
void styleAxis(QAbstractAxis* axis)
{
    axis->setLinePen(QPen(Qt::black));
    axis->setGridLinePen(QPen(Qt::lightGray));
    axis->setLabelsColor(Qt::black);
    QFont small = axis->labelsFont();
    small.setPointSize(7);
    axis->setLabelsFont(small);
}

} // namespace

// The chart view is a plain child without a layout, so resizeEvent keeps it covering the frame.
TfrmRelayGraph::TfrmRelayGraph(QWidget* parent)
    : QFrame(parent), m_view(new QChartView(this)), m_chart(new QChart), m_left(new QCategoryAxis),
      m_bottom(new QCategoryAxis)
{
    setObjectName(QStringLiteral("frmRelayGraph"));
    resize(320, 170);
    m_chart->legend()->hide();
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->setPlotAreaBackgroundBrush(Qt::white);
    m_chart->setPlotAreaBackgroundVisible(true);
    // Labels sit on their own values rather than between ticks, so each appended category marks
    // one tick.
    for (QCategoryAxis* axis : {m_left, m_bottom})
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Six ticks up to 10 give the labels 0, 2, 4, 6, 8 and 10 until the first refresh with data.
    setLeftMaximum(kInitialLeftMaximum, 6);
    styleAxis(m_left);
    styleAxis(m_bottom);
    m_chart->addAxis(m_left, Qt::AlignLeft);
    m_chart->addAxis(m_bottom, Qt::AlignBottom);
    m_view->setObjectName(QStringLiteral("Graph"));
    m_view->setChart(m_chart);
    m_view->setRenderHint(QPainter::Antialiasing);
    // The viewers panel is created after the chart view and raised, so it stays drawn over the
    // plot area.
    m_viewersInfo = new TfrmViewersInfo(this);
    m_viewersInfo->move(28, 9);
    m_viewersInfo->raise();
}

TfrmRelayGraph::~TfrmRelayGraph()
{
    // Unregisters the graph from the relay list so the list keeps no pointer to a destroyed plot.
    Detach();
}

void TfrmRelayGraph::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_view->setGeometry(rect());
}

void TfrmRelayGraph::Attach()
{
    // SetRelays must have been called first; with no list, only the viewers panel is attached and
    // the axes are drawn empty.
    m_viewersInfo->SetRelays(m_relays);
    m_viewersInfo->Attach();
    if (m_relays)
        m_relays->SetPlot(this);
    RefreshGraph(QDateTime::currentDateTime());
}

void TfrmRelayGraph::Detach()
{
    // m_relays is cleared last, so a second Detach, such as the one in the destructor, leaves the
    // list alone.
    m_viewersInfo->Detach();
    m_viewersInfo->SetRelays(nullptr);
    if (m_relays)
        m_relays->SetPlot(nullptr);
    m_relays = nullptr;
}

int TfrmRelayGraph::LeftAxisMaximum(double largestTotal)
{
    // The maximum is at least 3. For example, 7.4 rounds to 7 and gives 7 + 1 = 8, 11 gives 13,
    // and 0.2 gives 3.
    const int rounded = std::max(3, static_cast<int>(std::lround(largestTotal)));
    return rounded + rounded % 3;
}

QString TfrmRelayGraph::TickLabel(const QDateTime& time)
{
    // The hour is not padded and the minute always has two digits, so 9:05 and 14:30.
    return QStringLiteral("%1:%2")
        .arg(time.time().hour())
        .arg(time.time().minute(), 2, 10, QLatin1Char('0'));
}

void TfrmRelayGraph::setLeftMaximum(int maximum, int ticks)
{
    // append adds to the existing categories, so the old labels are removed first. ticks must be
    // at least 2, or the division below is by zero.
    for (const QString& label : m_left->categoriesLabels())
        m_left->remove(label);
    m_left->setStartValue(0);
    for (int i = 0; i < ticks; ++i) {
        // For maximum 8 with 4 ticks, the values are 0, 2.67, 5.33 and 8 after rounding to two
        // decimals.
        const double value = maximum * double(i) / (ticks - 1);
        // "###0.##": at most two decimals, none when they are zeros.
        m_left->append(QString::number(std::round(value * 100) / 100, 'g', 12), value);
    }
    m_left->setRange(0, maximum);
}

void TfrmRelayGraph::RefreshGraph(const QDateTime& now)
{
    m_viewersInfo->Refresh();
    // With an empty total line the left axis keeps its previous maximum.
    if (m_relays && !m_relays->GetTotalLine().points().empty())
        setLeftMaximum(LeftAxisMaximum(m_relays->GetTotalLine().maxY()), 4);
    // The window runs from an hour before now to a minute after it.
    const QDateTime from = now.addSecs(-3600);
    const QDateTime to = now.addSecs(60);
    for (const QString& label : m_bottom->categoriesLabels())
        m_bottom->remove(label);
    m_bottom->setStartValue(double(from.toMSecsSinceEpoch()));
    constexpr std::int64_t kQuarterMs = 15 * 60 * 1000;
    // This is the first whole quarter hour strictly after the start, counted from the epoch. A
    // window from 9:07 to 10:08 gets ticks at 9:15, 9:30, 9:45 and 10:00.
    const std::int64_t first = (from.toMSecsSinceEpoch() / kQuarterMs + 1) * kQuarterMs;
    for (std::int64_t tick = first; tick <= to.toMSecsSinceEpoch(); tick += kQuarterMs)
        m_bottom->append(TickLabel(QDateTime::fromMSecsSinceEpoch(tick)), double(tick));
    m_bottom->setRange(double(from.toMSecsSinceEpoch()), double(to.toMSecsSinceEpoch()));
}

void TfrmRelayGraph::lineAttached(GraphLine& line)
{
    // Each line becomes two series: the connecting line and its point markers.
    Series series{new QLineSeries, new QScatterSeries};
    series.markers->setMarkerShape(line.marker() == GraphLine::Marker::Ellipse
                                       ? QScatterSeries::MarkerShapeCircle
                                       : QScatterSeries::MarkerShapeRectangle);
    series.markers->setMarkerSize(6);
    for (QXYSeries* xy :
         {static_cast<QXYSeries*>(series.line), static_cast<QXYSeries*>(series.markers)}) {
        // A series must be in the chart before it can be attached to the chart's axes.
        m_chart->addSeries(xy);
        xy->attachAxis(m_left);
        xy->attachAxis(m_bottom);
    }
    m_series[&line] = series;
    // Fills the new series with the line's current points, colours and visibility.
    lineChanged(line);
}

void TfrmRelayGraph::lineDetached(GraphLine& line)
{
    const auto found = m_series.find(&line);
    // Lines that were never attached are ignored.
    if (found == m_series.end())
        return;
    for (QXYSeries* xy : {static_cast<QXYSeries*>(found->second.line),
                          static_cast<QXYSeries*>(found->second.markers)}) {
        // removeSeries hands the series back to the caller, so it is deleted here.
        m_chart->removeSeries(xy);
        delete xy;
    }
    m_series.erase(found);
}

void TfrmRelayGraph::lineChanged(GraphLine& line)
{
    const auto found = m_series.find(&line);
    if (found == m_series.end())
        return;
    // Every change copies all of the line's points again and replaces them in both series.
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(line.points().size()));
    for (const GraphLine::Point& point : line.points())
        points.append(QPointF(point.x, point.y));
    const Series& series = found->second;
    series.line->replace(points);
    series.markers->replace(points);
    series.line->setPen(QPen(colorFromBgr(line.lineColor()), 1.5));
    const QColor marker = colorFromBgr(line.markerColor());
    // The marker fill and border share one colour, so markers are drawn solid.
    series.markers->setColor(marker);
    series.markers->setBorderColor(marker);
    series.line->setVisible(line.visible());
    series.markers->setVisible(line.visible());
}

} // namespace kelvo
