#pragma once

#include "broadcaster/streaming/relays/GraphLine.h"

#include <QDateTime>
#include <QFrame>
#include <map>

class QChart;
class QChartView;
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;

namespace kelvo {

class TRelayList;
class TfrmViewersInfo;

// The listener graph of the last hour: one line per relay and the total,
// drawn from the relay list's lines, with the viewers panel in its upper
// left corner.
class TfrmRelayGraph final : public QFrame, public GraphPlot
{
    Q_OBJECT
public:
    static constexpr int kInitialLeftMaximum = 10;

    explicit TfrmRelayGraph(QWidget* parent = nullptr);
    ~TfrmRelayGraph() override;

    void SetRelays(TRelayList* relays) { m_relays = relays; }
    void Attach();
    void Detach();
    // The statistics window calls it when it opens and every 10 s.
    void RefreshGraph(const QDateTime& now);

    // The left axis maximum for the largest total: at least 3, plus its
    // remainder after division by 3.
    static int LeftAxisMaximum(double largestTotal);
    // The time axis's label of a tick: hour and minute, "9:05".
    static QString TickLabel(const QDateTime& time);

    void lineAttached(GraphLine& line) override;
    void lineDetached(GraphLine& line) override;
    void lineChanged(GraphLine& line) override;

    QChart* chart() const { return m_chart; }
    QCategoryAxis* leftAxis() const { return m_left; }
    QCategoryAxis* bottomAxis() const { return m_bottom; }
    TfrmViewersInfo* viewersInfo() const { return m_viewersInfo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setLeftMaximum(int maximum, int ticks);

    struct Series
    {
        QLineSeries* line;
        QScatterSeries* markers;
    };

    TRelayList* m_relays = nullptr;
    QChartView* m_view;
    QChart* m_chart;
    // Both axes carry their own labels: the left one at its four ticks
    // ("###0.##"), the time axis at every quarter hour.
    QCategoryAxis* m_left;
    QCategoryAxis* m_bottom;
    TfrmViewersInfo* m_viewersInfo;
    std::map<const GraphLine*, Series> m_series;
};

} // namespace kelvo
