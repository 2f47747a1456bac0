#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// What the relay settings pages need to offer a server's mount points:
// the addresses they ask and the readers of the answers.
namespace MountPointLists {

// "http://host:port" for a host and port that may go into an address;
// throws kelvo::Error "Invalid host or port" otherwise, so no user name,
// path or query can be smuggled in through the host.
QString ServerAddress(const QString& host, const QString& port);

// The mounts of an Icecast 1 console listing: every "[Mountpoint: x]".
QStringList IcecastConsoleMounts(const QString& listing);

// The non-empty "mount" attributes of the SOURCE children of an Icecast 2
// admin/stats.xml; throws kelvo::Error when it is no XML.
QStringList Icecast2Mounts(const QString& xml);

// An Ostrel Manager answer: "id - alias" per ostrel, or the service's
// error as the only item ("Err: code, message") with failed set.
struct OsvMounts
{
    QStringList items;
    bool failed = false;
};
OsvMounts ParseOsvMounts(const QString& xml);
// The statistics address with the login in its query: it must never be
// shown or logged.
QString OsvStatsAddress(const QString& host, const QString& port, const QString& user,
                        const QString& password);

// The "mount" texts of every child of "sources", empty ones too; throws
// kelvo::Error when it is no XML.
QStringList SteamcastMounts(const QString& xml);

} // namespace MountPointLists
} // namespace kelvo
