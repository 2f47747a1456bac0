/*
 * Maps between bytes and characters of the Windows-1252 code page from one 32-entry table for 0x80
 * to 0x9F, and upper-cases characters within that page. Every other byte below 0x100 stands for
 * the character of the same number. Decoding and encoding both use the table, so a change to it
 * changes both directions at once.
 */
#include "fuzz/oracle/Windows1252.h"

namespace kelvo::fuzz::oracle {
namespace {

// 0x80-0x9F; zero where the chart has no character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A zero entry falls back to the byte itself, so byte 0x81 decodes to U+0081. Bytes below
        // 0x80 or from 0xA0 up never look at the table.
        const char16_t high = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : 0;
        text.append(QChar(high != 0 ? high : char16_t(b)));
    }
    return text;
}

std::optional<QByteArray> encodeWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        std::optional<char> byte;
        // Code points 0x80 to 0x9F are left out here, so they can only be encoded through the
        // table below.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            byte = char(u);
        // The loop only runs for u of 0x100 or more, so the zero entries can never match. A
        // character with no entry keeps byte empty, and the whole text yields nullopt.
        for (int i = 0; i < 32 && u >= 0x100; ++i)
            if (kHigh[i] == u)
                byte = char(0x80 + i);
        if (!byte)
            return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

QChar upperInWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return QChar(char16_t(u - 0x20));
    // à..þ but ÷: their capitals stand 0x20 below them.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return QChar(char16_t(u - 0x20));
    switch (u) {
    case 0x0161: // š
        return QChar(char16_t(0x0160));
    case 0x0153: // œ
        return QChar(char16_t(0x0152));
    case 0x017E: // ž
        return QChar(char16_t(0x017D));
    // The capital of 0xFF lies outside Latin-1, at table index 0x1F (byte 0x9F), so the
    // subtraction above cannot reach it.
    case 0x00FF: // ÿ
        return QChar(char16_t(0x0178));
    default:
        return c;
    }
}

// Applies the single-character mapping to each character and keeps the length.
QString upperInWindows1252(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = upperInWindows1252(c);
    return upper;
}

} // namespace kelvo::fuzz::oracle
