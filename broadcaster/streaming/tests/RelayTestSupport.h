#pragma once

#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayServices.h"
#include "broadcaster/streaming/relays/TRelay.h"
#include "platform/core/MainLoop.h"

#include <QMap>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kelvo::test {

// The services a relay needs, on a main loop the test pumps.
struct RelayRig
{
    ManualMainLoop loop;
    HttpWorker http{loop, {2000, 5000, 4 * 1024 * 1024}};
    RelayInstanceIds ids;
    RelayServices services{http, loop, ids, {}};

    // Loads the relay from a section holding these values.
    static void load(IRelay& relay, const QMap<QString, QString>& settings)
    {
        TConfigDoc_XML document{QString()};
        const ConfigDocPtr section = document.GetSection(QStringLiteral("Relay"));
        for (auto it = settings.begin(); it != settings.end(); ++it)
            section->WriteString(it.key(), it.value());
        relay.Load(*section);
    }

    // Pumps the main loop until the condition holds; bounded by wall time
    // because a real server and real threads answer.
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int ran = loop.runPending();
            delivered += ran;
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (ran == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // One statistics poll: every request delivers exactly once.
    bool poll(IRelay& relay, int timeoutMs = 20000)
    {
        const int before = delivered;
        relay.Update();
        return pumpUntil([&] { return delivered > before; }, timeoutMs);
    }

    int delivered = 0;
};

// A relay whose figures the test sets, as a poll would.
class TestRelay final : public TRelay
{
public:
    using TRelay::TRelay;
    const PluginInfo* GetPluginInfo() const override { return shoutcastRelayInfo(); }
    void WebDone(int, const QString&) override {}
    void Update() override { ++updates; }

    void set(bool active, int viewers, int max = -1)
    {
        m_active = active;
        m_viewers = viewers;
        m_viewersMax = max;
        raiseHigh();
    }
    void setPrivate(bool isPrivate) { m_isPrivate = isPrivate; }

    int updates = 0;
};

} // namespace kelvo::test
