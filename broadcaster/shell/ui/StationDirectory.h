#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// The station directory service the server settings point to by default.
inline const QString kDirectoryUrl = QStringLiteral("http://directory.kelvo.example/");
inline const QString kDirectoryChat = QStringLiteral("#tunefold");

// The genres the server settings offer, in the order shown.
const QStringList& stationGenres();

} // namespace kelvo
