/*
 * Returns the text's Windows-1252 bytes, Base64-encoded, as a Latin-1 string.
 */
#include "broadcaster/streaming/http/Base64.h"

#include "platform/core/Cp1252.h"

namespace kelvo {

QString Base64Encode(const QString& text)
{
    return QString::fromLatin1(cp1252::encode(text).toBase64());
}

} // namespace kelvo
