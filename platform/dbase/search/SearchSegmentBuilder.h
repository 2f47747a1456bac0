#pragma once

#include "platform/dbase/search/SearchColumnFile.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace kelvo::dbase {

// Gathers table rows and writes them as one segment of the search column
// file (SearchColumnFile.h). A text column becomes a dictionary with a code
// per row when its values repeat a lot (types, artists) or the segment is
// small, else its values are grouped by their first folded byte, so that a
// search for a beginning reads only the group of its first letter.
class SearchSegmentBuilder
{
public:
    SearchSegmentBuilder(std::vector<searchfile::Column> columns,
                         const std::array<unsigned char, 256>& fold);

    // Rows come in ascending record numbers; a segment of consecutive rows
    // is a range, any other a list.
    void addRow(std::uint32_t recno, const char* record);
    // A row as a segment kept it: per column its stored text (trailing
    // blanks dropped) or, for an Equality column, its hash.
    struct Values
    {
        std::uint32_t recno = 0;
        bool deleted = false;
        std::vector<QByteArray> text;
        std::vector<std::uint32_t> hashes;
        std::uint64_t sum = 0;
    };
    void addValues(const Values& values);
    // Room for rows to come, so that a large segment is not copied as it grows.
    void reserve(std::uint32_t rows);
    std::uint32_t rowCount() const { return std::uint32_t(m_recnos.size()); }
    bool isEmpty() const { return m_recnos.empty(); }

    // The segment's bytes (a multiple of 8 long); the builder is empty again.
    // Rows that replace rows of earlier segments are always a list.
    QByteArray finish(bool asList = false);

private:
    struct TextValues
    {
        QByteArray pool;
        std::vector<std::uint32_t> starts;
        std::vector<std::uint8_t> lengths;
    };
    struct Output;
    void writeDictionary(Output& head, Output& tail, std::uint32_t column, const TextValues& values,
                         const std::vector<std::uint32_t>& codes, std::uint32_t distinct) const;
    // The distinct values' codes in the order of their folded bytes.
    std::vector<std::uint32_t> foldedOrder(const TextValues& values,
                                           const std::vector<std::uint32_t>& codes,
                                           std::uint32_t distinct) const;
    // Where each value's rows begin, the rows value by value, and a checksum a block.
    void writePostings(Output& head, Output& tail, std::uint32_t column,
                       const std::vector<std::uint32_t>& codes, std::size_t rows,
                       const std::vector<std::uint32_t>& renamed, std::uint32_t distinct) const;
    // Every part of the rows held, the small ones first.
    Output writeParts(bool range) const;
    // The segment header before the parts.
    QByteArray segmentBytes(const Output& out, bool range) const;
    void writeBuckets(Output& head, Output& tail, std::uint32_t column,
                      const TextValues& values) const;
    // Dictionary codes when the values repeat enough; empty otherwise.
    std::vector<std::uint32_t> dictionaryCodes(const TextValues& values,
                                               std::uint32_t& distinct) const;

    std::vector<searchfile::Column> m_columns;
    const std::array<unsigned char, 256>& m_fold;
    std::vector<std::uint32_t> m_recnos;
    std::vector<std::uint32_t> m_deleted;
    std::vector<std::uint64_t> m_sums;
    std::vector<TextValues> m_text;
    std::vector<std::vector<std::uint32_t>> m_hashes;
};

} // namespace kelvo::dbase
