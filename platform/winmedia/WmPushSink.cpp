/*
 * Checks the address and template given to Connect and turns them into a WmPushTarget for a
 * WmPushConnection that the sink owns for its lifetime. An address that cannot be used throws
 * WmFailure with kInvalidConnection before any thread starts, and the message never repeats the
 * address. Every other call is passed straight to the connection; the writer's OnHeader,
 * OnDataUnit and OnEndWriting only queue data there.
 */
#include "platform/winmedia/WmPushSink.h"

#include "platform/winmedia/WmPushConnection.h"
#include "platform/winmedia/WmResult.h"

#include <QUrl>

namespace kelvo {

namespace {

// The address is never echoed: it may carry a login.
[[noreturn]] void refuse(const QString& why)
{
    throw WmFailure(wmhr::kInvalidConnection,
                    QStringLiteral("The push address cannot be used: ") + why);
}

QUrl httpUrl(const QString& text, const QString& what)
{
    // TolerantMode accepts loosely written addresses, and the scheme is compared without regard to
    // case.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        refuse(what + QStringLiteral(" is not an http:// address with a host"));
    if (!url.userInfo().isEmpty())
        refuse(what + QStringLiteral(" carries a login; the server asks for one when it needs it"));
    // port() is -1 when no port is named, so only an explicit port 0 is refused.
    if (url.port() == 0)
        refuse(what + QStringLiteral(" names port 0"));
    return url;
}

} // namespace

WmPushSink::WmPushSink() : m_connection(std::make_unique<WmPushConnection>()) {}

WmPushSink::~WmPushSink() = default;

void WmPushSink::SetTimeouts(int connectMs, int answerMs)
{
    m_connection->setTimeouts(connectMs, answerMs);
}

void WmPushSink::Advise(WmStatusCallback status, WmCredentialCallback credentials)
{
    m_connection->advise(std::move(status), std::move(credentials));
}

void WmPushSink::Unadvise()
{
    m_connection->unadvise();
}

void WmPushSink::Connect(const QString& url, const QString& templateUrl, bool autoDestroy)
{
    const QUrl point = httpUrl(url, QStringLiteral("the publishing point"));
    const QString path = point.path();
    // An empty path or a bare "/" names no publishing point.
    if (path.isEmpty() || path == QLatin1String("/"))
        refuse(QStringLiteral("it names no publishing point"));
    WmPushTarget target;
    target.host = point.host();
    // Port 80 is used when the address names none.
    target.port = static_cast<std::uint16_t>(point.port(80));
    target.hostHeader = point.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 literal contains ':', so the Host header brackets it; for example, host ::1 gives
    // "[::1]".
    if (target.host.contains(QLatin1Char(':')))
        target.hostHeader = '[' + target.hostHeader + ']';
    // The port goes into the Host header only when the address names it, even when it is 80.
    if (point.port() > 0)
        target.hostHeader += ':' + QByteArray::number(point.port());
    target.path = point.path(QUrl::FullyEncoded).toUtf8();
    // Any query is kept, encoded, after the path.
    if (point.hasQuery())
        target.path += '?' + point.query(QUrl::FullyEncoded).toUtf8();
    if (!templateUrl.isEmpty())
        target.templateUrl = httpUrl(templateUrl, QStringLiteral("the template"))
                                 .toString(QUrl::FullyEncoded)
                                 .toUtf8();
    target.autoDestroy = autoDestroy;
    m_connection->start(target);
}

void WmPushSink::EndSession()
{
    m_connection->endSession();
}

void WmPushSink::OnHeader(const QByteArray& header)
{
    m_connection->header(header);
}

void WmPushSink::OnDataUnit(const QByteArray& packet, std::uint32_t)
{
    // The send time is not used by the push output.
    m_connection->packet(packet);
}

void WmPushSink::OnEndWriting()
{
    m_connection->endWriting();
}

} // namespace kelvo
