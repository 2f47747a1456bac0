#pragma once

#include <QString>
#include <memory>
#include <netdb.h>

namespace kelvo {

// Resolves a host for the socket thread without making it deaf to its stop
// event: a name is looked up in the background, and a lookup abandoned on
// stop finishes on its own.
class HostLookup
{
public:
    enum class Outcome
    {
        Found,
        Failed,
        Stopped,
        TimedOut
    };

    HostLookup(const QString& host, int port);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Waits up to timeoutMs, also watching stopEvent (an eventfd).
    Outcome wait(int stopEvent, int timeoutMs);
    const addrinfo* addresses() const { return m_addresses; }
    // The lookup's failure as text, when wait() said Failed.
    QString errorText() const { return m_errorText; }

private:
    struct Pending;

    std::shared_ptr<Pending> m_pending;
    addrinfo* m_numeric = nullptr;
    const addrinfo* m_addresses = nullptr;
    QString m_errorText;
};

} // namespace kelvo
