#pragma once

#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/plugins/IPluginList.h"
#include "broadcaster/shell/core/IRelaySide.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/relays/TTouch.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

class HttpWorker;

// The relay side of the core: the relay kinds, the relay list, the
// directory client with its station and member, and the schedule of the
// statistics side on the heart beat. Due times are 64-bit monotonic
// milliseconds, so the schedule never stops after a counter wrap.
class TRelays_wrapper final : public IRelaySide
{
public:
    using LogHandler = std::function<void(const QString& text)>;
    static constexpr std::int64_t kFirstStatisticsMs = 15000;
    static constexpr std::int64_t kFirstGraphSampleMs = 30000;
    static constexpr std::int64_t kStatisticsEveryMs = 60000;
    static constexpr std::int64_t kGraphSampleEveryMs = 60000;
    static constexpr std::int64_t kTouchEveryMs = 300000;

    // The touch owns its station and member; the builtins make the relays.
    TRelays_wrapper(const QString& pluginFolder, std::vector<BuiltinPlugin> builtins,
                    std::unique_ptr<TTouch> touch, Clock& clock, LogHandler log = {});
    ~TRelays_wrapper() override;

    void Load(IConfigDoc& qorSection) override;
    void Save(IConfigDoc& qorSection) override;
    void Startup(THeartBeat& heartBeat) override;
    void SongChange(const SongInfoPtr& song) override;
    TRelayList& Relays() override { return m_relays; }
    IPluginList& RelayKinds() override { return *m_plugins; }

    TTouch& touch() { return *m_touch; }
    IPluginList& plugins() { return *m_plugins; }
    // The heart beat's 1000 ms work.
    void Tick();

private:
    Clock& m_clock;
    LogHandler m_log;
    IPluginListPtr m_plugins;
    TRelayList m_relays;
    std::unique_ptr<TTouch> m_touch;
    std::int64_t m_nextStatistics;
    std::int64_t m_nextGraphSample;
    THeartBeat* m_heartBeat = nullptr;
};

} // namespace kelvo
