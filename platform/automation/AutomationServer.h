#pragma once

#include "platform/automation/AutomationMember.h"
#include "platform/core/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QDBusServiceWatcher;

namespace kelvo {

// Serves one automation object on the session bus. Member names match
// without regard to case, because clients spell some of them differently.
// Clients take references with AddRef/Release, and a call from a caller
// holding none counts as create-call-release. A caller that vanishes from
// the bus without Release (it crashed) keeps its references for a grace
// period, so that the program started again finds the server still there.
class AutomationServer : public QObject
{
    Q_OBJECT
public:
    // How long after a caller left the bus its going is judged.
    static constexpr int kVanishSettleMs = 1000;

    AutomationServer(QDBusConnection bus, QString service, QString path, QString interface,
                     const Clock& clock, QObject* parent = nullptr);
    ~AutomationServer() override;

    void addMethod(AutomationMethod method);
    void addProperty(AutomationProperty property);
    // How long the references of a caller that vanished are kept; 0 drops
    // them at once.
    void setVanishedGraceMs(std::int64_t ms) { m_graceMs = ms; }

    // Registers the object and claims the bus name; throws kelvo::Error.
    void start();

    // References held by all clients, plus calls in progress from callers
    // that hold none.
    int connectedClients() const { return m_held + m_transient; }

signals:
    void clientsChanged(int connectedClients);
    // A caller went from the bus still holding references, which are kept
    // for the grace period; and when they are dropped at its end.
    void referencesKept(const QString& caller, int references);
    void keptReferencesDropped(const QString& caller, int references);

private:
    class Dispatcher;
    friend class Dispatcher;

    bool handle(const QDBusMessage& message, const QDBusConnection& connection);
    // The object's own interface, as the bus library asks for it.
    QString introspect() const;
    // The whole document a caller of Introspect gets.
    QString introspectionDocument() const;
    QDBusMessage memberReply(const QDBusMessage& message);
    QDBusMessage propertiesReply(const QDBusMessage& message);
    QDBusMessage setProperty(const QDBusMessage& message, const AutomationProperty& property,
                             const QVariant& value);
    QVariantMap allProperties() const;
    // Runs a handler as a call of the caller, turning its failure into an error reply.
    QDBusMessage callHandler(const QDBusMessage& message,
                             const std::function<QDBusMessage()>& handler);
    void addReference(const QString& caller);
    void releaseReference(const QString& caller);
    void callerVanished(const QString& caller);
    void dropExpiredReferences();
    void setTransient(int delta);
    const AutomationMethod* findMethod(const QString& name) const;
    const AutomationProperty* findProperty(const QString& name) const;

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    std::vector<AutomationMethod> m_methods;
    std::vector<AutomationProperty> m_properties;
    std::unique_ptr<Dispatcher> m_dispatcher;
    QDBusServiceWatcher* m_watcher;
    QHash<QString, int> m_references;
    struct Kept
    {
        QString caller;
        int references;
        std::int64_t untilMs;
    };
    const Clock& m_clock;
    std::int64_t m_graceMs = 0;
    std::vector<Kept> m_kept;
    // Looks at the kept references' deadlines while there are any.
    QTimer m_graceTimer;
    int m_held = 0;
    int m_transient = 0;
};

} // namespace kelvo
