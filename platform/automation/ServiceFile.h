#pragma once

#include <QString>

namespace kelvo {

// The session bus starts a program for its bus name from an activation file
// in $XDG_DATA_HOME/dbus-1/services, as class registration did.
QString serviceFilePath(const QString& busName);
// Writes the file with an absolute Exec line; throws kelvo::Error.
void writeServiceFile(const QString& busName, const QString& executable, const QString& argument);
// Removes the file; a missing file is not an error.
void removeServiceFile(const QString& busName);

} // namespace kelvo
