#include "platform/core/PercentEncoding.h"

#include "platform/core/Cp1252.h"

namespace kelvo {

QByteArray URLEncodeBytes(const QByteArray& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out.append(ch);
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

QString URLEncode(const QString& text)
{
    return QString::fromLatin1(URLEncodeBytes(cp1252::encode(text)));
}

} // namespace kelvo
