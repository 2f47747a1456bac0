/*
 * Builds the server addresses the relay settings pages query, and turns each server's answer into
 * a list of mount points to offer. The XML readers go through LoadRelayXml, so malformed input
 * throws kelvo::Error rather than giving a partial list. The console listing is plain text and
 * never throws.
 */
#include "broadcaster/streaming/relays/MountPointLists.h"

#include "broadcaster/streaming/relays/RelayXml.h"
#include "broadcaster/streaming/sockets/HostText.h"
#include "platform/core/Error.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo::MountPointLists {

// The port must be a whole number after trimming, from 1 to 65535, and the host must pass
// IsSafeHostText. The number is written back rather than the text, so " 080 " becomes 80.
QString ServerAddress(const QString& host, const QString& port)
{
    bool numeric = false;
    const int number = port.trimmed().toInt(&numeric);
    if (!IsSafeHostText(host) || !numeric || number < 1 || number > 65535)
        throw Error(QStringLiteral("Invalid host or port"));
    return QStringLiteral("http://%1:%2").arg(host, QString::number(number));
}

QStringList IcecastConsoleMounts(const QString& listing)
{
    static const QString kTag = QStringLiteral("[Mountpoint: ");
    QStringList mounts;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const qsizetype tag = line.indexOf(kTag);
        if (tag < 0)
            continue;
        // Minus one keeps the tag's trailing space, which trimmed() drops. For "[Mountpoint:
        // /live]" the tag starts at 0, start is 12, ']' is at 18, and mid(12, 6) is " /live",
        // giving "/live". With no ']' the rest of the line is taken.
        const qsizetype start = tag + kTag.size() - 1;
        const qsizetype end = line.indexOf(QLatin1Char(']'), start);
        mounts.append(line.mid(start, end < 0 ? -1 : end - start).trimmed());
    }
    return mounts;
}

QStringList Icecast2Mounts(const QString& xml)
{
    pugi::xml_document document;
    LoadRelayXml(document, xml);
    QStringList mounts;
    for (const pugi::xml_node source : document.document_element().children()) {
        const QString mount = QString::fromUtf8(source.attribute("mount").value());
        // The element name is compared in upper case, so "source" counts too.
        if (QString::fromUtf8(source.name()).toUpper() == QLatin1String("SOURCE") &&
            !mount.isEmpty())
            mounts.append(mount);
    }
    return mounts;
}

OsvMounts ParseOsvMounts(const QString& xml)
{
    pugi::xml_document document;
    LoadRelayXml(document, xml);
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node status = root.child("status");
    const QString code = ChildText(status, "code");
    OsvMounts result;
    // A missing status element leaves code empty, which also counts as a failure.
    if (code != QLatin1String("0") && code != QLatin1String("200")) {
        result.items.append(QStringLiteral("Err: %1, %2").arg(code, ChildText(status, "message")));
        result.failed = true;
        return result;
    }
    for (const pugi::xml_node ostrel : root.child("ostrels").children()) {
        result.items.append(QStringLiteral("%1 - %2").arg(ChildText(ostrel, "ostrelID"),
                                                          ChildText(ostrel, "alias").trimmed()));
    }
    return result;
}

QString OsvStatsAddress(const QString& host, const QString& port, const QString& user,
                        const QString& password)
{
    return ServerAddress(host, port) + QStringLiteral("/xml/stats.xml?username=%1&password=%2")
                                           .arg(URLEncode(user), URLEncode(password));
}

QStringList SteamcastMounts(const QString& xml)
{
    pugi::xml_document document;
    LoadRelayXml(document, xml);
    QStringList mounts;
    for (const pugi::xml_node source : document.document_element().child("sources").children())
        mounts.append(QString::fromUtf8(source.child("mount").child_value()));
    return mounts;
}

} // namespace kelvo::MountPointLists
