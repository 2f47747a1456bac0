#pragma once

#include "platform/dbase/DbfHeader.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace kelvo::demo {

// Rows like a station's library, for benchmarks at library scale: every
// field filled, artists over every initial with a skewed spread (the rank-r
// artist holds rows in proportion to 1/r: a few artists hold many rows, most
// hold few), names and titles with Windows-1252 letters (Björk, Françoise,
// Señor). Row i depends on i alone, so a library is written a slice at a time.
class LibraryRows
{
public:
    // header: the library's layout (audioItemFieldDefs()); artists: how many.
    LibraryRows(const dbase::DbfHeader& header, std::uint32_t artists);

    // Row i (from 0) as stored: a live row, header.recordLength bytes.
    QByteArray row(std::uint32_t i) const;

private:
    QByteArray artistName(std::uint32_t rank) const;
    void put(QByteArray& record, int field, const QByteArray& value) const;

    const dbase::DbfHeader& m_header;
    // Cumulative share of rows up to each artist's rank, for the skewed pick.
    std::vector<double> m_cumulative;
};

} // namespace kelvo::demo
