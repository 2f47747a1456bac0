#pragma once

#include <QIODevice>

class QFile;
class QString;

namespace kelvo {

// Opens path into file when it is a regular file (a link to one counts).
// A pipe, a device or a folder is refused without waiting for a writer, as
// a plain open of a pipe would. Throws kelvo::Error naming the file.
void openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode);

} // namespace kelvo
