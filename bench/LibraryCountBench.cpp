#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Counting rows of one type and of one begins-with text on an open
// 100,000-row library, as the search form and the rotations do; the open
// (reading the rows and ordering them by ARTIST) is measured apart.
namespace {

constexpr std::uint32_t kLibraryRows = 100000;

struct Library
{
    Library() { kelvo::demo::writeLargeLibrary(path(), kLibraryRows, clock); }
    QString path() const { return QDir(folder.path()).filePath("LyoDat.dbf"); }

    QTemporaryDir folder;
    kelvo::SystemClock clock;
};

Library& library()
{
    static Library lib;
    return lib;
}

kelvo::dbase::Session makeSession()
{
    return kelvo::dbase::Session(
        kelvo::dbase::AliasStore(QDir(library().folder.path()).filePath("aliases.ini")),
        library().clock);
}

void openLibrary(benchmark::State& state, const QString& indexName)
{
    library(); // written once, outside the timing
    for (auto _ : state) {
        auto session = makeSession();
        kelvo::dbase::Cursor cursor(session, QString(), library().path());
        cursor.setIndexName(indexName);
        cursor.open();
        benchmark::DoNotOptimize(cursor.recNo());
    }
}

void BM_OpenLibraryNaturalOrder(benchmark::State& state)
{
    openLibrary(state, QString());
}
BENCHMARK(BM_OpenLibraryNaturalOrder)->Unit(benchmark::kMillisecond);

void BM_OpenLibraryInArtistOrder(benchmark::State& state)
{
    openLibrary(state, "ARTIST");
}
BENCHMARK(BM_OpenLibraryInArtistOrder)->Unit(benchmark::kMillisecond);

void countWith(benchmark::State& state, const kelvo::dbase::Filter& filter, bool caseInsensitive)
{
    auto session = makeSession();
    kelvo::dbase::Cursor cursor(session, QString(), library().path());
    cursor.setIndexName("ARTIST");
    cursor.open();
    cursor.setCaseInsensitive(caseInsensitive);
    cursor.setFilter(filter);
    cursor.setFiltered(true);
    std::uint32_t count = 0;
    for (auto _ : state) {
        count = cursor.recordCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}

void BM_CountOneType(benchmark::State& state)
{
    countWith(state, kelvo::dbase::Filter::group(kelvo::dbase::Filter::compare("TYPE", "Music")),
              false);
}
BENCHMARK(BM_CountOneType)->Unit(benchmark::kMillisecond);

void BM_CountBeginsWithText(benchmark::State& state)
{
    countWith(state, kelvo::dbase::Filter::group(kelvo::dbase::Filter::beginsWith("TITLE", "b")),
              true);
}
BENCHMARK(BM_CountBeginsWithText)->Unit(benchmark::kMillisecond);

void BM_CountTypeAndText(benchmark::State& state)
{
    using kelvo::dbase::Filter;
    countWith(state,
              Filter::both(Filter::group(Filter::compare("TYPE", "Music")),
                           Filter::group(Filter::group(Filter::beginsWith("TITLE", "B")))),
              false);
}
BENCHMARK(BM_CountTypeAndText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
