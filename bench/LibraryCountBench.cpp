// Counting the rows under a filter, as the search form's counter and the
// rotations do, side by side with sqlite3 counting the same rows in the same
// process (a table of the same columns, no index, its default settings).
#include "bench/BenchLibrary.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

namespace {

using kelvo::dbase::Filter;

// One counting case: the filter the cursor applies, whether it compares without regard to case,
// and the SQL that sqlite3 runs for the same case.
struct CountCase
{
    const char* name;
    Filter filter;
    // True exactly where the SQL uses LIKE, which sqlite3 matches without regard to ASCII case by
    // default; the cases using = or GLOB compare case-sensitively and keep this false.
    bool caseInsensitive;
    const char* sql;
};

std::vector<CountCase> countCases()
{
    return {
        {"Type", Filter::group(Filter::compare("TYPE", "Music")), false,
         "SELECT count(*) FROM lyodat WHERE type = 'Music'"},
        {"BeginsWithText", Filter::group(Filter::beginsWith("TITLE", "b")), true,
         "SELECT count(*) FROM lyodat WHERE title LIKE 'b%'"},
        {"TypeAndText",
         Filter::both(Filter::group(Filter::compare("TYPE", "Music")),
                      Filter::group(Filter::group(Filter::beginsWith("TITLE", "B")))),
         false, "SELECT count(*) FROM lyodat WHERE type = 'Music' AND title GLOB 'B*'"},
        {"ArtistOrTitle",
         Filter::either(Filter::group(Filter::beginsWith("ARTIST", "artist 12")),
                        Filter::group(Filter::beginsWith("TITLE", "artist 12"))),
         true,
         "SELECT count(*) FROM lyodat WHERE artist LIKE 'artist 12%' OR title LIKE 'artist 12%'"},
    };
}

// sqlite3_step reports success as SQLITE_ROW or SQLITE_DONE rather than SQLITE_OK, so all three
// pass; any other code throws with sqlite3's own message for db.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw kelvo::Error(
            QStringLiteral("sqlite3 %1: %2")
                .arg(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

// The library's rows in a sqlite3 database beside it, written once.
QString sqliteLibrary(std::uint32_t rows)
{
    // The database is reused from any earlier run once it exists, so only the first run for a
    // given row count pays for writing it.
    const auto& library = kelvo::bench::benchLibrary(rows);
    const QString path = QDir(library.folder).filePath(QStringLiteral("lyodat.sqlite"));
    if (QFile::exists(path))
        return path;
    // It is built under a scratch name and renamed only after the commit, so an interrupted build
    // never leaves a partial file at path; a stale scratch file is removed first.
    const QString scratch = path + QStringLiteral(".part");
    QFile::remove(scratch);
    kelvo::SystemClock clock;
    kelvo::dbase::Table table(library.table, kelvo::dbase::OpenMode::Shared, clock);
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(scratch).constData(), &db), db, "open");
    // One TEXT column per table field, named in lower case, in field order, so the SQL's
    // lower-case names match.
    std::string create = "CREATE TABLE lyodat(";
    for (std::size_t f = 0; f < table.fields().size(); ++f)
        create += (f ? ", " : "") + table.fields()[f].name.toLower().toStdString() + " TEXT";
    check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db, "create");
    // All inserts share one transaction, committed once after the last row.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    std::string values = "INSERT INTO lyodat VALUES(?";
    for (std::size_t f = 1; f < table.fields().size(); ++f)
        values += ",?";
    check(sqlite3_prepare_v2(db, (values + ")").c_str(), -1, &insert, nullptr), db, "prepare");
    // Record numbers run from 1 to recordCount inclusive.
    for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        const QByteArray record = table.record(recno);
        for (int f = 0; f < int(table.fields().size()); ++f) {
            const QByteArray text = table.fieldText(record.constData(), f).toUtf8();
            // SQLITE_TRANSIENT makes sqlite3 copy the bytes, since text is freed when the field
            // loop moves on.
            sqlite3_bind_text(insert, f + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        check(sqlite3_step(insert), db, "insert");
        // Reset lets the same prepared insert run for the next record; the next binds replace
        // every parameter.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    QFile::rename(scratch, path);
    return path;
}

// Runs one case on the library table through a cursor ordered by ARTIST; the count reported is the
// last one taken, to compare with sqliteCount's for the same case and size.
void countOurs(benchmark::State& state, std::uint32_t rows, const CountCase& c)
{
    kelvo::SystemClock clock;
    auto session = kelvo::bench::benchSession(clock);
    kelvo::dbase::Cursor cursor(*session, QString(), kelvo::bench::benchLibrary(rows).table);
    cursor.setIndexName(QStringLiteral("ARTIST"));
    cursor.open();
    cursor.setCaseInsensitive(c.caseInsensitive);
    cursor.setFiltered(true);
    // As in a program that has the library open: its first pass has mapped the file in.
    cursor.setFilter(c.filter);
    // This first count is taken before the timed loop.
    std::uint32_t count = cursor.recordCount();
    for (auto _ : state) {
        // A new filter each time, as each click of the form sets one.
        cursor.setFilter(c.filter);
        count = cursor.recordCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = rows;
    state.counters["count"] = count;
}

void countSqlite(benchmark::State& state, std::uint32_t rows, const CountCase& c)
{
    sqlite3* db = nullptr;
    // The database is opened read-only.
    check(sqlite3_open_v2(QFile::encodeName(sqliteLibrary(rows)).constData(), &db,
                          SQLITE_OPEN_READONLY, nullptr),
          db, "open");
    // The same first query: the one that read the database into the system's cache.
    const auto query = [&] {
        sqlite3_stmt* statement = nullptr;
        // Each query prepares and finalizes its own statement, so the timed loop counts preparing
        // the SQL as well as running it.
        check(sqlite3_prepare_v2(db, c.sql, -1, &statement, nullptr), db, "prepare");
        check(sqlite3_step(statement), db, "count");
        // count(*) yields one row whose first column is the count.
        const int count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return count;
    };
    // This first call is outside the timed loop.
    int count = query();
    for (auto _ : state) {
        count = query();
        benchmark::DoNotOptimize(count);
    }
    sqlite3_close(db);
    state.counters["rows"] = rows;
    state.counters["count"] = count;
}

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<CountCase> cases = countCases();
    for (const std::uint32_t rows : kelvo::bench::libraryRowCounts()) {
        for (const CountCase& c : cases) {
            // Both benchmarks of a pair share the suffix, so "Type" at 1000 rows gives
            // BM_CountType/1000 and BM_SqliteCountType/1000.
            const std::string suffix = std::string(c.name) + "/" + std::to_string(rows);
            benchmark::RegisterBenchmark(("BM_Count" + suffix).c_str(), countOurs, rows, c)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_SqliteCount" + suffix).c_str(), countSqlite, rows, c)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
