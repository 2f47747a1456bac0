// Opening the library in ARTIST order, with its current production index and
// without one, each in a fresh process on files dropped from the page cache,
// as a studio starts after the machine was restarted; and the memory the
// process holds after a filtered pass over every row.
#include "bench/BenchGoal.h"
#include "bench/BenchLibrary.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

using kelvo::bench::anonymousMiB;
using kelvo::bench::benchLibrary;
using kelvo::bench::ColdResult;
using kelvo::dbase::Cursor;

// The goal with a current index, for libraries up to a million rows.
constexpr double kOpenGoalMs = 150;
constexpr std::uint32_t kGoalRows = 1000000;

const QString kWithIndex = QStringLiteral("OpenWithCurrentIndex");
const QString kWithoutIndex = QStringLiteral("OpenWithoutIndex");

// In the fresh process: the open alone is timed.
ColdResult openInArtistOrder(const QString& figure, std::uint32_t rows)
{
    const auto& library = benchLibrary(rows);
    const QString path = figure == kWithIndex ? library.table : library.plainTable;
    kelvo::SystemClock clock;
    const auto start = std::chrono::steady_clock::now();
    auto session = kelvo::bench::benchSession(clock);
    Cursor cursor(*session, QString(), path);
    cursor.setIndexName(QStringLiteral("ARTIST"));
    cursor.open();
    benchmark::DoNotOptimize(cursor.recNo());
    const double ms = kelvo::bench::millisecondsSince(start);
    return {ms, anonymousMiB(), double(cursor.recordCount())};
}

void coldOpen(benchmark::State& state, std::uint32_t rows, const QString& figure)
{
    ColdResult result;
    for (auto _ : state) {
        result = kelvo::bench::runColdChild(figure, rows);
        state.SetIterationTime(result.milliseconds / 1000);
    }
    state.counters["rows"] = rows;
    state.counters["rss_anon_MiB"] = result.anonymousMiB;
    if (figure == kWithIndex && rows <= kGoalRows)
        kelvo::bench::reportGoal(state, "ms", result.milliseconds, kOpenGoalMs);
}

// Every row of the library through a type filter, the list of passing rows
// in ARTIST order, and a walk over all of them (warm: the same process again
// and again).
void filteredPass(benchmark::State& state, std::uint32_t rows)
{
    using kelvo::dbase::Filter;
    kelvo::SystemClock clock;
    auto session = kelvo::bench::benchSession(clock);
    Cursor cursor(*session, QString(), benchLibrary(rows).table);
    cursor.setIndexName(QStringLiteral("ARTIST"));
    cursor.open();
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
    if (const int child = kelvo::bench::coldChildMain(argc, argv, openInArtistOrder); child >= 0)
        return child;
    for (const std::uint32_t rows : kelvo::bench::libraryRowCounts()) {
        try {
            benchLibrary(rows);
        } catch (const kelvo::Error& e) {
            std::printf("%s\n", qPrintable(e.text()));
            continue;
        }
        const std::string size = "/" + std::to_string(rows);
        for (const QString& figure : {kWithIndex, kWithoutIndex}) {
            if (figure == kWithoutIndex && benchLibrary(rows).plainTable.isEmpty())
                continue;
            benchmark::RegisterBenchmark(("BM_Cold" + figure.toStdString() + size).c_str(),
                                         coldOpen, rows, figure)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(kelvo::bench::coldRepetitions())
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BM_FilteredPassAndWalk" + size).c_str(), filteredPass, rows)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
