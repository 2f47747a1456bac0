/*
 * Holds the relay kinds, the relay list and the touch, and drives their periodic work from the
 * heart beat. The plugin list holds only the built-in kinds, and the relay list makes relays
 * through it by GUID. Once Startup has subscribed, Tick runs every 1000 ms and fires statistics,
 * graph samples and touches on their own due times.
 */
#include "broadcaster/shell/core/TRelays_wrapper.h"

#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/core/THeartBeat.h"

#include <exception>

namespace kelvo {

// Due times count from construction: statistics after 15 s, the first graph sample after 30 s.
TRelays_wrapper::TRelays_wrapper(const QString& pluginFolder, std::vector<BuiltinPlugin> builtins,
                                 std::unique_ptr<TTouch> touch, Clock& clock, LogHandler log)
    : m_clock(clock), m_log(std::move(log)),
      m_plugins(std::make_shared<TPluginList>(pluginFolder, QStringLiteral("qor_relay_*"), m_log)),
      m_touch(std::move(touch)), m_nextStatistics(clock.nowMs() + kFirstStatisticsMs),
      m_nextGraphSample(clock.nowMs() + kFirstGraphSampleMs)
{
    // The folder is not scanned: the relays are the kinds built in.
    for (const BuiltinPlugin& builtin : builtins)
        m_plugins->Add(std::make_shared<TBasePlugin>(builtin.info, builtin.maker));
    // The maker keeps its own share of the plugin list; an unknown GUID, or an instance that is no
    // IRelay, gives null.
    m_relays.SetRelayMaker([plugins = m_plugins](const QString& guid) -> IRelayPtr {
        const IPluginPtr plugin = plugins->FindByGUID(guid);
        return plugin ? std::dynamic_pointer_cast<IRelay>(plugin->CreateInstance()) : nullptr;
    });
    m_touch->SetRelays(&m_relays);
}

TRelays_wrapper::~TRelays_wrapper()
{
    // m_heartBeat is set only by Startup; removing by key keeps the heart beat from running a
    // pending Tick on this object.
    if (m_heartBeat)
        m_heartBeat->Remove(this);
    // The touch lets go of the relay list before the list is emptied.
    m_touch->SetRelays(nullptr);
    m_relays.Clear();
}

void TRelays_wrapper::Load(IConfigDoc& qorSection)
{
    m_plugins->LoadSettings(
        *qorSection.GetSection(QStringLiteral("Plugins"))->GetSection(QStringLiteral("Relays")));
    m_relays.Load(*qorSection.GetSection(QStringLiteral("Relays")));
    m_touch->station().Load(*qorSection.GetSection(QStringLiteral("Station")));
    m_touch->member().Load(*qorSection.GetSection(QStringLiteral("Member")));
}

void TRelays_wrapper::Save(IConfigDoc& qorSection)
{
    m_plugins->SaveSettings(
        *qorSection.GetSection(QStringLiteral("Plugins"))->GetSection(QStringLiteral("Relays")));
    m_relays.Save(*qorSection.GetSection(QStringLiteral("Relays")));
    m_touch->station().Save(*qorSection.GetSection(QStringLiteral("Station")));
    m_touch->member().Save(*qorSection.GetSection(QStringLiteral("Member")));
}

void TRelays_wrapper::Startup(THeartBeat& heartBeat)
{
    m_heartBeat = &heartBeat;
    heartBeat.Add(1000, this, [this] { Tick(); });
}

void TRelays_wrapper::SongChange(const SongInfoPtr& song)
{
    m_touch->SetSong(song);
    m_touch->Touch();
}

void TRelays_wrapper::Tick()
{
    try {
        const std::int64_t now = m_clock.nowMs();
        // Each due time moves on first, so a failure is not repeated every second.
        if (now > m_nextStatistics) {
            // Strictly later: with ticks about 1050 ms apart, the first update comes on the first
            // tick past 15000 ms, then one minute after that tick.
            m_nextStatistics = now + kStatisticsEveryMs;
            m_relays.UpdateAll();
        }
        if (now > m_nextGraphSample) {
            m_nextGraphSample = now + kGraphSampleEveryMs;
            m_relays.AddGraphSample(m_clock.wallTime());
        }
        // The directory is touched again once more than 300000 ms have passed since the last
        // touch.
        if (now - m_touch->GetLastTouch() > kTouchEveryMs)
            m_touch->Touch();
    } catch (const std::exception& e) {
        // Only std::exception is logged here; anything else goes on to the heart beat's RunDue.
        if (m_log)
            m_log(QStringLiteral("Relays: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace kelvo
