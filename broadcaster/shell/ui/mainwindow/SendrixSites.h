#pragma once

#include <QString>

namespace kelvo {

// The web sites the broadcaster's windows link to.
inline const QString kMakerSite = QStringLiteral("https://www.merrowaudio.example/");

} // namespace kelvo
