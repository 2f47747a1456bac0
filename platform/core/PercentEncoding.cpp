/*
 * Turns bytes into percent escapes and back. The QString forms pass through Windows-1252 bytes, so
 * encoded text is plain ASCII and decoding reads it back through the same code page.
 */
#include "platform/core/PercentEncoding.h"

#include "platform/core/Cp1252.h"

namespace kelvo {
namespace {

// Reads a two-character pair leniently: leading blanks skipped,
// any letter counts as its low four bits plus 9, only the low byte kept.
unsigned char pairValue(char first, char second)
{
    unsigned value = 0;
    bool started = false;
    for (char c : {first, second}) {
        if (!started && c == ' ')
            continue;
        started = true;
        const unsigned char u = static_cast<unsigned char>(c);
        // Any other character is read as a letter: 'a' (0x61) gives 1+9=10, while 'G' (0x47) gives
        // 7+9=16, so "%1G" yields 1*16+16=32.
        const unsigned digit = (u >= '0' && u <= '9') ? u - '0' : (u & 0x0F) + 9;
        value = value * 16 + digit;
    }
    // Two wild characters can go past a byte: 'o' gives 15+9=24, so "oo" is 24*16+24=408, kept as
    // 0x98.
    return static_cast<unsigned char>(value & 0xFF);
}

} // namespace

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
            // The high and low nibbles index the table, so a space (0x20) becomes "%20".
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

QByteArray URLDecodeBytes(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out.append(bytes[i]);
        } else if (i + 2 < bytes.size()) {
            out.append(static_cast<char>(pairValue(bytes[i + 1], bytes[i + 2])));
            i += 2;
        } else {
            out.append(bytes.mid(i));
            break;
        }
    }
    return out;
}

QString URLDecode(const QString& text)
{
    return cp1252::decode(URLDecodeBytes(cp1252::encode(text)));
}

} // namespace kelvo
