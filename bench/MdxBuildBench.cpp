// Building the production index of a million-row library: sorting the ARTIST keys,
// laying out the tree and writing the file; and a reindex of a generated library
// through the table layer, as Ledgerton runs it, side by side with sqlite3's CREATE
// INDEX over the same rows (a table of the same columns in a database file beside
// it, its default settings, the index dropped between rounds). Both are timed on
// the wall clock, each round once, alternating; the figures are the medians of the
// rounds (the first rounds shown apart) and "ratio" is ours over sqlite3's, the
// goal 1.0 or less. The library sizes
// come from KELVO_BENCH_ROWS (one million for the figure).
#include "bench/BenchLibrary.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/mdx/MdxWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kRows = 1000000;
constexpr int kArtistWidth = 30;

kelvo::MdxTagDefinition artistTag()
{
    return {QStringLiteral("ARTIST"),
            QStringLiteral("ARTIST"),
            kelvo::MdxKeyType::Character,
            kArtistWidth,
            false,
            false};
}

// Field bytes as a library holds them: some thousands of artists, each on many rows,
// in no particular order, a few with Windows-1252 letters.
std::vector<QByteArray> libraryArtists()
{
    std::mt19937 random(1);
    const char* words[] = {"The",       "Blue", "Caf\xe9",  "Night", "Bj\xf6rn", "Radio",  "Lights",
                           "Orchestra", "Band", "\xc4rzte", "Sons",  "Moon",     "Quartet"};
    std::vector<QByteArray> artists;
    for (int i = 0; i < 20000; ++i) {
        QByteArray name;
        for (int w = 0; w < 3; ++w)
            name += QByteArray(words[random() % std::size(words)]) + ' ';
        name += QByteArray::number(i);
        artists.push_back(name.left(kArtistWidth));
    }
    std::vector<QByteArray> rows;
    rows.reserve(kRows);
    for (int row = 0; row < kRows; ++row)
        rows.push_back(artists[random() % artists.size()]);
    return rows;
}

void BM_BuildMillionRowArtistIndex(benchmark::State& state)
{
    const std::vector<QByteArray> rows = libraryArtists();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("LYODAT.MDX"));
    for (auto _ : state) {
        kelvo::MdxKeyList keys(artistTag());
        keys.reserve(kRows);
        for (int row = 0; row < kRows; ++row)
            keys.appendField(rows[size_t(row)], quint32(row + 1));
        kelvo::MdxWriter writer(QStringLiteral("LYODAT"), QDate(2026, 12, 14));
        writer.addTag(artistTag(), std::move(keys));
        writer.write(path);
    }
}

constexpr int kRounds = 5;
constexpr double kGoal = 1.0;

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw kelvo::Error(
            QStringLiteral("sqlite3 %1: %2")
                .arg(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

void exec(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// The table's rows, field texts as the table layer reads them, in a new database.
void copyIntoSqlite(const kelvo::dbase::Table& table, const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    std::string create = "CREATE TABLE lyodat(";
    std::string insert = "INSERT INTO lyodat VALUES(";
    for (std::size_t f = 0; f < table.fields().size(); ++f) {
        create += (f ? ", " : "") + table.fields()[f].name.toLower().toStdString() + " TEXT";
        insert += f ? ",?" : "?";
    }
    exec(db, (create + ")").c_str());
    exec(db, "BEGIN");
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr), db, "prepare");
    table.forEachLiveRow(1, table.recordCount(), [&](std::uint32_t, const char* row) {
        for (int f = 0; f < int(table.fields().size()); ++f) {
            const QByteArray text = table.fieldText(row, f).toUtf8();
            sqlite3_bind_text(statement, f + 1, text.constData(), int(text.size()),
                              SQLITE_TRANSIENT);
        }
        check(sqlite3_step(statement), db, "insert");
        sqlite3_reset(statement);
    });
    sqlite3_finalize(statement);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work> double millisecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_ReindexAgainstSqliteCreateIndex(benchmark::State& state, std::uint32_t rows)
{
    namespace fs = std::filesystem;
    QTemporaryDir folder;
    const auto& library = kelvo::bench::benchLibrary(rows);
    const QString table = folder.filePath(QStringLiteral("LyoDat.dbf"));
    for (const char* name : {"LyoDat.dbf", "LYODAT.mdx"}) {
        const fs::path to = folder.filePath(QString::fromLatin1(name)).toStdString();
        fs::copy_file((library.folder + QLatin1Char('/') + QString::fromLatin1(name)).toStdString(),
                      to);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    }
    kelvo::SystemClock clock;
    kelvo::dbase::Table ours(table, kelvo::dbase::OpenMode::Shared, clock);
    const QString database = folder.filePath(QStringLiteral("lyodat.sqlite"));
    sqlite3* db = nullptr;
    try {
        copyIntoSqlite(ours, database);
        check(sqlite3_open(QFile::encodeName(database).constData(), &db), db, "open");
    } catch (const kelvo::Error& error) {
        state.SkipWithError(error.text().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> reindex;
        std::vector<double> createIndex;
        for (int round = 0; round < kRounds; ++round) {
            reindex.push_back(millisecondsOf([&] { ours.reindex(); }));
            createIndex.push_back(
                millisecondsOf([&] { exec(db, "CREATE INDEX artist ON lyodat(artist)"); }));
            exec(db, "DROP INDEX artist");
        }
        state.SetIterationTime(median(reindex) / 1000);
        state.counters["rows"] = double(ours.recordCount());
        state.counters["reindex_ms"] = median(reindex);
        state.counters["sqlite_ms"] = median(createIndex);
        state.counters["ratio"] = median(reindex) / median(createIndex);
        // The first round of each is what a program that reindexes once pays.
        state.counters["first_reindex_ms"] = reindex.front();
        state.counters["first_sqlite_ms"] = createIndex.front();
        state.counters["goal_max"] = kGoal;
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_BuildMillionRowArtistIndex", BM_BuildMillionRowArtistIndex)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const std::uint32_t rows : kelvo::bench::libraryRowCounts())
        benchmark::RegisterBenchmark(
            ("BM_ReindexAgainstSqliteCreateIndex/" + std::to_string(rows)).c_str(),
            BM_ReindexAgainstSqliteCreateIndex, rows)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
