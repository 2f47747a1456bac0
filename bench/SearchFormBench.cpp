#include "bench/BenchLibrary.h"
#include "library_search/engine/SearchEngine.h"
#include "platform/dbase/Cursor.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The search form's keystrokes on the library, each with what the operator
// then sees: the counter and the first screen of the grid. Reset and a new
// showing of the form on a library no other program changed.
namespace {

// The rows the grid shows without scrolling.
constexpr int kScreenRows = 35;

struct Form
{
    explicit Form(std::uint32_t rows)
        : session(kelvo::bench::benchSession(clock)),
          cursor(*session, QString(), kelvo::bench::benchLibrary(rows).table),
          engine(kelvo::searchSettings(kelvo::StudioProgram::Shelfmark), cursor,
                 [] { return QString(); })
    {
        cursor.setIndexName(QStringLiteral("ARTIST"));
        cursor.open();
        engine.activate();
        // The first pass over a newly opened table also maps its file in
        // (BM_FirstKeystroke measures that); the keystrokes after it do not.
        engine.typeTextChanged(QStringLiteral("Music"));
        engine.typeTextChanged(QString::fromLatin1(kelvo::kAllTypes));
    }

    kelvo::SystemClock clock;
    std::unique_ptr<kelvo::dbase::Session> session;
    kelvo::dbase::Cursor cursor;
    kelvo::SearchEngine engine;
};

Form& form(std::uint32_t rows)
{
    static std::map<std::uint32_t, std::unique_ptr<Form>> forms;
    auto& f = forms[rows];
    if (!f)
        f = std::make_unique<Form>(rows);
    return *f;
}

// What the grid asks for when it paints.
int readFirstScreen(kelvo::SearchEngine& engine)
{
    auto& rows = engine.rows();
    int characters = 0;
    for (int r = 0; r < std::min(kScreenRows, rows.rowCount()); ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            characters += int(rows.data(rows.index(r, c), Qt::DisplayRole).toString().size());
    return characters;
}

void keystroke(benchmark::State& state, std::uint32_t rows,
               const std::function<void(kelvo::SearchEngine&)>& press)
{
    auto& engine = form(rows).engine;
    for (auto _ : state) {
        press(engine);
        benchmark::DoNotOptimize(engine.counter());
        benchmark::DoNotOptimize(readFirstScreen(engine));
    }
    state.counters["rows"] = rows;
    state.counters["counter"] = engine.counter();
}

void registerKeystrokes(std::uint32_t rows)
{
    using kelvo::SearchEngine;
    const std::vector<std::pair<std::string, std::function<void(SearchEngine&)>>> keys = {
        {"BM_LetterArtist",
         [](SearchEngine& e) {
             // Every generated artist starts with A: the letter that passes every row.
             e.setSearchField(kelvo::SearchField::Artist);
             e.letterClicked(QLatin1Char('A'));
         }},
        {"BM_LetterTitle",
         [](SearchEngine& e) {
             e.setSearchField(kelvo::SearchField::Title);
             e.letterClicked(QLatin1Char('B'));
         }},
        {"BM_TypeMusic", [](SearchEngine& e) { e.typeTextChanged(QStringLiteral("Music")); }},
        {"BM_TextSearch",
         [](SearchEngine& e) {
             e.setFilterText(QStringLiteral("artist 12"));
             e.searchClicked();
         }},
        {"BM_ResetUnchanged", [](SearchEngine& e) { e.resetClicked(); }},
        // Each showing reads what other programs changed: nothing here.
        {"BM_ShowUnchanged", [](SearchEngine& e) { e.activate(); }},
    };
    for (const auto& [name, press] : keys)
        benchmark::RegisterBenchmark((name + "/" + std::to_string(rows)).c_str(), keystroke, rows,
                                     press)
            ->Unit(benchmark::kMillisecond);
}

// Opening the library and the first letter typed, as the form does when it
// is shown on a freshly opened table.
void firstKeystroke(benchmark::State& state, std::uint32_t rows)
{
    kelvo::SystemClock clock;
    for (auto _ : state) {
        auto session = kelvo::bench::benchSession(clock);
        kelvo::dbase::Cursor cursor(*session, QString(), kelvo::bench::benchLibrary(rows).table);
        cursor.setIndexName(QStringLiteral("ARTIST"));
        cursor.open();
        kelvo::SearchEngine engine(kelvo::searchSettings(kelvo::StudioProgram::Shelfmark), cursor,
                                   [] { return QString(); });
        engine.activate();
        engine.setSearchField(kelvo::SearchField::Title);
        engine.letterClicked(QLatin1Char('B'));
        benchmark::DoNotOptimize(readFirstScreen(engine));
    }
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char** argv)
{
    for (const std::uint32_t rows : kelvo::bench::libraryRowCounts()) {
        registerKeystrokes(rows);
        benchmark::RegisterBenchmark(("BM_FirstKeystroke/" + std::to_string(rows)).c_str(),
                                     firstKeystroke, rows)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
