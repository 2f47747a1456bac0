// A program saving its library's index after a batch while two other
// programs edit and append through the table layer: the longest wait of any
// of their writes, how long the save held the table's lock, and the longest
// time the saving program's window thread went without turning its event
// loop (a 1 ms timer notes each turn) from the batch's end until the save was
// taken; and, for the machine's own noise, the others' longest write in the
// seconds before the batch. The library is copied into a folder of the benchmark's own (the
// generated one stays read-only); the other programs are this binary again.
#include "bench/BenchGoal.h"
#include "bench/BenchLibrary.h"
#include "bench/EventLoopTurns.h"
#include "platform/core/Error.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "studio_common/LibraryTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace kelvo;

constexpr double kWaitGoalMs = 100;
constexpr double kLockGoalMs = 100;
constexpr double kBlockGoalMs = 200;
constexpr int kWriteEveryMs = 10;
constexpr int kBatchRows = 100;
constexpr int kBeforeBatchMs = 3000;
constexpr qint64 kTimeoutMs = 20 * 60 * 1000;
const char kWriterFlag[] = "--kelvo-index-writer";

// A writable copy of the library's table and index.
QString copiedLibrary(std::uint32_t rows)
{
    const bench::BenchLibrary& library = bench::benchLibrary(rows);
    const QString folder = QStringLiteral("/tmp/kelvo-bench-index-save-%1").arg(rows);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const char* name : {"LyoDat.dbf", library::kIndexFileName}) {
        const QString to = QDir(folder).filePath(QString::fromLatin1(name));
        if (!QFile::copy(QDir(library.folder).filePath(QString::fromLatin1(name)), to) ||
            !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
            throw Error(QStringLiteral("Cannot copy the library into %1.").arg(folder));
    }
    return QDir(folder).filePath(QStringLiteral("LyoDat.dbf"));
}

// What the parent said on the writer's input: a line starts the phase in
// which it saves; the end of the input ends the writer.
enum class Input
{
    Nothing,
    SavePhase,
    Closed
};

Input readInput()
{
    struct pollfd in
    {
        STDIN_FILENO, POLLIN, 0
    };
    char byte = 0;
    if (::poll(&in, 1, 0) <= 0)
        return Input::Nothing;
    return ::read(STDIN_FILENO, &byte, 1) <= 0 ? Input::Closed : Input::SavePhase;
}

// The other program: "edit" writes the TITLE of random rows, "append" adds
// rows, one every kWriteEveryMs until its input closes; then it prints its
// writes, the longest write before the saving program's batch (the machine's
// own noise) and from it on, and how many were refused.
int writerMain(const QString& kind, const QString& table)
{
    SystemClock clock;
    auto session = bench::benchSession(clock);
    const std::shared_ptr<dbase::Table> t = session->openTable(table, dbase::OpenMode::Shared);
    const int title = t->requireField(QStringLiteral("TITLE"));
    const std::uint32_t rows = t->recordCount();
    std::mt19937 random(kind == QLatin1String("edit") ? 1 : 2);
    std::printf("ready\n");
    std::fflush(stdout);
    int writes = 0;
    int refused = 0;
    double longest[2] = {0, 0};
    int phase = 0;
    for (Input input = readInput(); input != Input::Closed; input = readInput()) {
        if (input == Input::SavePhase)
            phase = 1;
        QByteArray row;
        if (kind == QLatin1String("edit")) {
            const std::uint32_t recno = 1 + random() % rows;
            row = t->record(recno);
            t->putFieldBytes(row, title, "Edited " + QByteArray::number(writes));
            row.prepend(QByteArray::number(recno) + ' ');
        } else {
            row = t->blankRecord();
            t->putFieldBytes(row, 0, "Appended " + QByteArray::number(writes));
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            if (kind == QLatin1String("edit")) {
                const qsizetype space = row.indexOf(' ');
                t->writeRecord(row.left(space).toUInt(), row.mid(space + 1));
            } else {
                t->appendRecord(row);
            }
            ++writes;
        } catch (const dbase::TableLocked& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            ++refused;
        }
        longest[phase] = std::max(longest[phase], bench::millisecondsSince(start));
        clock.sleepFor(kWriteEveryMs);
    }
    std::printf("writes %d %.3f %.3f %d\n", writes, longest[0], longest[1], refused);
    return 0;
}

struct Writer
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    int writes = 0;
    double longestBeforeMs = 0;
    double longestMs = 0;
    int refused = 0;
};

Writer startWriter(const QString& kind, const QString& table)
{
    Writer w;
    w.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    w.process->start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                     {QString::fromLatin1(kWriterFlag), kind, table});
    if (!w.process->waitForReadyRead(600000) || !w.process->readLine().startsWith("ready"))
        throw Error(QStringLiteral("The %1 writer did not start.").arg(kind));
    return w;
}

void stopWriter(Writer& w)
{
    w.process->closeWriteChannel();
    if (!w.process->waitForFinished(600000))
        throw Error(QStringLiteral("A writer did not end."));
    const QList<QByteArray> parts = w.process->readAll().trimmed().split(' ');
    if (parts.size() == 5 && parts[0] == "writes") {
        w.writes = parts[1].toInt();
        w.longestBeforeMs = parts[2].toDouble();
        w.longestMs = parts[3].toDouble();
        w.refused = parts[4].toInt();
    }
}

struct Figures
{
    double longestWriteBeforeMs = 0;
    double longestWriteMs = 0;
    double lockMs = 0;
    double longestBlockMs = 0;
    double longestBatchWriteMs = 0;
    double saveSeconds = 0;
    int refused = 0;
    int writes = 0;
    bool saved = false;
};

// This program's batch: edits that move rows in the ARTIST order, then appends.
void writeBatch(dbase::Table& table, Figures& figures)
{
    for (int i = 0; i < kBatchRows; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (i < kBatchRows / 2) {
            const std::uint32_t recno = 1 + std::uint32_t(i) * 7919 % table.recordCount();
            QByteArray row = table.record(recno);
            table.putFieldBytes(row, 0, "Batch " + QByteArray::number(i));
            table.writeRecord(recno, row);
        } else {
            QByteArray row = table.blankRecord();
            table.putFieldBytes(row, 0, "Batch " + QByteArray::number(i));
            table.appendRecord(row);
        }
        figures.longestBatchWriteMs =
            std::max(figures.longestBatchWriteMs, bench::millisecondsSince(start));
    }
}

Figures saveWhileOthersWrite(const QString& path)
{
    Writer editor = startWriter(QStringLiteral("edit"), path);
    Writer appender = startWriter(QStringLiteral("append"), path);
    SystemClock clock;
    Figures figures;
    {
        auto session = bench::benchSession(clock);
        const std::shared_ptr<dbase::Table> table =
            session->openTable(path, dbase::OpenMode::Shared);
        const dbase::IndexSaveTimer saver(*session);
        QEventLoop loop;
        double batchEnd = -1;
        bench::EventLoopTurns turns([&] {
            if ((batchEnd >= 0 && !table->indexPending() && !table->indexSaveRunning()) ||
                turns.seconds() * 1000 > kTimeoutMs)
                loop.quit();
        });
        // The others write a while before the batch: the machine's own noise.
        QTimer::singleShot(kBeforeBatchMs, [&] {
            for (Writer* w : {&editor, &appender})
                w->process->write("s");
            writeBatch(*table, figures);
            batchEnd = turns.seconds();
            turns.measure();
        });
        loop.exec();
        figures.longestBlockMs = turns.longestBlockMs();
        figures.saveSeconds = turns.seconds() - batchEnd;
        figures.saved = !table->indexPending();
        figures.lockMs = double(table->lastIndexSave().lockHeldMs);
    }
    for (Writer* w : {&editor, &appender}) {
        stopWriter(*w);
        figures.longestWriteMs = std::max(figures.longestWriteMs, w->longestMs);
        figures.longestWriteBeforeMs = std::max(figures.longestWriteBeforeMs, w->longestBeforeMs);
        figures.refused += w->refused;
        figures.writes += w->writes;
    }
    return figures;
}

void indexSavedWhileOthersWrite(benchmark::State& state, std::uint32_t rows)
{
    Figures figures;
    for (auto _ : state) {
        try {
            state.PauseTiming();
            const QString path = copiedLibrary(rows);
            state.ResumeTiming();
            figures = saveWhileOthersWrite(path);
        } catch (const Error& e) {
            state.SkipWithError(qPrintable(e.text()));
            return;
        }
        state.SetIterationTime(figures.saveSeconds);
    }
    state.counters["rows"] = rows;
    state.counters["write_wait_ms"] = figures.longestWriteMs;
    state.counters["write_before_ms"] = figures.longestWriteBeforeMs;
    state.counters["save_lock_ms"] = figures.lockMs;
    state.counters["window_block_ms"] = figures.longestBlockMs;
    state.counters["batch_write_ms"] = figures.longestBatchWriteMs;
    state.counters["save_s"] = figures.saveSeconds;
    state.counters["other_writes"] = figures.writes;
    state.counters["refused"] = figures.refused;
    state.counters["saved"] = figures.saved ? 1 : 0;
    bench::reportGoal(state, "write_wait", figures.longestWriteMs, kWaitGoalMs);
    bench::reportGoal(state, "save_lock", figures.lockMs, kLockGoalMs);
    bench::reportGoal(state, "window_block", figures.longestBlockMs, kBlockGoalMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kWriterFlag) == 0) {
        try {
            return writerMain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    }
    for (const std::uint32_t rows : bench::libraryRowCounts())
        benchmark::RegisterBenchmark(
            ("BM_IndexSavedWhileOthersWrite/" + std::to_string(rows)).c_str(),
            indexSavedWhileOthersWrite, rows)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
