#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Standard Base64 (RFC 4648) of the text's Windows-1252 bytes, no line breaks.
QString Base64Encode(const QString& text);

} // namespace kelvo
