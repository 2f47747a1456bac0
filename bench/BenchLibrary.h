#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/Session.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo::bench {

// The library sizes to measure: KELVO_BENCH_ROWS (comma-separated, such as
// "100000,1000000"), else a small library, so that the run CI makes as a
// smoke test stays short.
std::vector<std::uint32_t> libraryRowCounts();

// A generated library of a given size, written once into a folder under
// /tmp and kept for later runs (a million rows take a while to write). The
// files are read-only, so no benchmark changes them.
struct BenchLibrary
{
    // LyoDat.dbf with its current production index LYODAT.mdx (tag ARTIST).
    QString table;
    // The same rows without an index.
    QString plainTable;
    QString folder;
};
const BenchLibrary& benchLibrary(std::uint32_t rows);

// A session that finds no aliases: benchmarks open tables by path.
std::unique_ptr<dbase::Session> benchSession(const Clock& clock);

// The anonymous memory of this process (RssAnon in /proc/self/status), MiB.
double anonymousMiB();

} // namespace kelvo::bench
