/*
 * Serves one automation interface on the session bus through a virtual object that passes each
 * incoming message to handle. Introspect and the Properties members are answered here. Calls on
 * the server's own interface, or with no interface, go to AddRef, Release or a registered method
 * found by case-insensitive name, once the argument signature is checked. Handlers run inside
 * callHandler, which turns thrown errors into error replies and counts a caller holding no
 * reference as transient while its call runs. References are counted per caller; a watched caller
 * that vanishes keeps its references for a grace period on the clock before they are dropped.
 */
#include "platform/automation/AutomationServer.h"

#include "platform/core/Error.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace kelvo {
namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kErrorName = QStringLiteral("org.kelvo.Error");
const QString kPeerInterface = QStringLiteral("org.freedesktop.DBus.Peer");
// GetAll on any of these answers an empty map instead of an error.
const QStringList kStandardInterfaces = {kPropertiesInterface, kIntrospectableInterface,
                                         kPeerInterface};

const QString kStandardInterfacesXml = QStringLiteral(
    "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" "
    "direction=\"out\"/></method>\n"
    "  </interface>\n"
    "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
    "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
    "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"properties\" type=\"a{sv}\" direction=\"out\"/></method>\n"
    "  </interface>\n");

// A caller's text quoted back in an error: a huge argument is not echoed whole.
QString cutShort(const QString& text)
{
    // A 200-character name comes back as its first 64 characters followed by "… (200 characters)".
    constexpr qsizetype kLongest = 64;
    if (text.size() <= kLongest)
        return text;
    return text.left(kLongest) + QStringLiteral("… (%1 characters)").arg(text.size());
}

// Member, property and own-interface names match without regard to case, so a call to addref
// reaches AddRef.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Strips one D-Bus variant layer from an incoming value; any other value is returned unchanged.
QVariant unwrap(const QVariant& value)
{
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// Writes one arg element per signature character, named prefix plus index: signature "ss" with
// prefix in gives in0 and in1, both of type s.
QString argumentsXml(const QString& signature, const QString& direction, const QString& prefix)
{
    QString xml;
    for (qsizetype i = 0; i < signature.size(); ++i)
        xml += QStringLiteral("      <arg name=\"%1%2\" type=\"%3\" direction=\"%4\"/>\n")
                   .arg(prefix)
                   .arg(i)
                   .arg(signature.at(i))
                   .arg(direction);
    return xml;
}

} // namespace

// The adapter the bus calls for the registered path; it keeps no state and passes introspection
// and messages to the server.
class AutomationServer::Dispatcher final : public QDBusVirtualObject
{
public:
    explicit Dispatcher(AutomationServer& server) : m_server(server) {}
    QString introspect(const QString&) const override { return m_server.introspect(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        return m_server.handle(message, connection);
    }

private:
    AutomationServer& m_server;
};

AutomationServer::AutomationServer(QDBusConnection bus, QString service, QString path,
                                   QString interface, const Clock& clock, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service)),
      m_path(std::move(path)), m_interface(std::move(interface)),
      m_dispatcher(std::make_unique<Dispatcher>(*this)), m_watcher(new QDBusServiceWatcher(this)),
      m_clock(clock)
{
    // The clock decides; the timer only looks at it now and then.
    m_graceTimer.setInterval(1000);
    // dropExpiredReferences runs each second only while kept references wait: callerVanished
    // starts the timer, and the timer stops once none remain.
    connect(&m_graceTimer, &QTimer::timeout, this, &AutomationServer::dropExpiredReferences);
    m_watcher->setConnection(m_bus);
    // Only the going of a watched name is reported; addReference and releaseReference add names to
    // the watch and remove them.
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // A bus that ends drops its callers one by one before it drops us:
    // a caller's going counts once the bus has stood a moment after it.
    connect(
        m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& caller) {
            // The caller is captured by name, and the check runs kVanishSettleMs later, so
            // callerVanished can tell a single caller's exit from the whole bus going.
            QTimer::singleShot(kVanishSettleMs, this, [this, caller] { callerVanished(caller); });
        });
}

AutomationServer::~AutomationServer()
{
    m_bus.unregisterObject(m_path);
    m_bus.unregisterService(m_service);
}

// Methods and properties are searched in the order they were added, so if two names differ only in
// case, the first one added wins.
void AutomationServer::addMethod(AutomationMethod method)
{
    m_methods.push_back(std::move(method));
}

void AutomationServer::addProperty(AutomationProperty property)
{
    m_properties.push_back(std::move(property));
}

void AutomationServer::start()
{
    // Each step throws Error with its reason. The object is registered before the bus name is
    // owned, so the path is in place by the time the name is taken.
    if (!m_bus.isConnected())
        throw Error(QStringLiteral("No session bus: %1").arg(m_bus.lastError().message()));
    // Registered as a single node, so only this exact path reaches the dispatcher.
    if (!m_bus.registerVirtualObject(m_path, m_dispatcher.get(), QDBusConnection::SingleNode))
        throw Error(QStringLiteral("Cannot register %1 on the session bus").arg(m_path));
    if (!m_bus.registerService(m_service))
        throw Error(QStringLiteral("Cannot own the bus name %1: %2")
                        .arg(m_service, m_bus.lastError().message()));
}

const AutomationMethod* AutomationServer::findMethod(const QString& name) const
{
    for (const AutomationMethod& m : m_methods)
        if (sameName(m.name, name))
            return &m;
    return nullptr;
}

const AutomationProperty* AutomationServer::findProperty(const QString& name) const
{
    for (const AutomationProperty& p : m_properties)
        if (sameName(p.name, name))
            return &p;
    return nullptr;
}

bool AutomationServer::handle(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false tells the connection that the message was not handled here.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString iface = message.interface();
    // Introspect with any argument gets an InvalidArgs reply instead of the document.
    if (iface == kIntrospectableInterface) {
        connection.send(message.signature().isEmpty()
                            ? message.createReply(introspectionDocument())
                            : message.createErrorReply(QDBusError::InvalidArgs,
                                                       QStringLiteral("Introspect takes no "
                                                                      "arguments")));
        return true;
    }
    if (iface == kPropertiesInterface) {
        connection.send(propertiesReply(message));
        return true;
    }
    // An empty interface is taken as the own one, since D-Bus lets callers leave it out; any other
    // interface, Peer included, is not handled.
    if (!iface.isEmpty() && !sameName(iface, m_interface))
        return false;
    connection.send(memberReply(message));
    return true;
}

QDBusMessage AutomationServer::memberReply(const QDBusMessage& message)
{
    const QString member = message.member();
    // AddRef and Release are checked before the registered methods, so a method added under either
    // name is never reached; both reply with connectedClients after the change.
    if (sameName(member, QStringLiteral("AddRef"))) {
        // On an incoming call, message.service() is the sender's bus name, so references are kept
        // per connection.
        addReference(message.service());
        return message.createReply(QVariant(connectedClients()));
    }
    if (sameName(member, QStringLiteral("Release"))) {
        releaseReference(message.service());
        return message.createReply(QVariant(connectedClients()));
    }
    const AutomationMethod* method = findMethod(member);
    if (!method)
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("No member named %1").arg(member));
    // An exact match is required: a method whose inSignature is "ss" refuses a call with one
    // string, or with "si", before its handler runs.
    if (message.signature() != method->inSignature)
        return message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes arguments of type \"%2\", not "
                           "\"%3\"")
                .arg(method->name, method->inSignature, message.signature()));
    QVariantList args;
    for (const QVariant& a : message.arguments())
        args.append(unwrap(a));
    return callHandler(message, [&] { return message.createReply(method->call(args)); });
}

QDBusMessage AutomationServer::callHandler(const QDBusMessage& message,
                                           const std::function<QDBusMessage()>& handler)
{
    // A caller without a reference raises m_transient by one for the length of its call, and
    // clientsChanged is emitted on the way in and on the way out.
    const bool bare = !m_references.contains(message.service());
    if (bare)
        setTransient(+1);
    QDBusMessage reply;
    try {
        reply = handler();
    } catch (const Error& e) {
        // A thrown Error or std::exception becomes an org.kelvo.Error reply with its text, and
        // because it is caught here, setTransient(-1) below still runs.
        reply = message.createErrorReply(kErrorName, e.text());
    } catch (const std::exception& e) {
        reply = message.createErrorReply(kErrorName, QString::fromLocal8Bit(e.what()));
    }
    if (bare)
        setTransient(-1);
    return reply;
}

QDBusMessage AutomationServer::propertiesReply(const QDBusMessage& message)
{
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // Expected signature for each member: GetAll takes s, Get takes ss, Set takes ssv; any other
    // member is unknown.
    const QString wanted = member == QStringLiteral("GetAll") ? QStringLiteral("s")
                           : member == QStringLiteral("Get")  ? QStringLiteral("ss")
                           : member == QStringLiteral("Set")  ? QStringLiteral("ssv")
                                                              : QString();
    if (wanted.isEmpty())
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("No member named %1").arg(member));
    if (message.signature() != wanted)
        return message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes arguments of type \"%2\"").arg(member, wanted));
    // The signature check above guarantees at least one string argument here.
    const QString iface = args.at(0).toString();
    if (!iface.isEmpty() && !sameName(iface, m_interface)) {
        if (member == QStringLiteral("GetAll") && kStandardInterfaces.contains(iface))
            return message.createReply(QVariant::fromValue(QVariantMap()));
        return message.createErrorReply(
            QDBusError::UnknownInterface,
            QStringLiteral("No interface named %1").arg(cutShort(iface)));
    }
    if (member == QStringLiteral("GetAll"))
        return message.createReply(QVariant::fromValue(allProperties()));
    // The property name at index 1 exists, because only Get and Set get this far and both
    // signatures start with two strings.
    const AutomationProperty* property = findProperty(args.at(1).toString());
    if (!property)
        return message.createErrorReply(
            QDBusError::UnknownProperty,
            QStringLiteral("No property named %1").arg(cutShort(args.at(1).toString())));
    if (member == QStringLiteral("Get"))
        return callHandler(message, [&] {
            return message.createReply(QVariant::fromValue(QDBusVariant(property->get())));
        });
    // The new value arrives wrapped in a variant; unwrapping gives the plain value whose type
    // setProperty checks.
    return setProperty(message, *property, unwrap(args.at(2)));
}

QDBusMessage AutomationServer::setProperty(const QDBusMessage& message,
                                           const AutomationProperty& property,
                                           const QVariant& value)
{
    if (!property.set)
        return message.createErrorReply(QDBusError::PropertyReadOnly,
                                        QStringLiteral("%1 is read-only").arg(property.name));
    // The D-Bus signature of the sent value must equal the property's: setting an i property with
    // a string gives s and is refused.
    const QString type = QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
    if (type != property.signature)
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("%1 is of type \"%2\", not \"%3\"")
                                            .arg(property.name, property.signature, type));
    return callHandler(message, [&] {
        property.set(value);
        return message.createReply();
    });
}

// A property that is not available now is left out, not the whole answer.
QVariantMap AutomationServer::allProperties() const
{
    QVariantMap all;
    for (const AutomationProperty& p : m_properties) {
        if (!p.get)
            continue;
        // A getter that throws leaves its name out. GetAll calls this outside callHandler, so it
        // takes no transient count.
        try {
            all.insert(p.name, p.get());
        } catch (const std::exception&) {
        }
    }
    return all;
}

QString AutomationServer::introspect() const
{
    // Describes only the own interface: AddRef and Release first, then each method with its in and
    // out arguments, then each property with read or readwrite access.
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(m_interface);
    xml += QStringLiteral(
        "    <method name=\"AddRef\"><arg type=\"i\" direction=\"out\"/></method>\n");
    xml += QStringLiteral(
        "    <method name=\"Release\"><arg type=\"i\" direction=\"out\"/></method>\n");
    for (const AutomationMethod& m : m_methods)
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(m.name) +
               argumentsXml(m.inSignature, QStringLiteral("in"), QStringLiteral("in")) +
               argumentsXml(m.outSignature, QStringLiteral("out"), QStringLiteral("out")) +
               QStringLiteral("    </method>\n");
    for (const AutomationProperty& p : m_properties)
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(p.name, p.signature,
                        p.set ? QStringLiteral("readwrite") : QStringLiteral("read"));
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QString AutomationServer::introspectionDocument() const
{
    // The full answer to Introspect: the DOCTYPE header, the standard interfaces and the own
    // interface inside one node element.
    return QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                          "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/"
                          "introspect.dtd\">\n<node>\n") +
           kStandardInterfacesXml + introspect() + QStringLiteral("</node>\n");
}

void AutomationServer::addReference(const QString& caller)
{
    // A caller's first reference starts the watch on its name; later references only add to the
    // count.
    if (!m_references.contains(caller))
        m_watcher->addWatchedService(caller);
    // m_references counts per caller and m_held counts across all callers: two AddRef calls from
    // one caller and one from another give entries 2 and 1, with m_held at 3.
    ++m_references[caller];
    ++m_held;
    emit clientsChanged(connectedClients());
    // A caller that left before the watch was set would otherwise hold its
    // references for ever.
    if (!m_bus.interface()->isServiceRegistered(caller).value())
        callerVanished(caller);
}

void AutomationServer::releaseReference(const QString& caller)
{
    auto it = m_references.find(caller);
    if (it == m_references.end())
        return; // a release without a reference must not take another client's
    // Continuing the example, a Release from the first caller leaves entries 1 and 1 and m_held 2;
    // the watch ends only with a caller's last reference.
    --m_held;
    if (--it.value() == 0) {
        m_references.erase(it);
        m_watcher->removeWatchedService(caller);
    }
    emit clientsChanged(connectedClients());
}

// A crash is not a Release: the references stay until the grace period
// ends, and only then may the count reach zero.
void AutomationServer::callerVanished(const QString& caller)
{
    // Our own connection ended (the bus daemon went): every caller looks
    // gone, yet none crashed, and no grace period can bring one back.
    if (!m_bus.isConnected())
        return;
    // take removes the caller's entry and returns 0 if it had none, as on a second report for the
    // same name.
    const int held = m_references.take(caller);
    m_watcher->removeWatchedService(caller);
    if (held <= 0)
        return;
    // A grace period of zero or less drops the references at once.
    if (m_graceMs <= 0) {
        m_held -= held;
        emit clientsChanged(connectedClients());
        return;
    }
    // m_held is left as it is until the deadline, so the count cannot reach zero during the grace
    // period. With a grace of 5000 and a clock at 120000, the entry lasts until 125000.
    m_kept.push_back({caller, held, m_clock.nowMs() + m_graceMs});
    emit referencesKept(caller, held);
    if (!m_graceTimer.isActive())
        m_graceTimer.start();
}

void AutomationServer::dropExpiredReferences()
{
    const std::int64_t now = m_clock.nowMs();
    std::vector<Kept> expired;
    std::erase_if(m_kept, [&](const Kept& kept) {
        // An entry whose deadline equals now is already expired; only entries with untilMs greater
        // than now stay.
        if (kept.untilMs > now)
            return false;
        expired.push_back(kept);
        return true;
    });
    // The timer stops as soon as nothing is kept, before the signals below go out.
    if (m_kept.empty())
        m_graceTimer.stop();
    for (const Kept& kept : expired) {
        // Each expired entry lowers m_held and emits its own pair of signals.
        m_held -= kept.references;
        emit keptReferencesDropped(kept.caller, kept.references);
        emit clientsChanged(connectedClients());
    }
}

void AutomationServer::setTransient(int delta)
{
    // Called in pairs by callHandler, +1 before the handler and -1 after it, so m_transient
    // returns to its earlier value once each call ends.
    m_transient += delta;
    emit clientsChanged(connectedClients());
}

} // namespace kelvo
