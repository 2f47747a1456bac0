/*
 * Sends D-Bus calls to one service, object path and interface through a queue, so that at most one
 * queued call is waiting for its answer. call, getProperty and setProperty build a method-call
 * message and pass it to enqueue, which sends at once when nothing is in flight. Each answer's
 * handler then sends the next message in the queue. Property access goes through the standard
 * Properties interface, with this client's interface as the first argument.
 */
#include "platform/automation/AutomationClient.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kelvo {
namespace {

const QString kDBusPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Replies such as a Get answer carry a variant wrapper; unwrapping each top-level value gives
// callers the plain QVariant, and nested values are left as they are.
QVariantList unwrapAll(const QVariantList& values)
{
    QVariantList out;
    for (const QVariant& v : values)
        out.append(v.userType() == qMetaTypeId<QDBusVariant>() ? v.value<QDBusVariant>().variant()
                                                               : v);
    return out;
}

} // namespace

AutomationClient::AutomationClient(QDBusConnection bus, QString service, QString path,
                                   QString interface, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service)),
      m_path(std::move(path)), m_interface(std::move(interface))
{
}

void AutomationClient::call(const QString& member, const QVariantList& args, int timeoutMs,
                            Done done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, member);
    message.setArguments(args);
    enqueue(std::move(message), timeoutMs, std::move(done));
}

void AutomationClient::getProperty(const QString& name, int timeoutMs, Done done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_service, m_path, kDBusPropertiesInterface, QStringLiteral("Get"));
    message.setArguments({m_interface, name});
    enqueue(std::move(message), timeoutMs, std::move(done));
}

void AutomationClient::setProperty(const QString& name, const QVariant& value, int timeoutMs,
                                   Done done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_service, m_path, kDBusPropertiesInterface, QStringLiteral("Set"));
    // Set expects its value as a D-Bus variant, so the value is wrapped before sending.
    message.setArguments({m_interface, name, QVariant::fromValue(QDBusVariant(value))});
    enqueue(std::move(message), timeoutMs, std::move(done));
}

void AutomationClient::sendAndForget(const QString& member, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, member);
    message.setArguments(args);
    // Never auto-starts the server, whatever setAutoStart says, and bypasses the queue, so it can
    // go out before calls still waiting there.
    message.setAutoStartService(false);
    m_bus.send(message);
}

void AutomationClient::enqueue(QDBusMessage message, int timeoutMs, Done done)
{
    // The auto-start choice is fixed when the call is queued, so a later setAutoStart does not
    // change calls already waiting.
    message.setAutoStartService(m_autoStart);
    m_queue.push_back({std::move(message), timeoutMs, std::move(done)});
    if (!m_inFlight)
        sendNext();
}

void AutomationClient::sendNext()
{
    if (m_queue.empty())
        return;
    Pending next = std::move(m_queue.front());
    m_queue.pop_front();
    m_inFlight = true;
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(next.message, next.timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(next.done)](QDBusPendingCallWatcher* w) {
                // deleteLater acts only after this handler returns, so the watcher can still be
                // read below.
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                m_inFlight = false;
                // Without a done callback the answer and any error are dropped, but the queue
                // still moves on.
                if (done) {
                    if (w->isError())
                        done(false, {}, w->error().message());
                    else
                        done(true, unwrapAll(reply.arguments()), QString());
                }
                sendNext();
            });
}

} // namespace kelvo
