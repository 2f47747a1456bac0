// Building the production index of a million-row library: sorting the ARTIST keys,
// laying out the tree and writing the file; and a reindex of a generated library
// through the table layer, as Ledgerton runs it (a tool that keeps no search
// columns; the library's search file beside the table, current), side by side
// with sqlite3's CREATE INDEX over the same rows (a table of the same columns in a
// database file beside it, its settings named in the output, the index dropped
// between rounds). Each side is timed on the wall clock in interleaved pairs
// (KELVO_BENCH_PAIRS, at least seven, the order alternating); the figures are the
// medians, "ratio" is ours over sqlite3's within each pair (median, lowest,
// highest), the goal 1.0 or less. The library sizes come from KELVO_BENCH_ROWS
// (one million for the figure).
#include "bench/BenchLibrary.h"
#include "bench/BenchPairs.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/mdx/MdxWriter.h"
#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/LibraryTable.h"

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

template <class Work> double millisecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The settings sqlite3 runs CREATE INDEX with, as it reports them.
std::string sqliteSettings(sqlite3* db)
{
    std::string settings = std::string("sqlite3 ") + sqlite3_libversion();
    for (const char* pragma :
         {"page_size", "cache_size", "journal_mode", "synchronous", "temp_store", "threads"}) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("PRAGMA ") + pragma;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            settings += std::string(" ") + pragma + "=" +
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    return settings;
}

void BM_ReindexAgainstSqliteCreateIndex(benchmark::State& state, std::uint32_t rows)
{
    namespace fs = std::filesystem;
    QTemporaryDir folder;
    const auto& library = kelvo::bench::benchLibrary(rows);
    const QString table = folder.filePath(QStringLiteral("LyoDat.dbf"));
    for (const char* name : {"LyoDat.dbf", "LYODAT.mdx", "LyoDat.dbf.kelvo-search"}) {
        const fs::path to = folder.filePath(QString::fromLatin1(name)).toStdString();
        fs::copy_file((library.folder + QLatin1Char('/') + QString::fromLatin1(name)).toStdString(),
                      to);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    }
    kelvo::SystemClock clock;
    {
        // The search file of the copy, current as the library's programs leave it.
        kelvo::dbase::Table searched(table, kelvo::dbase::OpenMode::Shared, clock);
        searched.keepSearchColumns(kelvo::librarySearchColumns());
        if (!searched.searchColumns()->buildNow()) {
            state.SkipWithError("the search file of the copy was not built");
            return;
        }
    }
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
    const auto reindex = [&] { return millisecondsOf([&] { ours.reindex(); }) / 1000; };
    const auto createIndex = [&] {
        const double seconds =
            millisecondsOf([&] { exec(db, "CREATE INDEX artist ON lyodat(artist)"); }) / 1000;
        exec(db, "DROP INDEX artist");
        return seconds;
    };
    for (auto _ : state) {
        const std::optional<kelvo::bench::PairedFigures> figures =
            kelvo::bench::runPairs(kelvo::bench::benchPairs(), reindex, createIndex);
        if (!figures) {
            state.SkipWithError("a round failed");
            break;
        }
        kelvo::bench::reportPairs(state, *figures, "sqlite", kGoal);
        state.counters["rows"] = double(ours.recordCount());
    }
    state.SetLabel("ours: Table::reindex, tag ARTIST C(30), index written beside and renamed, "
                   "search file kept; " +
                   sqliteSettings(db) + ", CREATE INDEX artist ON lyodat(artist), wall clock");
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
