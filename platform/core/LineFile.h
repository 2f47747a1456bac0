#pragma once

#include "platform/core/AtomicFile.h"

#include <QString>
#include <QStringList>

namespace kelvo::linefile {

// Line-based settings files of the suite: Windows-1252, CR LF written,
// CR LF or LF read. A final line ending does not start an extra empty line.
QStringList parse(const QByteArray& bytes);
QByteArray render(const QStringList& lines);

// A settings file holds a few lines of numbers, flags, names and paths; the
// longest, the suite paths file, four paths of at most 4096 bytes each.
inline constexpr FileSizeCap kSettingsFileCap{64 * 1024, "a settings file"};

// Throws kelvo::Error when the file cannot be read or is larger than the cap.
QStringList read(const QString& path, const FileSizeCap& cap = kSettingsFileCap);
// Always rewrites the whole file, atomically.
void write(const QString& path, const QStringList& lines);

} // namespace kelvo::linefile
