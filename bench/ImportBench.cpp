// Shelfmark's import of MP3 files as its window runs it: the 10 ms pump, the
// real player measuring each file, the library in ARTIST order. The same
// files go into a copy of the demo library and into a copy of a generated
// library of each size measured, one after the other in one run; "ratio" is
// the large library's rate over the demo's, and the goal is 0.90 or more.
// Files per second from the first tick to the end of the batch; the CPU time
// per file is the whole process's (the player's threads too). The large
// library's first and last ticks are shown apart: the first builds what the
// duplicate check asks, the last filters the view on the imported type (a
// pass over the whole table). Once the program is idle after the batch it
// writes the library's index anew; that write is timed apart
// ("index_save_ms"), and "ratio_with_index" counts it into each batch.
//
// KELVO_BENCH_FILES sets the batch (300 for the figure); the library sizes
// come from KELVO_BENCH_ROWS as for the other library benchmarks.
#include "audio_manager/engine/BatchImport.h"
#include "bench/BenchLibrary.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/search/SearchColumns.h"
#include "platform/media/GstMediaPlayer.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "tools/demodata/DemoSuite.h"
#include "tools/demodata/TableFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace kelvo;
using Steady = std::chrono::steady_clock;

constexpr double kGoal = 0.90;
constexpr int kDefaultFiles = 300;
constexpr auto kPump = std::chrono::milliseconds(10);
constexpr auto kLimit = std::chrono::minutes(10);

int batchSize()
{
    const int files = qEnvironmentVariableIntValue("KELVO_BENCH_FILES");
    return files > 0 ? files : kDefaultFiles;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw Error(QStringLiteral("%1 failed: %2")
                        .arg(program, QString::fromLocal8Bit(process.readAllStandardError())));
}

// One tagged three-second MP3 made by sox and lame, kept under /tmp between runs.
QString toneMp3()
{
    const QString folder = QStringLiteral("/tmp/kelvo-bench-import-v1");
    const QString mp3 = folder + QStringLiteral("/tone.mp3");
    if (QFile::exists(mp3))
        return mp3;
    QDir().mkpath(folder);
    const QString wav = folder + QStringLiteral("/tone.wav");
    run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3",
                                "sine", "440", "vol", "0.5"});
    const QString part = mp3 + QStringLiteral(".part");
    run(QStringLiteral("lame"), {"--silent", "-b", "128", "--tt", "Bench Title", "--ta",
                                 "Bench Artist", "--tl", "Bench Album", "--ty", "2026", wav, part});
    QFile::rename(part, mp3);
    return mp3;
}

class Counting final : public BatchImport::Listener, public Notifier
{
public:
    bool finished = false;
    int count = -1;
    QStringList messages;

    void pathFailure(const QString& path) override { messages << path; }
    void rowsChanged() override {}
    void importFinished(int n) override
    {
        finished = true;
        count = n;
    }
    void connectionError() override { messages << QStringLiteral("connection error"); }
    void error(const QString& text) override { messages << text; }
};

struct Rate
{
    double filesPerSecond = 0;
    double cpuMsPerFile = 0;
    // The tick that took the first file (and built what the duplicate check
    // asks) and the one that ended the batch (the view filtered on the type).
    double firstTickMs = 0;
    double lastTickMs = 0;
    double seconds = 0;
    // The index written once the program is idle after the batch.
    double indexSaveMs = 0;

    double filesPerSecondWithIndex(int files) const
    {
        return files / (seconds + indexSaveMs / 1000);
    }
};

// Copies table (and its index) into folder, writable, and imports files into the copy.
Rate importInto(const QString& table, const QString& folder, int files)
{
    namespace fs = std::filesystem;
    const QString data = folder + QStringLiteral("/data");
    const QString audio = folder + QStringLiteral("/audio");
    QDir().mkpath(data);
    QDir().mkpath(audio);
    const QString copy = data + QStringLiteral("/LyoDat.dbf");
    for (const QString& name : {QStringLiteral("LyoDat.dbf"), QStringLiteral("LYODAT.mdx")}) {
        const fs::path to = (data + QLatin1Char('/') + name).toStdString();
        fs::copy_file((QFileInfo(table).absolutePath() + QLatin1Char('/') + name).toStdString(), to,
                      fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    }
    const QString tone = toneMp3();
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path =
            audio + QStringLiteral("/bench %1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(tone, path);
        paths << path;
    }

    SystemClock clock;
    auto session = bench::benchSession(clock);
    dbase::Cursor library(*session, QString(), copy);
    library.setIndexName(QString::fromLatin1(library::kIndexTag));
    library.setSearchColumns(librarySearchColumns());
    library.open();
    // A station's library has its search columns beside it, kept current by
    // every program, as it has its index: built here before the clock starts,
    // as the copied index was.
    library.setFilter(dbase::Filter::equals(QStringLiteral("TYPE"), QStringLiteral("Music")));
    library.setFiltered(true);
    library.recordCount();
    library.table()->searchColumns()->waitForBuild();
    library.setFiltered(false);
    GstMediaPlayer player(
        qEnvironmentVariable("KELVO_AUDIO_SINK", QStringLiteral("fakesink sync=true")));
    Counting counting;
    BatchImport import(library, player, clock, counting, counting);
    import.setAudioFolders({audio});
    import.setNewType(QStringLiteral("Music"));

    const double cpuStart = cpuSeconds();
    const auto start = Steady::now();
    auto next = start;
    import.start(paths);
    // As the window's timer: every 10 ms, or at once after a tick that took longer.
    double firstTickMs = -1;
    double lastTickMs = 0;
    while (!counting.finished && Steady::now() - start < kLimit) {
        const auto tickStart = Steady::now();
        import.tick();
        const double tickMs =
            std::chrono::duration<double, std::milli>(Steady::now() - tickStart).count();
        if (firstTickMs < 0)
            firstTickMs = tickMs;
        lastTickMs = tickMs;
        next += kPump;
        const auto now = Steady::now();
        if (now < next)
            std::this_thread::sleep_until(next);
        else
            next = now;
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    if (!counting.finished || !counting.messages.isEmpty() || counting.count < files)
        throw Error(QStringLiteral("The import did not take every file (%1 rows of the type): %2")
                        .arg(counting.count)
                        .arg(counting.messages.join(QStringLiteral("; "))));
    const auto saveStart = Steady::now();
    library.table()->saveIndex();
    const double indexSaveMs =
        std::chrono::duration<double, std::milli>(Steady::now() - saveStart).count();
    return {files / seconds, 1000 * cpu / files, firstTickMs, lastTickMs, seconds, indexSaveMs};
}

QString demoLibrary(const QString& folder)
{
    SystemClock clock;
    const QString table = folder + QStringLiteral("/LyoDat.dbf");
    demo::writeItemTable(table, demo::DemoSuite(folder, clock).libraryItems(), clock,
                         libraryIndexTags());
    return table;
}

void BM_ImportAgainstDemoLibrary(benchmark::State& state, std::uint32_t rows)
{
    const int files = batchSize();
    const QString large = bench::benchLibrary(rows).table;
    for (auto _ : state) {
        try {
            QTemporaryDir demo;
            QTemporaryDir intoDemo;
            QTemporaryDir intoLarge;
            const Rate small = importInto(demoLibrary(demo.path()), intoDemo.path(), files);
            const Rate big = importInto(large, intoLarge.path(), files);
            state.SetIterationTime(files / big.filesPerSecond);
            state.counters["files"] = files;
            state.counters["rows"] = rows;
            state.counters["demo_files_per_s"] = small.filesPerSecond;
            state.counters["files_per_s"] = big.filesPerSecond;
            state.counters["demo_cpu_ms_per_file"] = small.cpuMsPerFile;
            state.counters["cpu_ms_per_file"] = big.cpuMsPerFile;
            state.counters["first_tick_ms"] = big.firstTickMs;
            state.counters["last_tick_ms"] = big.lastTickMs;
            state.counters["ratio"] = big.filesPerSecond / small.filesPerSecond;
            state.counters["demo_index_save_ms"] = small.indexSaveMs;
            state.counters["index_save_ms"] = big.indexSaveMs;
            state.counters["ratio_with_index"] =
                big.filesPerSecondWithIndex(files) / small.filesPerSecondWithIndex(files);
            state.counters["goal_min"] = kGoal;
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const std::uint32_t rows : bench::libraryRowCounts())
        benchmark::RegisterBenchmark(
            ("BM_ImportAgainstDemoLibrary/" + std::to_string(rows)).c_str(),
            BM_ImportAgainstDemoLibrary, rows)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
