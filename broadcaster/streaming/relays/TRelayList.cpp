/*
 * Keeps the relay list and the graph in step: each relay added joins the current plot through its
 * graph line, and each removal or clear detaches the line first, so the plot never keeps a line of
 * a relay that has gone. Load and Save map the list onto numbered "RelayN" sections, and the
 * instance ID written in edit mode lets Load match a section to a live relay, reload it or drop
 * it. AddGraphSample feeds every relay line and the total line one point at the same x, trimming
 * each line to kMaxGraphPoints.
 */
#include "broadcaster/streaming/relays/TRelayList.h"

#include <algorithm>
#include <exception>

namespace kelvo {

TRelayList::TRelayList()
{
    // Only the marker colour follows m_color later, in AddGraphSample.
    m_totalLine.setMarkerColor(m_color);
    m_totalLine.setLineColor(m_color);
}

TRelayList::~TRelayList()
{
    // Every relay line is detached before the total line leaves the plot.
    Clear();
    m_totalLine.setPlot(nullptr);
}

void TRelayList::Clear()
{
    for (const IRelayPtr& relay : m_relays)
        relay->GetGraphLine().setPlot(nullptr);
    m_relays.clear();
}

void TRelayList::AddFromPlugin(const QString& guid, IConfigDoc& section)
{
    // A relay that cannot be made or that refuses its settings is left out;
    // the others load on.
    try {
        // Without a maker no relay can be made, which ends here like an unknown GUID.
        const IRelayPtr relay = m_maker ? m_maker(guid) : nullptr;
        if (!relay)
            return;
        AddRelay(relay);
        try {
            relay->Load(section);
        } catch (...) {
            // Half-loaded, it would poll and be saved with what it had read.
            Remove(relay);
            // Only std::exception is swallowed below; anything else thrown by the maker or by Load
            // leaves this method, after the relay has been removed.
            throw;
        }
    } catch (const std::exception&) {
    }
}

void TRelayList::AddRelay(const IRelayPtr& relay)
{
    m_relays.push_back(relay);
    relay->GetGraphLine().setPlot(m_plot);
}

void TRelayList::Remove(const IRelayPtr& relay)
{
    // Shared pointers compare by object, so only the same relay matches; one not in the list is
    // ignored.
    const auto found = std::find(m_relays.begin(), m_relays.end(), relay);
    if (found == m_relays.end())
        return;
    relay->GetGraphLine().setPlot(nullptr);
    m_relays.erase(found);
}

IRelayPtr TRelayList::FindByInstanceID(std::int64_t id) const
{
    for (const IRelayPtr& relay : m_relays) {
        // Instance IDs are unsigned 32-bit values widened here, so a negative id never matches.
        if (std::int64_t(relay->GetInstanceID()) == id)
            return relay;
    }
    return nullptr;
}

void TRelayList::UpdateAll()
{
    // A copy: an update never changes the list, but a relay may be dropped
    // by whoever reacts to its state.
    const std::vector<IRelayPtr> relays = m_relays;
    for (const IRelayPtr& relay : relays)
        relay->Update();
}

int TRelayList::GetViewers() const
{
    // Summed in 64 bits and clamped: two relays at INT32_MAX give 4294967294, returned as
    // INT32_MAX. Relays built on TRelay report 0 while inactive.
    std::int64_t total = 0;
    for (const IRelayPtr& relay : m_relays)
        total += relay->GetViewers();
    return static_cast<int>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

int TRelayList::GetViewersHigh()
{
    // The peak only rises, and only when this is called, so a peak between two calls is never
    // seen.
    m_peak = std::max(m_peak, GetViewers());
    return m_peak;
}

QString TRelayList::GetViewersMax() const
{
    std::int64_t sum = 0;
    for (const IRelayPtr& relay : m_relays) {
        // A limit of 0 or below means none, so one such relay makes the total unlimited; an empty
        // list gives "0".
        if (relay->GetViewersMax() <= 0)
            return QStringLiteral("Unlimited");
        sum += relay->GetViewersMax();
    }
    return QString::number(sum);
}

bool TRelayList::AnyActive() const
{
    return std::any_of(m_relays.begin(), m_relays.end(),
                       [](const IRelayPtr& relay) { return relay->IsActive(); });
}

void TRelayList::SetPlot(GraphPlot* plot)
{
    // Kept so relays added later join the same plot.
    m_plot = plot;
    for (const IRelayPtr& relay : m_relays)
        relay->GetGraphLine().setPlot(plot);
    m_totalLine.setPlot(plot);
}

void TRelayList::appendPoint(GraphLine& line, double x, double y)
{
    line.append(x, y);
    // At 91 points the first 16 go, leaving 75; the line then grows back to 91 before the next
    // batch.
    if (static_cast<int>(line.points().size()) > kMaxGraphPoints)
        line.deletePoints(0, kGraphPointsDropped);
}

void TRelayList::AddGraphSample(const QDateTime& now)
{
    // One x in epoch milliseconds for every line, so the points of one sample line up.
    const double x = static_cast<double>(now.toMSecsSinceEpoch());
    for (const IRelayPtr& relay : m_relays) {
        GraphLine& line = relay->GetGraphLine();
        appendPoint(line, x, relay->GetViewers());
        // The marker shows the state at this sample; an inactive relay is drawn in kInactiveColor.
        line.setMarkerColor(relay->IsActive() ? relay->GetColor() : kInactiveColor);
    }
    appendPoint(m_totalLine, x, GetViewers());
    m_totalLine.setMarkerColor(AnyActive() ? m_color : kInactiveColor);
}

void TRelayList::Load(IConfigDoc& section)
{
    m_showOnGraph = section.ReadBool(QStringLiteral("ShowOnGraph"), m_showOnGraph);
    m_color = m_kept.read(section, QStringLiteral("Color"), m_color);
    // A missing count reads as 0, and a negative one also loads no relays.
    const std::int64_t count = section.ReadInteger(QStringLiteral("Count"), 0);
    for (std::int64_t i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Relay%1").arg(i);
        // The relays are stored one after another: a count beyond them (even
        // a huge one) ends at the first missing section.
        if (!section.HasSection(name))
            break;
        const ConfigDocPtr sub = section.GetSection(name);
        const std::int64_t id = sub->ReadInteger(QStringLiteral("InstanceID"), 0);
        // The sign of the stored ID picks the action: 0 always makes a new relay, a negative ID
        // removes the relay with that ID (-7 removes relay 7, nothing when none), a positive one
        // reloads a matching relay in place or makes a new one.
        const IRelayPtr known = id == 0 ? nullptr : FindByInstanceID(id < 0 ? -id : id);
        if (id < 0) {
            if (known)
                Remove(known);
        } else if (known) {
            known->Load(*sub);
        } else {
            // A section without a GUID is passed on with "Invalid GUID" as its GUID.
            AddFromPlugin(
                sub->ReadString(QStringLiteral("PluginGUID"), QStringLiteral("Invalid GUID")),
                *sub);
        }
    }
}

void TRelayList::Save(IConfigDoc& section)
{
    // Outside edit mode the section is rebuilt and IDs are written as 0, so a later Load makes
    // every relay anew; in edit mode IDs are kept so Load can match them.
    const bool editMode = section.GetEditMode();
    if (!editMode)
        section.Clear();
    section.WriteBool(QStringLiteral("ShowOnGraph"), m_showOnGraph);
    m_kept.write(section, QStringLiteral("Color"), m_color);
    section.WriteInteger(QStringLiteral("Count"), Count());
    // In edit mode nothing is cleared: the sections of relays no longer in
    // the list go, or the next relay added there would take one over,
    // identity and all.
    for (int i = Count(); section.HasSection(QStringLiteral("Relay%1").arg(i)); ++i)
        section.RemoveSection(QStringLiteral("Relay%1").arg(i));
    for (int i = 0; i < Count(); ++i) {
        // Section i holds relay i, so the display order survives a load.
        const IRelayPtr& relay = m_relays[static_cast<std::size_t>(i)];
        const ConfigDocPtr sub = section.GetSection(QStringLiteral("Relay%1").arg(i));
        sub->WriteString(QStringLiteral("PluginGUID"),
                         QString::fromLatin1(relay->GetPluginInfo()->GUID));
        sub->WriteInteger(QStringLiteral("InstanceID"), editMode ? relay->GetInstanceID() : 0);
        relay->Save(*sub);
    }
}

} // namespace kelvo
