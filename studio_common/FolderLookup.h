#pragma once

#include <QString>

namespace kelvo {

// Data folders come from Windows, where "LYODAT.MDX" and "LyoDat.mdx" are
// one file. The exact name wins; otherwise the first entry of the folder
// whose name matches without regard to case. Empty when there is none.
QString findInFolder(const QString& folder, const QString& name);

} // namespace kelvo
