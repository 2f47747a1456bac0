#pragma once

#include "testsupport/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <csignal>

namespace kelvo::test {

// The Sendrix a test's private bus started. A Sendrix whose studio released
// it ends by itself; one a failed test left behind is ended by its id when
// the test ends, so no test leaves a program running.
class SendrixOnBus
{
public:
    explicit SendrixOnBus(QDBusConnection connection) : m_connection(std::move(connection)) {}
    ~SendrixOnBus()
    {
        if (waitUntilGone(5000) || m_pid == 0)
            return;
        ::kill(pid_t(m_pid), SIGKILL);
    }
    SendrixOnBus(const SendrixOnBus&) = delete;
    SendrixOnBus& operator=(const SendrixOnBus&) = delete;

    bool running()
    {
        const bool on = m_connection.interface()->isServiceRegistered(kName).value();
        if (on) {
            const QDBusReply<uint> pid = m_connection.interface()->servicePid(kName);
            if (pid.isValid())
                m_pid = pid.value();
        }
        return on;
    }
    bool waitUntilGone(int timeoutMs)
    {
        return waitFor([&] { return !running(); }, timeoutMs);
    }

private:
    static constexpr const char* kName = "org.kelvo.Sendrix";
    QDBusConnection m_connection;
    uint m_pid = 0;
};

} // namespace kelvo::test
