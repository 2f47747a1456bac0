// Calls to an automation object as the bus delivers them: a bus of the
// target's own (a dbus-daemon), the object's server on one connection and a
// caller on another. The input is a list of calls (interface, member name,
// arguments of any type); the object has members shaped like the
// broadcaster's (methods taking "s" and "ss", properties of each type, one
// read-only). A method's handler runs exactly when its name (any case) and
// signature match, with the arguments sent; a property takes exactly the
// values of its type; everything else gets an error reply, never a crash.
#include "platform/automation/AutomationServer.h"
#include "platform/core/Clock.h"
#include "testsupport/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDebug>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using namespace kelvo;

const QString kService = QStringLiteral("org.kelvo.FuzzBus");
const QString kPath = QStringLiteral("/FuzzCom");
const QString kInterface = QStringLiteral("org.kelvo.FuzzBus.FuzzCom");
const QString kInterfaces[] = {kInterface, kInterface.toLower(),
                               QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("org.freedesktop.DBus.Introspectable"), QString()};
const QString kMembers[] = {QStringLiteral("SongChange"),
                            QStringLiteral("songchange"),
                            QStringLiteral("AddRef"),
                            QStringLiteral("release"),
                            QStringLiteral("Encoders_WriteScript"),
                            QStringLiteral("Get"),
                            QStringLiteral("Set"),
                            QStringLiteral("GetAll"),
                            QStringLiteral("Introspect"),
                            QStringLiteral("Nothing")};
const QString kProperties[] = {QStringLiteral("Active"), QStringLiteral("count"),
                               QStringLiteral("Name"), QStringLiteral("Missing")};

// Reads the input a byte at a time; zeros once it is used up.
struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next() { return size > 0 ? (--size, *data++) : 0; }
    QString text()
    {
        // A bus string holds no zero character.
        QByteArray bytes;
        for (int n = next() % 12; n > 0; --n)
            if (const std::uint8_t c = next(); c != 0)
                bytes.append(char(c));
        return QString::fromUtf8(bytes);
    }
};

// The bus refuses a message whose values nest deeper than 32 and drops the
// connection that sent it; the caller's library does not check, so the
// input keeps variants within the bus's own limit.
constexpr int kDeepestVariant = 8;

QVariant argument(Bytes& in, int depth = 0)
{
    switch (in.next() % 9) {
    case 0:
        return QVariant(bool(in.next() & 1));
    case 1:
        return QVariant(int(std::int8_t(in.next())) * 1000003);
    case 2:
        return QVariant(uint(in.next()));
    case 3:
        return QVariant(qlonglong(std::int8_t(in.next())) << 40);
    case 4:
        return QVariant(double(std::int8_t(in.next())) / 3);
    case 5:
        return QVariant::fromValue(QByteArray(1 + in.next() % 4, char(in.next())));
    case 6:
        return QVariant::fromValue(QStringList{in.text(), in.text()});
    case 7:
        if (depth >= kDeepestVariant)
            return QVariant(uint(in.next()));
        return QVariant::fromValue(QDBusVariant(argument(in, depth + 1)));
    default:
        return QVariant(in.text());
    }
}

struct FuzzObject
{
    FuzzObject() : server(bus.connect(QStringLiteral("server")), kService, kPath, kInterface, clock)
    {
        server.addMethod({QStringLiteral("SongChange"), QStringLiteral("s"), QString(),
                          [this](const QVariantList& args) { return take(args); }});
        server.addMethod({QStringLiteral("Encoders_WriteScript"), QStringLiteral("ss"), QString(),
                          [this](const QVariantList& args) { return take(args); }});
        server.addProperty({QStringLiteral("Active"), QStringLiteral("b"),
                            [this] { return active; }, [this](const QVariant& v) { active = v; }});
        server.addProperty({QStringLiteral("Count"), QStringLiteral("i"), [this] { return count; },
                            [this](const QVariant& v) { count = v; }});
        server.addProperty({QStringLiteral("Name"),
                            QStringLiteral("s"),
                            [] { return QVariant(QStringLiteral("Kelvo")); },
                            {}});
        server.start();
    }

    QVariantList take(const QVariantList& args)
    {
        taken = args;
        return {};
    }

    test::PrivateSessionBus bus;
    QDBusConnection caller = bus.connect(QStringLiteral("caller"));
    ManualClock clock;
    AutomationServer server;
    struct Values
    {
        QVariant active;
        QVariant count;
    };
    std::optional<QVariantList> taken;
    QVariant active = false;
    QVariant count = 0;
};

// Says what disagreed, so that a finding that needs the inputs before it can
// still be understood from its log.
[[noreturn]] void disagree(const char* what, const QString& member, const QDBusMessage& reply)
{
    std::fprintf(stderr, "bus_calls: %s: %s answered %s %s: %s (%s)\n", what, qPrintable(member),
                 reply.type() == QDBusMessage::ReplyMessage ? "with a reply" : "with an error",
                 qPrintable(reply.errorName()), qPrintable(reply.errorMessage()),
                 qPrintable(reply.signature()));
    std::abort();
}

QDBusMessage call(FuzzObject& object, const QString& interface, const QString& member,
                  const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, member);
    message.setArguments(args);
    // A loaded machine can hold a reply for seconds: the wait is as long as
    // libFuzzer's own limit, so that only a call never answered counts.
    QDBusPendingCall pending = object.caller.asyncCall(message, 25000);
    if (!test::waitFor([&] { return pending.isFinished(); }, 28000))
        std::abort(); // every call is answered
    const QDBusMessage reply = pending.reply();
    if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
        std::fprintf(stderr, "bus_calls: no reply to %s within 25 s\n", qPrintable(member));
        std::abort();
    }
    if (!object.caller.isConnected() || !QDBusConnection(QStringLiteral("server")).isConnected()) {
        QString shown;
        QDebug(&shown) << interface << member << message.signature() << args;
        std::fprintf(stderr, "bus_calls: the bus dropped the %s after %s\n",
                     object.caller.isConnected() ? "server" : "caller", qPrintable(shown));
        std::abort();
    }
    return reply;
}

bool isReference(const QString& member)
{
    return member.compare(QStringLiteral("AddRef"), Qt::CaseInsensitive) == 0 ||
           member.compare(QStringLiteral("Release"), Qt::CaseInsensitive) == 0;
}

QVariant plain(const QVariant& v)
{
    return v.userType() == qMetaTypeId<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
}

void checkMethod(const FuzzObject& object, const QString& member, const QVariantList& args,
                 const QDBusMessage& reply)
{
    QString signature;
    for (const QVariant& a : args)
        signature += QString::fromLatin1(QDBusMetaType::typeToSignature(a.metaType()));
    const bool song = member.compare(QStringLiteral("SongChange"), Qt::CaseInsensitive) == 0;
    const bool script =
        member.compare(QStringLiteral("Encoders_WriteScript"), Qt::CaseInsensitive) == 0;
    const bool runs =
        (song && signature == QStringLiteral("s")) || (script && signature == QStringLiteral("ss"));
    if (runs != object.taken.has_value())
        disagree(runs ? "the handler did not run" : "the handler ran", member, reply);
    if (runs != (reply.type() == QDBusMessage::ReplyMessage))
        disagree(runs ? "a call that runs got no reply" : "a refused call got a reply", member,
                 reply);
    if (runs && *object.taken != args)
        disagree("the handler took other arguments", member, reply);
}

void checkSet(const FuzzObject& object, const QString& name, const QVariant& value,
              const FuzzObject::Values& before, const QDBusMessage& reply)
{
    const QVariant v = plain(value);
    const bool active = name.compare(QStringLiteral("Active"), Qt::CaseInsensitive) == 0;
    const bool count = name.compare(QStringLiteral("Count"), Qt::CaseInsensitive) == 0;
    const bool takes = (active && v.metaType() == QMetaType::fromType<bool>()) ||
                       (count && v.metaType() == QMetaType::fromType<int>());
    if (takes != (reply.type() == QDBusMessage::ReplyMessage))
        disagree(takes ? "a value of the type got no reply" : "a value of another type was taken",
                 name, reply);
    if ((active && object.active != (takes ? v : before.active)) ||
        (count && object.count != (takes ? v : before.count)))
        disagree("the property holds another value", name, reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "kelvo_fuzz_bus_calls";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static FuzzObject object;
    Bytes in{data, size};
    for (int calls = 0; calls < 8 && in.size > 0; ++calls) {
        const std::uint8_t pick = in.next();
        const QString interface =
            pick & 0x80 ? in.text() : kInterfaces[pick % std::size(kInterfaces)];
        const std::uint8_t which = in.next();
        const QString member = which & 0x80 ? in.text() : kMembers[which % std::size(kMembers)];
        QVariantList args;
        for (int n = in.next() % 4; n > 0; --n)
            args.append(argument(in));
        // The properties' calls name the object's interface and a property.
        const bool properties = interface == kInterfaces[2] && args.size() >= 2 && (in.next() & 1);
        if (properties) {
            args[0] = kInterface;
            args[1] = kProperties[in.next() % std::size(kProperties)];
        }
        object.taken.reset();
        FuzzObject::Values before{object.active, object.count};
        const QDBusMessage reply = call(object, interface, member, args);
        if (reply.type() != QDBusMessage::ReplyMessage &&
            reply.type() != QDBusMessage::ErrorMessage)
            std::abort();
        const bool own =
            interface.isEmpty() || interface.compare(kInterface, Qt::CaseInsensitive) == 0;
        if (own && isReference(member)) {
            if (reply.type() != QDBusMessage::ReplyMessage ||
                reply.arguments().value(0).toInt() < 0)
                disagree("a reference call failed", member, reply);
        } else if (own) {
            checkMethod(object, member, args, reply);
        } else if (properties && member == QStringLiteral("Set") && args.size() == 3 &&
                   args[2].userType() == qMetaTypeId<QDBusVariant>())
            checkSet(object, args[1].toString(), args[2], before, reply);
    }
    // The caller lets go of what it took, so that the next input starts alike.
    for (int n = 0; n < 64 && object.server.connectedClients() > 0; ++n)
        call(object, kInterface, QStringLiteral("Release"), {});
    return 0;
}
