#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// The station directory service's chat channel, the servers' default.
inline const QString kDirectoryChat = QStringLiteral("#tunefold");

// The genres the server settings offer, in the order shown.
const QStringList& stationGenres();

} // namespace kelvo
