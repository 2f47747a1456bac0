#pragma once

#include <array>

namespace kelvo::dbase {

// The one case-folding table of the suite: each Windows-1252 byte to the byte
// of its upper-case letter (bytes without one map to themselves). Filters with
// the case-insensitive option compare folded bytes.
const std::array<unsigned char, 256>& cp1252FoldTable();

} // namespace kelvo::dbase
