#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// The session bus starts a program for its bus name from an activation file
// in $XDG_DATA_HOME/dbus-1/services, as class registration did.
QString serviceFilePath(const QString& busName);
// Writes the file with an absolute Exec line; throws kelvo::Error.
void writeServiceFile(const QString& busName, const QString& executable, const QString& argument);
// The same with the whole command line, word by word.
void writeServiceFile(const QString& busName, const QStringList& command);
// Removes the file; a missing file is not an error.
void removeServiceFile(const QString& busName);

} // namespace kelvo
