#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantList>
#include <deque>
#include <functional>

namespace kelvo {

// Calls members of an automation object on the session bus without ever
// waiting for the answer: calls go out one at a time in the order they were
// made, each with its own time-out, and their results arrive on the main
// loop. A hung server therefore never blocks the caller.
class AutomationClient : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QVariantList& values, const QString& error)>;

    AutomationClient(QDBusConnection bus, QString service, QString path, QString interface,
                     QObject* parent = nullptr);

    void call(const QString& member, const QVariantList& args, int timeoutMs, Done done = {});
    void getProperty(const QString& name, int timeoutMs, Done done);
    void setProperty(const QString& name, const QVariant& value, int timeoutMs, Done done = {});
    // Sends without waiting for or reporting an answer (used while closing).
    void sendAndForget(const QString& member, const QVariantList& args = {});

    bool idle() const { return !m_inFlight && m_queue.empty(); }
    // Whether calls made from now on may have the bus start the server
    // (the default). A client holding a reference turns it off: its calls
    // belong to the server it holds, and one started by a bare call would
    // end right after it.
    void setAutoStart(bool on) { m_autoStart = on; }

private:
    struct Pending
    {
        QDBusMessage message;
        int timeoutMs;
        Done done;
    };

    void enqueue(QDBusMessage message, int timeoutMs, Done done);
    void sendNext();

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    std::deque<Pending> m_queue;
    bool m_inFlight = false;
    bool m_autoStart = true;
};

} // namespace kelvo
