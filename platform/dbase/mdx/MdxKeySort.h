#pragma once

#include "platform/dbase/mdx/MdxKeyList.h"
#include "platform/dbase/mdx/MdxTag.h"

#include <vector>

namespace kelvo {

// Positions in keys of the keys in the tag's order: key order (reversed for
// descending tags), ties by record number, one entry per key for unique tags.
// The production index and the tables' own orders both sort with it, so a
// table orders its rows exactly as its index file does.
std::vector<quint32> sortedKeyOrder(const MdxTagDefinition& definition, const MdxKeyList& keys);

} // namespace kelvo
