/*
 * Computes the order of a tag's keys by sorting small items (16 key bytes, record number and
 * position) instead of the keys themselves. Numeric and date keys are first rewritten into a side
 * buffer whose bytes order by value; character keys are sorted from the list's own buffer. The
 * sorter compares two big-endian words, breaks ties by record number and, for longer keys,
 * re-sorts each run of equal words on the next 16 bytes. The sorted items then become positions,
 * with later duplicates dropped for unique tags.
 */
#include "platform/dbase/mdx/MdxKeySort.h"

#include "platform/dbase/mdx/MdxKeyCodec.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kelvo {
namespace {

// Sixteen key bytes as two integers and the record number: sorting these never touches
// the key buffer. Items that tie on their sixteen bytes load the next sixteen and are
// sorted again among themselves, so equal keys cost one pass per sixteen bytes.
struct SortItem
{
    quint64 high;
    quint64 low;
    quint32 recordNumber;
    quint32 index;
};

class KeySorter
{
public:
    KeySorter(const unsigned char* keys, int length, bool descending)
        : m_keys(keys), m_length(length), m_descending(descending)
    {
    }

    void load(SortItem& item, int from) const
    {
        const unsigned char* key = m_keys + qsizetype(item.index) * m_length;
        item.high = word(key, from);
        item.low = word(key, from + 8);
    }

    using Items = std::vector<SortItem, LargeArrayAllocator<SortItem>>;

    // Sorts items whose keys agree before from and hold the bytes from there on.
    void sort(Items::iterator begin, Items::iterator end, int from) const
    {
        std::sort(begin, end, [this](const SortItem& a, const SortItem& b) {
            if (a.high != b.high)
                return m_descending ? a.high > b.high : a.high < b.high;
            if (a.low != b.low)
                return m_descending ? a.low > b.low : a.low < b.low;
            return a.recordNumber < b.recordNumber;
        });
        const int next = from + 16;
        // Keys of 16 bytes or fewer are fully compared by now. Each recursion advances 16 bytes,
        // so a 100-byte key re-sorts at most six levels deep (from 16 through 96).
        if (next >= m_length)
            return;
        for (auto run = begin; run != end;) {
            auto runEnd = run + 1;
            while (runEnd != end && runEnd->high == run->high && runEnd->low == run->low)
                ++runEnd;
            if (runEnd - run > 1) {
                for (auto item = run; item != runEnd; ++item)
                    load(*item, next);
                sort(run, runEnd, next);
            }
            run = runEnd;
        }
    }

    bool sameKey(const SortItem& a, const SortItem& b) const
    {
        return std::memcmp(m_keys + qsizetype(a.index) * m_length,
                           m_keys + qsizetype(b.index) * m_length, size_t(m_length)) == 0;
    }

private:
    quint64 word(const unsigned char* key, int from) const
    {
        // Big-endian reads make integer order match byte order. Past the key's end the word is
        // padded with zeros, so a 12-byte key's second word holds bytes 8 to 11 and then four zero
        // bytes.
        if (from + 8 <= m_length)
            return qFromBigEndian<quint64>(key + from);
        quint64 value = 0;
        for (int b = from; b < from + 8; ++b)
            value = value << 8 | (b < m_length ? key[b] : 0);
        return value;
    }

    const unsigned char* m_keys;
    int m_length;
    bool m_descending;
};

} // namespace

std::vector<quint32> sortedKeyOrder(const MdxTagDefinition& definition, const MdxKeyList& keys)
{
    const qsizetype count = keys.size();
    const int length = keys.keyLength();
    QByteArray transformed;
    const unsigned char* sortBytes = reinterpret_cast<const unsigned char*>(keys.keyData(0));
    // Only non-character stored bytes need rewriting. With no keys, keyData(0) is never read
    // through.
    if (keys.keyType() != MdxKeyType::Character && count > 0) {
        transformed.resize(count * length);
        auto* out = reinterpret_cast<unsigned char*>(transformed.data());
        for (qsizetype i = 0; i < count; ++i)
            mdxkey::sortable(keys.keyType(), keys.keyData(i), length, out + i * length);
        sortBytes = out;
    }

    const KeySorter sorter(sortBytes, length, definition.descending);
    std::vector<SortItem, LargeArrayAllocator<SortItem>> items(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        items[size_t(i)] = {0, 0, keys.recordNumber(i), quint32(i)};
        sorter.load(items[size_t(i)], 0);
    }
    sorter.sort(items.begin(), items.end(), 0);

    std::vector<quint32> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // Sorting put equal keys side by side with the lowest record number first, so a unique tag
        // keeps that one. sameKey compares the full sortable bytes, not just the loaded words.
        if (definition.unique && i > 0 && sorter.sameKey(items[i - 1], items[i]))
            continue;
        order.push_back(items[i].index);
    }
    return order;
}

} // namespace kelvo
