// Building the production index of a million-row library: sorting the ARTIST keys,
// laying out the tree and writing the file; and the same through the table layer, as
// a reindex of the library does it (keys taken from the rows held in memory).
#include "platform/core/Clock.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/mdx/MdxWriter.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"
#include "tools/demodata/TableFixtures.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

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
BENCHMARK(BM_BuildMillionRowArtistIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReindexMillionRowLibrary(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString table = folder.filePath(QStringLiteral("LyoDat.dbf"));
    kelvo::SystemClock clock;
    kelvo::demo::writeLargeLibrary(table, kRows, clock);
    // The library's layout has a 30-byte ARTIST field; the tag starts out empty.
    kelvo::MdxWriter empty(QStringLiteral("LYODAT"), clock.wallTime().date());
    empty.addTag(artistTag(), kelvo::MdxKeyList(artistTag()));
    empty.write(folder.filePath(QStringLiteral("LYODAT.mdx")));
    kelvo::writeProductionIndexFlags(table, true, {QStringLiteral("ARTIST")});

    kelvo::dbase::Table library(table, kelvo::dbase::OpenMode::Shared, clock);
    for (auto _ : state)
        library.reindex();
    state.counters["rows"] = double(library.recordCount());
}
BENCHMARK(BM_ReindexMillionRowLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
