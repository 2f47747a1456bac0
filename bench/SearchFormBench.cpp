#include "library_search/engine/SearchEngine.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

// The search form's letter and text filters on a 100,000-row library, each
// with the counter and the grid's rows as the operator sees them after a click.
namespace {

constexpr std::uint32_t kLibraryRows = 100000;

struct Library
{
    Library()
    {
        kelvo::demo::writeLargeLibrary(QDir(folder.path()).filePath("LyoDat.dbf"), kLibraryRows,
                                       clock);
        session.emplace(kelvo::dbase::AliasStore(QDir(folder.path()).filePath("aliases.ini")),
                        clock);
        cursor.emplace(*session, QString(), QDir(folder.path()).filePath("LyoDat.dbf"));
        cursor->setIndexName("ARTIST");
        cursor->open();
        engine.emplace(kelvo::searchSettings(kelvo::StudioProgram::Shelfmark), *cursor,
                       [] { return QString(); });
    }

    QTemporaryDir folder;
    kelvo::SystemClock clock;
    std::optional<kelvo::dbase::Session> session;
    std::optional<kelvo::dbase::Cursor> cursor;
    std::optional<kelvo::SearchEngine> engine;
};

Library& library()
{
    static Library lib;
    return lib;
}

void BM_LetterFilterWithCount(benchmark::State& state)
{
    auto& engine = *library().engine;
    engine.setSearchField(kelvo::SearchField::Title);
    for (auto _ : state) {
        engine.letterClicked(QLatin1Char('B'));
        benchmark::DoNotOptimize(engine.counter());
    }
    state.counters["rows"] = engine.counter();
}
BENCHMARK(BM_LetterFilterWithCount)->Unit(benchmark::kMillisecond);

void BM_TextFilterWithCount(benchmark::State& state)
{
    auto& engine = *library().engine;
    engine.setFilterText("artist 12");
    for (auto _ : state) {
        engine.searchClicked();
        benchmark::DoNotOptimize(engine.counter());
    }
    state.counters["rows"] = engine.counter();
}
BENCHMARK(BM_TextFilterWithCount)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
