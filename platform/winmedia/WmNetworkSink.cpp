/*
 * Passes the writer's sink calls to WmNetworkServer: the header, the packets and the end of
 * writing go to the server, which queues them for each listener on its own thread. Only protocol 0
 * is accepted. Open writes back the port actually bound, so a request for 0 returns the port the
 * system picked.
 */
#include "platform/winmedia/WmNetworkSink.h"

#include "platform/winmedia/WmNetworkServer.h"
#include "platform/winmedia/WmResult.h"

namespace kelvo {

WmNetworkSink::WmNetworkSink(Clock& clock, QString bindAddress)
    : m_server(std::make_unique<WmNetworkServer>(clock, bindAddress)),
      m_bindAddress(std::move(bindAddress))
{
}

WmNetworkSink::~WmNetworkSink()
{
    Close();
}

void WmNetworkSink::SetNetworkProtocol(int protocol)
{
    if (protocol != 0)
        throw WmFailure(wmhr::kInvalidArg,
                        QStringLiteral("Network protocol %1 is not supported").arg(protocol));
}

void WmNetworkSink::Open(std::uint32_t& port)
{
    // Checked here because the server takes a 16-bit port, and 70000 would otherwise wrap to 4464.
    if (port > 0xFFFF)
        throw WmFailure(wmhr::kPortInUse,
                        QStringLiteral("Network sink failed to open port no %1").arg(port));
    port = m_server->open(static_cast<std::uint16_t>(port));
}

void WmNetworkSink::SetMaximumClients(std::uint32_t maxClients)
{
    m_server->setMaximumClients(maxClients);
}

void WmNetworkSink::Close()
{
    m_server->close();
}

int WmNetworkSink::GetClientCount() const
{
    return m_server->clientCount();
}

QStringList WmNetworkSink::TakeNotes()
{
    return m_server->takeNotes();
}

void WmNetworkSink::OnHeader(const QByteArray& header)
{
    m_server->setHeader(header);
}

void WmNetworkSink::OnDataUnit(const QByteArray& packet, std::uint32_t)
{
    m_server->sendPacket(packet);
}

void WmNetworkSink::OnEndWriting()
{
    m_server->endStreams();
}

} // namespace kelvo
