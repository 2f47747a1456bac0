/*
 * Builds, on first call, a 256-entry table that maps each Windows-1252 byte to the byte of its
 * upper-case form. It decodes the byte to Unicode, upper-cases it and encodes the result back.
 */
#include "platform/dbase/TextFold.h"

#include "platform/core/Cp1252.h"

namespace kelvo::dbase {
namespace {

std::array<unsigned char, 256> buildFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        unsigned char folded = static_cast<unsigned char>(b);
        const QChar upper = cp1252::toUnicode(static_cast<unsigned char>(b)).toUpper();
        unsigned char candidate = 0;
        // A byte whose upper-case form has no Windows-1252 byte keeps its own value.
        if (cp1252::fromUnicode(upper, candidate))
            folded = candidate;
        table[std::size_t(b)] = folded;
    }
    return table;
}

} // namespace

const std::array<unsigned char, 256>& cp1252FoldTable()
{
    static const std::array<unsigned char, 256> table = buildFoldTable();
    return table;
}

} // namespace kelvo::dbase
