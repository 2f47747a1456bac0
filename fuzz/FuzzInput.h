#pragma once

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

namespace kelvo::fuzz {

// Inputs that stand for several files (a table with its memo and index, a
// song text with its template) hold them one after the other, separated by
// this mark. The fuzzers' dictionaries name it, so mutations can add and
// remove parts.
inline constexpr char kPartMark[] = "|KELVO-PART|";

// At most maxParts parts; the last one keeps any further marks as bytes.
// Missing parts are absent from the list, an empty part is an empty file.
QList<QByteArray> splitParts(const std::uint8_t* data, std::size_t size, int maxParts);

} // namespace kelvo::fuzz
