#pragma once

#include "broadcaster/streaming/NetworkStreamer.h"

#include <QStringList>

namespace kelvo::test {

// A protocol that sends one login line and accepts the reply "OK"; any other
// line becomes its error text.
class OkProtocolStreamer final : public NetworkStreamer
{
public:
    using NetworkStreamer::NetworkStreamer;
    ~OkProtocolStreamer() override { Disconnect(); }

    QStringList replies;

protected:
    void Login() override { SendLine(QStringLiteral("SOURCE /live")); }
    void HandleReply(const QString& line) override
    {
        replies << line;
        if (line == QLatin1String("OK")) {
            m_state = kConnected;
            m_lastError.clear();
        } else {
            m_lastError = QStringLiteral("Refused: ") + line;
        }
    }
};

} // namespace kelvo::test
