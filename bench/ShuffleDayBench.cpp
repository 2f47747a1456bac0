// A station's day of shuffle play on the headless studio engine: simulated
// players and a manual clock run KELVO_BENCH_HOURS simulated hours (24 unless
// set) of short items, no operator touching anything but START after a
// silence. Reported after the first hour and at the end: the process's
// RssAnon and the heap in use, and the working playlist's rows (live and on
// file) and bytes. Growth after the first hour is what a month on air piles
// up; the goals are 0.2 MB a day and a file of at most twice its live rows.
#include "bench/BenchGoal.h"
#include "bench/BenchLibrary.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using namespace kelvo;

constexpr int kTicksPerHour = 36000;
constexpr double kGrowthGoalMbPerDay = 0.2;

// The song changes counted, not kept: a recording link would grow by itself.
class CountingLink final : public IBroadcasterLink
{
public:
    void connectBroadcaster() override {}
    void sendSongChange(const QString&, const QString&, const QString&, const QString&) override
    {
        ++songs;
    }
    bool broadcasterOn() const override { return true; }
    void showBroadcaster() override {}
    void release() override {}

    long songs = 0;
};

int hours()
{
    const int n = qEnvironmentVariableIntValue("KELVO_BENCH_HOURS");
    return n >= 2 ? n : 24;
}

double heapInUseMb()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Items of 3 to 10 s in four types, artists shared by two titles.
std::vector<test::Row> shortItems()
{
    struct Kind
    {
        const char* type;
        int count;
    };
    std::vector<test::Row> rows;
    for (const Kind& kind : {Kind{"Music", 24}, Kind{"Jingle", 8}, Kind{"Promo", 6}}) {
        for (int n = 1; n <= kind.count; ++n) {
            test::Row row =
                test::item(QStringLiteral("%1 %2").arg(kind.type).arg(n), 3 + (n * 5) % 8);
            row.item.type = kind.type;
            row.item.artist = QStringLiteral("%1 Artist %2").arg(kind.type).arg((n + 1) / 2);
            rows.push_back(row);
        }
    }
    return rows;
}

struct Sample
{
    double rss = 0, heap = 0;
    long rows = 0, liveRows = 0;
    qint64 bytes = 0;
};

Sample sample(test::Studio& studio)
{
    Sample s;
    malloc_trim(0);
    s.rss = bench::anonymousMiB();
    s.heap = heapInUseMb();
    const QString path = QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist);
    s.bytes = QFileInfo(path).size();
    dbase::Session reader(dbase::AliasStore::inSuiteRoot(studio.root.folder()), studio.clock);
    dbase::Cursor cursor(reader, QString(), path);
    cursor.open();
    s.rows = long(cursor.table()->recordCount());
    s.liveRows = long(cursor.table()->liveRowCount());
    return s;
}

bool silent(OnAirEngine& engine)
{
    for (int n = 1; n <= OnAirEngine::kDecks; ++n) {
        const PlayState state = engine.player(n).playState();
        if (state == PlayState::Playing || state == PlayState::Transitioning)
            return false;
    }
    return true;
}

void report(benchmark::State& state, const Sample& first, const Sample& last, int n, long songs,
            int silences)
{
    const double days = (n - 1) / 24.0;
    const double growthPerDay = (last.rss - first.rss) / days;
    state.counters["hours"] = n;
    state.counters["items_played"] = double(songs);
    state.counters["starts_after_silence"] = silences;
    state.counters["rss_anon_mb_hour1"] = first.rss;
    state.counters["rss_anon_mb_end"] = last.rss;
    state.counters["rss_growth_mb_per_day"] = growthPerDay;
    state.counters["heap_mb_hour1"] = first.heap;
    state.counters["heap_mb_end"] = last.heap;
    state.counters["heap_growth_mb_per_day"] = (last.heap - first.heap) / days;
    state.counters["rows_hour1"] = double(first.rows);
    state.counters["live_rows_hour1"] = double(first.liveRows);
    state.counters["bytes_hour1"] = double(first.bytes);
    state.counters["rows_end"] = double(last.rows);
    state.counters["live_rows_end"] = double(last.liveRows);
    state.counters["bytes_end"] = double(last.bytes);
    bench::reportGoal(state, "rss_growth", growthPerDay, kGrowthGoalMbPerDay);
    bench::reportGoal(state, "rows_per_live_row",
                      double(last.rows) / double(std::max(1L, last.liveRows)), 2.0);
}

void shuffleDay(benchmark::State& state)
{
    const int n = hours();
    test::isolateProcess();
    for (auto _ : state) {
        CountingLink link;
        test::Studio studio(&link);
        studio.useRealisticPlayers();
        studio.writeLibrary(shortItems());
        studio.emptyCurrentPlaylist();
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(studio.dataFolder).filePath(QString::fromLatin1(name)));
        studio.activate();
        OnAirEngine& engine = studio.engine();
        ShuffleRotation& rotation = engine.shuffleRotation();
        rotation.FormActivate(studio.dataFolder);
        rotation.removeAll();
        for (const char* type : {"Music", "Jingle", "Music", "Promo"})
            rotation.add(QString::fromLatin1(type));
        engine.shuffleManagerClosed(true);
        studio.tick();
        engine.VrDemoButtonStartClick();
        Sample first;
        int silences = 0;
        for (int hour = 1; hour <= n; ++hour) {
            for (int t = 0; t < kTicksPerHour; ++t) {
                studio.tick();
                if (t % 10 == 0 && silent(engine)) {
                    engine.VrDemoButtonStartClick();
                    ++silences;
                }
                // The simulated players' own record of every call is the
                // bench's, not the studio's.
                if (t % 600 == 0)
                    studio.players.clearLog();
            }
            if (hour == 1)
                first = sample(studio);
        }
        report(state, first, sample(studio), n, link.songs, silences);
        if (!engine.messages().isEmpty())
            state.SkipWithError(engine.messages().join('\n').toStdString().c_str());
    }
}

} // namespace

BENCHMARK(shuffleDay)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
