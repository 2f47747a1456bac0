#include "bench/BenchGoal.h"
#include "bench/BenchLibrary.h"
#include "library_search/engine/SearchEngine.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The search form's keystrokes on the library, each with what the operator
// then sees: the counter and the first screen of the grid.
// - BM_FirstKeystroke: the first keystroke of each kind after the library was
//   opened, each in a fresh process on files dropped from the page cache (as
//   after a restart), held to its goal.
// - The others: keystrokes repeated in one warm process, and Reset and a new
//   showing of the form on a library no other program changed.
namespace {

// The rows the grid shows without scrolling.
constexpr int kScreenRows = 35;
// Goals of a first keystroke: up to a million rows, and above.
constexpr std::uint32_t kLargeLibrary = 1000000;
constexpr double kKeystrokeGoalMs = 50;
constexpr double kLargeKeystrokeGoalMs = 200;
constexpr double kLargeAnonymousGoalMiB = 100;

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
        // The host has had its library open a while: its order is read.
        cursor.visibleRows();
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

using Press = std::function<void(kelvo::SearchEngine&)>;

// Each kind of keystroke, the worst case of its kind on the generated library.
const std::vector<std::pair<std::string, Press>>& keystrokeKinds()
{
    using kelvo::SearchEngine;
    static const std::vector<std::pair<std::string, Press>> kinds = {
        {"LetterArtist",
         [](SearchEngine& e) {
             // Every generated artist starts with A: the letter that passes every row.
             e.setSearchField(kelvo::SearchField::Artist);
             e.letterClicked(QLatin1Char('A'));
         }},
        {"LetterTitle",
         [](SearchEngine& e) {
             e.setSearchField(kelvo::SearchField::Title);
             e.letterClicked(QLatin1Char('B'));
         }},
        {"TypeMusic", [](SearchEngine& e) { e.typeTextChanged(QStringLiteral("Music")); }},
        {"TextSearch",
         [](SearchEngine& e) {
             e.setFilterText(QStringLiteral("artist 12"));
             e.searchClicked();
         }},
    };
    return kinds;
}

void registerKeystrokes(std::uint32_t rows)
{
    using kelvo::SearchEngine;
    std::vector<std::pair<std::string, Press>> keys = keystrokeKinds();
    keys.emplace_back("BM_ResetUnchanged", [](SearchEngine& e) { e.resetClicked(); });
    // Each showing reads what other programs changed: nothing here.
    keys.emplace_back("BM_ShowUnchanged", [](SearchEngine& e) { e.activate(); });
    for (const auto& [name, press] : keys) {
        const std::string label = name.rfind("BM_", 0) == 0 ? name : "BM_Warm" + name;
        benchmark::RegisterBenchmark((label + "/" + std::to_string(rows)).c_str(), keystroke, rows,
                                     press)
            ->Unit(benchmark::kMillisecond);
    }
}

// In the fresh process: the library opened and the form shown, then one
// keystroke and its first screen timed.
kelvo::bench::ColdResult firstKeystroke(const QString& kind, std::uint32_t rows)
{
    Press press;
    for (const auto& [name, p] : keystrokeKinds())
        if (kind == QString::fromStdString(name))
            press = p;
    if (!press)
        throw kelvo::Error(QStringLiteral("No keystroke %1.").arg(kind));
    kelvo::SystemClock clock;
    auto session = kelvo::bench::benchSession(clock);
    kelvo::dbase::Cursor cursor(*session, QString(), kelvo::bench::benchLibrary(rows).table);
    cursor.setIndexName(QStringLiteral("ARTIST"));
    cursor.open();
    // The host has had its library open a while: its order is read.
    cursor.visibleRows();
    kelvo::SearchEngine engine(kelvo::searchSettings(kelvo::StudioProgram::Shelfmark), cursor,
                               [] { return QString(); });
    engine.activate();
    const auto start = std::chrono::steady_clock::now();
    press(engine);
    benchmark::DoNotOptimize(readFirstScreen(engine));
    const double ms = kelvo::bench::millisecondsSince(start);
    return {ms, kelvo::bench::anonymousMiB(), double(engine.counter())};
}

void coldKeystroke(benchmark::State& state, std::uint32_t rows, const QString& kind)
{
    kelvo::bench::ColdResult result;
    for (auto _ : state) {
        result = kelvo::bench::runColdChild(kind, rows);
        state.SetIterationTime(result.milliseconds / 1000);
    }
    state.counters["rows"] = rows;
    state.counters["counter"] = result.counter;
    state.counters["rss_anon_MiB"] = result.anonymousMiB;
    const bool large = rows > kLargeLibrary;
    kelvo::bench::reportGoal(state, "ms", result.milliseconds,
                             large ? kLargeKeystrokeGoalMs : kKeystrokeGoalMs);
    if (large)
        kelvo::bench::reportGoal(state, "rss", result.anonymousMiB, kLargeAnonymousGoalMiB);
}

} // namespace

int main(int argc, char** argv)
{
    if (const int child = kelvo::bench::coldChildMain(argc, argv, firstKeystroke); child >= 0)
        return child;
    for (const std::uint32_t rows : kelvo::bench::libraryRowCounts()) {
        try {
            kelvo::bench::benchLibrary(rows);
        } catch (const kelvo::Error& e) {
            std::printf("%s\n", qPrintable(e.text()));
            continue;
        }
        for (const auto& [kind, press] : keystrokeKinds())
            benchmark::RegisterBenchmark(
                ("BM_FirstKeystroke" + kind + "/" + std::to_string(rows)).c_str(), coldKeystroke,
                rows, QString::fromStdString(kind))
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(kelvo::bench::coldRepetitions())
                ->Unit(benchmark::kMillisecond);
        registerKeystrokes(rows);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
