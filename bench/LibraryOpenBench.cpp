// Opening the library in ARTIST order, with its current production index and
// without one, and the memory the process holds after the open and after a
// filtered pass over every row.
#include "bench/BenchLibrary.h"
#include "platform/dbase/Cursor.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <string>

namespace {

using kelvo::bench::anonymousMiB;
using kelvo::bench::benchLibrary;
using kelvo::dbase::Cursor;

constexpr int kOpens = 5;

void openInArtistOrder(benchmark::State& state, std::uint32_t rows, bool indexed)
{
    const auto& library = benchLibrary(rows);
    const QString path = indexed ? library.table : library.plainTable;
    kelvo::SystemClock clock;
    double anonymous = 0;
    for (auto _ : state) {
        auto session = kelvo::bench::benchSession(clock);
        std::optional<Cursor> cursor(std::in_place, *session, QString(), path);
        cursor->setIndexName(QStringLiteral("ARTIST"));
        cursor->open();
        benchmark::DoNotOptimize(cursor->recNo());
        state.PauseTiming();
        anonymous = anonymousMiB();
        cursor.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rss_anon_MiB"] = anonymous;
}

// Every row of the library through a type filter, the list of passing rows
// in ARTIST order, and a walk over all of them.
void filteredPass(benchmark::State& state, std::uint32_t rows)
{
    using kelvo::dbase::Filter;
    kelvo::SystemClock clock;
    auto session = kelvo::bench::benchSession(clock);
    Cursor cursor(*session, QString(), benchLibrary(rows).table);
    cursor.setIndexName(QStringLiteral("ARTIST"));
    cursor.open();
    // The first pass over a newly opened table maps its file in; the search
    // form's BM_FirstKeystroke measures that one.
    cursor.setFilter(
        Filter::group(Filter::compare(QStringLiteral("TYPE"), QStringLiteral("Jingle"))));
    cursor.setFiltered(true);
    cursor.recordCount();
    std::uint32_t passed = 0;
    for (auto _ : state) {
        cursor.setFilter(
            Filter::group(Filter::compare(QStringLiteral("TYPE"), QStringLiteral("Music"))));
        cursor.setFiltered(true);
        const auto visible = cursor.visibleRows();
        passed = 0;
        for (cursor.first(); !cursor.eof(); cursor.next())
            ++passed;
        benchmark::DoNotOptimize(visible->size());
    }
    state.counters["rows"] = rows;
    state.counters["passed"] = passed;
    state.counters["rss_anon_MiB"] = anonymousMiB();
}

} // namespace

int main(int argc, char** argv)
{
    for (const std::uint32_t rows : kelvo::bench::libraryRowCounts()) {
        const std::string size = "/" + std::to_string(rows);
        // A fixed number of opens: the first of a run also pays for memory the
        // process has never touched, which the later ones reuse.
        benchmark::RegisterBenchmark(("BM_OpenWithCurrentIndex" + size).c_str(), openInArtistOrder,
                                     rows, true)
            ->Iterations(kOpens)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_OpenWithoutIndex" + size).c_str(), openInArtistOrder,
                                     rows, false)
            ->Iterations(kOpens)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FilteredPassAndWalk" + size).c_str(), filteredPass, rows)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
