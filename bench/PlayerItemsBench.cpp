// What one GStreamer player keeps per item played: the demo's short MP3, Ogg
// and WAV files, one after another, each started, played for 400 ms on the
// paced fake sink and stopped, as a studio's deck does with items of a
// shuffle. Reports the heap in use and the resident anonymous memory
// (RssAnon) after the first KELVO_BENCH_ITEMS / 4 items (the warm-up) and at
// the end, and the growth per item between them; the goal is none (below
// 100 bytes an item) for both. All threads share one malloc arena, as in
// the studios, unless KELVO_BENCH_MALLOC_DEFAULTS is 1 (glibc's own
// settings); the studios' release of freed memory every five minutes is
// left out, so that the figure shows what is kept between two releases.
// KELVO_BENCH_ITEMS is 1200 unless set.
#include "bench/BenchGoal.h"
#include "bench/BenchLibrary.h"
#include "platform/core/Clock.h"
#include "platform/core/MallocArenas.h"
#include "platform/media/GstMediaPlayer.h"
#include "tools/demodata/DemoSuite.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using namespace kelvo;

constexpr double kGoalBytesPerItem = 100;

int items()
{
    const int n = qEnvironmentVariableIntValue("KELVO_BENCH_ITEMS");
    return n >= 8 ? n : 1200;
}

bool mallocDefaults()
{
    return qEnvironmentVariableIntValue("KELVO_BENCH_MALLOC_DEFAULTS") == 1;
}

double heapInUse()
{
    return double(mallinfo2().uordblks);
}

double residentAnonymous()
{
    return bench::anonymousMiB() * 1024 * 1024;
}

void playerItems(benchmark::State& state)
{
    QTemporaryDir folder;
    const SystemClock clock;
    demo::DemoSuite suite(folder.path(), clock);
    suite.build();
    QStringList files;
    for (const QString& audio : suite.audioFolders())
        for (QDirIterator it(audio, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
    const int n = items();
    for (auto _ : state) {
        GstMediaPlayer player(QStringLiteral("fakesink sync=true"));
        double warm = 0;
        double warmResident = 0;
        for (int i = 0; i < n; ++i) {
            if (i == n / 4) {
                warm = heapInUse();
                warmResident = residentAnonymous();
            }
            player.setUrl(files.at(i % files.size()));
            player.play();
            QElapsedTimer played;
            played.start();
            // The studio's tick polls the player.
            while (played.elapsed() < 400) {
                player.playState();
                QThread::msleep(10);
            }
            player.stop();
        }
        const double end = heapInUse();
        const double endResident = residentAnonymous();
        const double perItem = (end - warm) / (n - n / 4);
        const double residentPerItem = (endResident - warmResident) / (n - n / 4);
        state.counters["items"] = n;
        state.counters["heap_kb_after_warmup"] = warm / 1024;
        state.counters["heap_kb_end"] = end / 1024;
        state.counters["bytes_per_item"] = perItem;
        bench::reportGoal(state, "bytes_per_item", perItem, kGoalBytesPerItem);
        state.counters["rss_anon_kb_after_warmup"] = warmResident / 1024;
        state.counters["rss_anon_kb_end"] = endResident / 1024;
        state.counters["rss_anon_bytes_per_item"] = residentPerItem;
        bench::reportGoal(state, "rss_anon_bytes_per_item", residentPerItem, kGoalBytesPerItem);
    }
    state.SetLabel(mallocDefaults() ? "glibc's malloc defaults"
                                    : "one malloc arena, as the studios");
}

} // namespace

BENCHMARK(playerItems)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (!mallocDefaults())
        kelvo::shareOneMallocArena();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
