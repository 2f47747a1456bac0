#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::linefile {

// Line-based settings files of the suite: Windows-1252, CR LF written,
// CR LF or LF read. A final line ending does not start an extra empty line.
QStringList parse(const QByteArray& bytes);
QByteArray render(const QStringList& lines);

// Throws kelvo::Error when the file cannot be read.
QStringList read(const QString& path);
// Always rewrites the whole file, atomically.
void write(const QString& path, const QStringList& lines);

} // namespace kelvo::linefile
