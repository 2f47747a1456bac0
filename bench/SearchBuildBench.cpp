// The library search form on a library whose search column file is missing,
// as after a new library, a copy without it or a restore: the first
// keystroke, and the longest time the window's thread went without turning
// its event loop (a 1 ms timer notes each turn) while the file was built,
// the operator pressing a key every 150 ms meanwhile. The table and its
// index are linked into a folder of the benchmark's own (the generated
// library stays as it is), whose search file is removed before each run.
#include "bench/BenchGoal.h"
#include "bench/BenchLibrary.h"
#include "bench/EventLoopTurns.h"
#include "library_search/engine/SearchEngine.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/search/SearchColumns.h"
#include "platform/ui/DemoButton.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/ui/DeferredDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using namespace kelvo;

constexpr double kBlockGoalMs = 200;
constexpr int kKeystrokeEveryMs = 150;
constexpr qint64 kTimeoutMs = 30 * 60 * 1000;

// The library's table and index linked into a folder without a search file.
QString linkedLibrary(std::uint32_t rows)
{
    const bench::BenchLibrary& library = bench::benchLibrary(rows);
    const QString folder = QStringLiteral("/tmp/kelvo-bench-search-build-%1").arg(rows);
    QDir().mkpath(folder);
    for (const char* name : {"LyoDat.dbf", library::kIndexFileName}) {
        const QString from = QDir(library.folder).filePath(QString::fromLatin1(name));
        const QString to = QDir(folder).filePath(QString::fromLatin1(name));
        QFile::remove(to);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            throw Error(QStringLiteral("Cannot link %1 into %2.").arg(from, folder));
    }
    return QDir(folder).filePath(QStringLiteral("LyoDat.dbf"));
}

// The search file takes about 32 bytes a row; a disk without room is told.
void requireRoomFor(const QString& table, std::uint32_t rows)
{
    struct statvfs fs
    {
    };
    const std::uint64_t needed = std::uint64_t(rows) * 48 + (std::uint64_t(256) << 20);
    if (::statvfs(QFile::encodeName(table).constData(), &fs) == 0 &&
        std::uint64_t(fs.f_bavail) * fs.f_frsize < needed)
        throw Error(QStringLiteral("Skipped: the search file of %1 rows needs %2 MB on /tmp.")
                        .arg(rows)
                        .arg(needed >> 20));
}

struct Figures
{
    double firstKeystrokeMs = 0;
    double longestBlockMs = 0;
    double buildSeconds = 0;
    int keystrokes = 0;
    int musicRows = 0;
};

// The form shown on the library, one run from the first keystroke until the
// build was taken and a keystroke after it was answered from the file.
Figures buildWhileTyping(const QString& table)
{
    QFile::remove(dbase::SearchColumns::pathFor(table));
    SystemClock clock;
    auto session = bench::benchSession(clock);
    dbase::Cursor library(*session, QString(), table);
    library.setIndexName(QStringLiteral("ARTIST"));
    library.open();
    SearchEngine engine(searchSettings(StudioProgram::Shelfmark), library,
                        [] { return QString(); });
    QWidget host;
    DeferredDialogs dialogs;
    TSearchEngineForm form(engine, nullptr, dialogs, &host);
    form.show();
    auto* types = form.findChild<QComboBox*>(QStringLiteral("ComboType"));

    Figures figures;
    bool built = false;
    bench::EventLoopTurns turns;
    QEventLoop loop;
    QTimer keys;
    keys.setInterval(kKeystrokeEveryMs);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        // Letters and types in turn, each answered (or told to wait) at once.
        const int k = figures.keystrokes++;
        if (k % 3 == 1)
            form.findChild<DemoButton*>(QStringLiteral("VrDemoButton%1").arg(QChar('A' + k % 26)))
                ->click();
        else
            types->setEditText(k % 3 == 0 ? QStringLiteral("Music") : QStringLiteral("All"));
        if (!built && !library.searchBuildProgress() && !engine.waiting()) {
            built = true;
            turns.stop();
            figures.buildSeconds = turns.seconds();
            // The rows the type Music passes, now answered from the file.
            types->setEditText(QStringLiteral("All"));
            types->setEditText(QStringLiteral("Music"));
            figures.musicRows = engine.rows().rowCount();
            loop.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        turns.measure();
        engine.activate();
        const double start = turns.seconds();
        types->setEditText(QStringLiteral("Music"));
        figures.firstKeystrokeMs = (turns.seconds() - start) * 1000;
        keys.start();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    figures.longestBlockMs = turns.longestBlockMs();
    if (!built)
        throw Error(QStringLiteral("The search file of %1 was not built in time.").arg(table));
    return figures;
}

void searchFileBuilt(benchmark::State& state, std::uint32_t rows, const QString& table)
{
    Figures figures;
    for (auto _ : state) {
        try {
            figures = buildWhileTyping(table);
        } catch (const Error& e) {
            state.SkipWithError(qPrintable(e.text()));
            return;
        }
        state.SetIterationTime(figures.longestBlockMs / 1000);
    }
    state.counters["rows"] = rows;
    state.counters["first_keystroke_ms"] = figures.firstKeystrokeMs;
    state.counters["longest_block_ms"] = figures.longestBlockMs;
    state.counters["build_s"] = figures.buildSeconds;
    state.counters["keystrokes"] = figures.keystrokes;
    state.counters["music_rows"] = figures.musicRows;
    bench::reportGoal(state, "block", figures.longestBlockMs, kBlockGoalMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const std::uint32_t rows : bench::libraryRowCounts()) {
        QString table;
        try {
            table = linkedLibrary(rows);
            requireRoomFor(table, rows);
        } catch (const Error& e) {
            std::printf("%s\n", qPrintable(e.text()));
            continue;
        }
        benchmark::RegisterBenchmark(
            ("BM_LongestBlockWhileSearchFileIsBuilt/" + std::to_string(rows)).c_str(),
            searchFileBuilt, rows, table)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
