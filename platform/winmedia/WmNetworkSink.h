#pragma once

#include "platform/core/Clock.h"
#include "platform/winmedia/IWmWriterSink.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace kelvo {

class WmNetworkServer;

// The pull output: listeners connect to this computer over HTTP with the
// MMS-over-HTTP framing ($H header, $D data chunks). A thread of its own
// accepts and feeds them; a listener beyond the maximum is refused.
class WmNetworkSink final : public IWmWriterSink
{
public:
    // bindAddress: empty = every interface. The clock times the listeners'
    // requests and progress.
    explicit WmNetworkSink(Clock& clock, QString bindAddress = QString());
    ~WmNetworkSink() override;

    void SetNetworkProtocol(int protocol); // 0 = HTTP, the only one
    // Binds and listens; port 0 takes a free one and port receives it.
    // Throws WmFailure (kPortInUse) with the reason.
    void Open(std::uint32_t& port);
    void SetMaximumClients(std::uint32_t maxClients);
    void Close(); // closes the port and every listener; safe to repeat
    int GetClientCount() const;
    // Listeners dropped since the last call, with the reason, for the log.
    QStringList TakeNotes();

    void OnHeader(const QByteArray& header) override;
    void OnDataUnit(const QByteArray& packet, std::uint32_t sendTimeMs) override;
    void OnEndWriting() override;

private:
    std::unique_ptr<WmNetworkServer> m_server;
    QString m_bindAddress;
};

} // namespace kelvo
