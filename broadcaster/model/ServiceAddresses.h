#pragma once

#include <QString>

namespace kelvo {

// The station directory service: its web site, the station lookup and the
// announcements are at this one address, and it is the web address a
// station gives its listeners until it names its own.
inline const QString kDirectoryAddress = QStringLiteral("http://www.tunefold.example");

// The Live365 service, whose API switches a member's stream on.
inline const QString kLive365ApiAddress = QStringLiteral("http://www.live365.com");

} // namespace kelvo
