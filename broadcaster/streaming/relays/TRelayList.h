#pragma once

#include "broadcaster/model/KeptNumbers.h"
#include "broadcaster/streaming/relays/GraphLine.h"
#include "broadcaster/streaming/relays/IRelay.h"

#include <QDateTime>
#include <functional>
#include <vector>

namespace kelvo {

// The configured relays in display order: sums their listeners, keeps the
// listener graph's lines and stores the relays in the settings. Main
// thread only.
class TRelayList
{
public:
    // Makes a relay of the kind with that plug-in GUID; null when there is
    // no such kind. May throw.
    using RelayMaker = std::function<IRelayPtr(const QString& guid)>;
    // A line never holds more points than this; the oldest go in a batch.
    static constexpr int kMaxGraphPoints = 90;
    static constexpr int kGraphPointsDropped = 16;
    static constexpr std::uint32_t kInactiveColor = 0x0000FF;

    TRelayList();
    ~TRelayList();
    TRelayList(const TRelayList&) = delete;
    TRelayList& operator=(const TRelayList&) = delete;

    void SetRelayMaker(RelayMaker maker) { m_maker = std::move(maker); }

    void Clear();
    int Count() const { return static_cast<int>(m_relays.size()); }
    IRelayPtr GetItem(int index) const { return m_relays.at(static_cast<std::size_t>(index)); }
    // Nothing happens when no kind has the GUID or making the relay fails.
    void AddFromPlugin(const QString& guid, IConfigDoc& section);
    void AddRelay(const IRelayPtr& relay);
    void Remove(const IRelayPtr& relay);
    IRelayPtr FindByInstanceID(std::int64_t id) const;

    void UpdateAll();
    int GetViewers() const;
    // The peak of the total, moved on by this call only.
    int GetViewersHigh();
    // "Unlimited" when any relay has no limit, else the sum of the limits.
    QString GetViewersMax() const;
    bool AnyActive() const;

    GraphLine& GetTotalLine() { return m_totalLine; }
    void SetPlot(GraphPlot* plot);
    GraphPlot* plot() const { return m_plot; }
    void AddGraphSample(const QDateTime& now);

    bool GetShowOnGraph() const { return m_showOnGraph; }
    std::uint32_t GetColor() const { return m_color; }

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    static void appendPoint(GraphLine& line, double x, double y);

    RelayMaker m_maker;
    std::vector<IRelayPtr> m_relays;
    int m_peak = 0;
    GraphPlot* m_plot = nullptr;
    GraphLine m_totalLine{GraphLine::Marker::Rectangle};
    bool m_showOnGraph = true;
    std::uint32_t m_color = 0x800000;
    KeptNumbers m_kept;
};

} // namespace kelvo
