/*
 * Loads the service addresses from the settings, normalising each one and writing it back, and
 * derives the host part of the directory address for announcements.
 */
#include "broadcaster/shell/settings/ServiceSettings.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ServiceAddresses.h"

#include <QUrl>

namespace kelvo {
namespace {

QString readAddress(IConfigDoc& section, const QString& key, const QString& fallback)
{
    QString address = section.ReadString(key, fallback).trimmed();
    // Blanks before a slash too, or the next load would trim what this one wrote.
    while (address.endsWith(QLatin1Char('/')))
        address = address.chopped(1).trimmed();
    // An address of only blanks and slashes, such as " / ", trims to nothing here and falls back
    // to the default.
    if (address.isEmpty())
        address = fallback;
    section.WriteString(key, address);
    return address;
}

} // namespace

ServiceSettings ServiceSettings::Load(IConfigDoc& section)
{
    return {readAddress(section, QStringLiteral("Directory"), kDirectoryAddress),
            readAddress(section, QStringLiteral("Live365Api"), kLive365ApiAddress)};
}

QString ServiceSettings::directoryHost() const
{
    const QUrl url(directory.contains(QStringLiteral("://"))
                       ? directory
                       : QStringLiteral("http://") + directory);
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

} // namespace kelvo
