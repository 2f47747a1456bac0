/*
 * Builds the three file paths by joining fixed file names onto the given folder.
 */
#include "broadcaster/shell/core/SendrixFiles.h"

#include <QDir>

namespace kelvo {

SendrixFiles SendrixFiles::inFolder(const QString& folder)
{
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("sendrix.xml")),
            dir.filePath(QStringLiteral("sendrix.gui.ini")),
            dir.filePath(QStringLiteral("sendrix.log"))};
}

} // namespace kelvo
