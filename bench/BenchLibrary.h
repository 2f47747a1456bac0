#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/Session.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvo::bench {

// The library sizes to measure: KELVO_BENCH_ROWS (comma-separated, such as
// "100000,1000000"), else a small library, so that the run CI makes as a
// smoke test stays short.
std::vector<std::uint32_t> libraryRowCounts();

// A generated library of a given size, written once into a folder under
// /tmp and kept for later runs (a million rows take a while to write). The
// files are read-only, so no benchmark changes them. Rows of 478 bytes (the
// library's layout) like a station's (demo::LibraryRows): every field filled,
// one artist per 20 rows spread over every initial, most rows by a few of
// them, 80 % of the rows of type Music.
struct BenchLibrary
{
    // LyoDat.dbf with its current production index LYODAT.mdx (tag ARTIST)
    // and its current search column file.
    QString table;
    // The same rows without an index; empty above a million rows.
    QString plainTable;
    QString folder;
    // The files a cold measurement drops from the page cache.
    QStringList files() const;
};
// Throws kelvo::Error when the disk lacks room for the library; the caller
// skips its figures with that message.
const BenchLibrary& benchLibrary(std::uint32_t rows);

// Writes back and then drops the files' pages from the page cache, so the
// next read of them comes from the disk as after a restart.
void dropFromPageCache(const QStringList& paths);

// Benchmarks that measure a first open or a first keystroke run each
// measurement in a fresh process of their own binary, on files just dropped
// from the page cache. The parent calls runColdChild(); main() hands the
// child's command line to coldChildMain() first, which runs the measurement
// named there and prints what it saw.
struct ColdResult
{
    double milliseconds = 0;
    double anonymousMiB = 0;
    double counter = 0;
};
ColdResult runColdChild(const QString& figure, std::uint32_t rows);
// Returns -1 when argv is not a child's command line; else the exit code.
int coldChildMain(int argc, char** argv,
                  const std::function<ColdResult(const QString& figure, std::uint32_t rows)>& run);

// How many fresh processes make one cold figure: one for the smoke run, more
// when KELVO_BENCH_ROWS asks for real figures.
int coldRepetitions();

// A session that finds no aliases: benchmarks open tables by path.
std::unique_ptr<dbase::Session> benchSession(const Clock& clock);

// The anonymous memory of this process (RssAnon in /proc/self/status), MiB.
double anonymousMiB();

} // namespace kelvo::bench
