#pragma once

#include "broadcaster/streaming/sources/NetworkStreamer.h"
#include "platform/core/Error.h"

#include <QStringList>

namespace kelvo::test {

// A protocol that sends one login line and accepts the reply "OK"; any other
// line refuses the login with that line. With failLogin its login throws
// instead.
class OkProtocolStreamer final : public NetworkStreamer
{
public:
    using NetworkStreamer::NetworkStreamer;
    ~OkProtocolStreamer() override { Disconnect(); }

    QStringList replies;
    bool failLogin = false;

protected:
    void Login() override
    {
        if (failLogin)
            throw Error(QStringLiteral("Login: no way to log in"));
        SendLine(QStringLiteral("SOURCE /live"));
    }
    void HandleReply(const QString& line) override
    {
        replies << line;
        if (line == QLatin1String("OK")) {
            m_state = kConnected;
            m_lastError.clear();
        } else {
            RefuseLogin(QStringLiteral("Refused: ") + line);
        }
    }
};

} // namespace kelvo::test
