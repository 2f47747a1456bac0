#include "studio_common/RotationMemory.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Random.h"
#include "testsupport/TestEnvironment.h"

#include <QFileInfo>
#include <QSet>
#include <array>
#include <gtest/gtest.h>
#include <map>

namespace kelvo {
namespace {

QString rotationFile()
{
    return test::suiteRoot() + "/rotation.dat";
}

TEST(RotationMemory, EveryRecordOnceBeforeAResetThatForgetsTheOldestArtist)
{
    RotationMemory memory;
    Random random(3);
    const auto artistOf = [](int n) { return QString("Artist %1").arg(n); };
    QSet<int> picked;
    for (int i = 0; i < 10; ++i)
        picked.insert(memory.pick(2, 10, artistOf, random));
    EXPECT_EQ(picked.size(), 10);
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(memory.flag(2, r), 1);
    EXPECT_EQ(memory.flag(1, 1), 0);
    // All ten taken and all ten remembered: the next pick resets the list and
    // forgets the oldest artist, so it can only be that artist's record.
    const QString oldest = memory.recentArtists()[RotationMemory::kRecentArtists - 10];
    const int next = memory.pick(2, 10, artistOf, random);
    EXPECT_EQ(artistOf(next), oldest);
}

TEST(RotationMemory, EmptyArtistsAreNeverRecentAndOddListsStayInMemory)
{
    RotationMemory memory;
    Random random(5);
    int total = 0;
    for (int i = 0; i < 12; ++i)
        total += memory.pick(
                     150, 6, [](int) { return QString(); }, random) > 0;
    EXPECT_EQ(total, 12);
    // A pool beyond the file's extent draws only from its first 5000 records.
    for (int i = 0; i < 20; ++i)
        EXPECT_LE(memory.pick(
                      100, 9000, [](int n) { return QString::number(n); }, random),
                  RotationMemory::kRecords);
    memory.save(rotationFile());
    const QByteArray bytes = readWholeFile(rotationFile());
    ASSERT_EQ(bytes.size(), RotationMemory::kBytes);
    EXPECT_EQ(bytes.count('\1'), 20);

    RotationMemory again;
    again.load(rotationFile());
    int set = 0;
    for (int r = 1; r <= RotationMemory::kRecords; ++r)
        set += again.flag(100, r);
    EXPECT_EQ(set, 20);
}

TEST(RotationMemory, TheDrawIsUniformOverThePool)
{
    RotationMemory memory;
    Random random(17);
    constexpr int kPool = 10;
    constexpr int kDraws = 20000;
    std::array<int, kPool + 1> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const int n = memory.pick(
            1, kPool, [](int) { return QString(); }, random);
        ++counts.at(std::size_t(n));
        memory.setFlag(1, n, 0);
    }
    // Each record near 2000; a record counted twice as likely would be near 3600.
    for (int n = 1; n <= kPool; ++n) {
        EXPECT_GT(counts.at(std::size_t(n)), 1800) << n;
        EXPECT_LT(counts.at(std::size_t(n)), 2200) << n;
    }
}

// A library for the rotation: each type's records in ARTIST order, given by
// their artists.
using Pools = std::map<QString, QStringList>;

QStringList artistsNamed(const QString& prefix, int count, int titlesEach = 1)
{
    QStringList artists;
    for (int n = 0; n < count * titlesEach; ++n)
        artists << QStringLiteral("%1 %2").arg(prefix).arg(n / titlesEach + 1);
    return artists;
}

struct SeparationCase
{
    const char* name;
    QStringList rotation;
    Pools pools;
};

// Runs picks over the rotation as shuffle play and autofill do (one list per
// step) and counts, per type, the picks of an artist among the last thirty
// picked while a record of the step not yet played had an artist outside them.
std::map<QString, int> separationFaults(const SeparationCase& c, int picks)
{
    RotationMemory memory;
    Random random(7);
    std::map<QString, int> faults;
    QStringList last;
    for (int p = 0; p < picks; ++p) {
        const int step = p % int(c.rotation.size()) + 1;
        const QString& type = c.rotation.at(step - 1);
        const QStringList& artists = c.pools.at(type);
        const QSet<QString> recent(last.begin(), last.end());
        bool otherFree = false;
        for (int r = 1; r <= int(artists.size()); ++r)
            otherFree =
                otherFree || (memory.flag(step, r) == 0 && !recent.contains(artists.at(r - 1)));
        const int n = memory.pick(
            step, int(artists.size()), [&](int r) { return artists.at(r - 1); }, random);
        EXPECT_GE(n, 1) << c.name;
        EXPECT_LE(n, artists.size()) << c.name;
        const QString& artist = artists.at(n - 1);
        if (otherFree && recent.contains(artist))
            ++faults[type];
        last << artist;
        if (last.size() > RotationMemory::kRecentArtists)
            last.removeFirst();
    }
    return faults;
}

// A type whose titles all share one artist (every jingle by "Station") has
// that artist recent at each of its picks; its resets must not let the
// artists of the other types repeat.
TEST(RotationMemory, TypesOfOneArtistKeepTheOtherTypesArtistsApart)
{
    const QStringList station(6, QStringLiteral("Station"));
    const QStringList news(5, QStringLiteral("News Desk"));
    const std::vector<SeparationCase> cases = {
        {"music alone", {"Music"}, {{"Music", artistsNamed("Artist", 40)}}},
        {"music and jingles",
         {"Music", "Jingle"},
         {{"Music", artistsNamed("Artist", 40)}, {"Jingle", station}}},
        {"two titles per artist",
         {"Music", "Jingle"},
         {{"Music", artistsNamed("Artist", 24, 2)}, {"Jingle", station}}},
        {"two types of one artist each",
         {"Music", "Jingle", "Music", "Report"},
         {{"Music", artistsNamed("Artist", 40)}, {"Jingle", station}, {"Report", news}}},
        {"jingles and promotions by the same artist",
         {"Music", "Jingle", "Music", "Promotion"},
         {{"Music", artistsNamed("Artist", 40)},
          {"Jingle", station},
          {"Promotion", QStringList(3, QStringLiteral("Station"))}}},
        {"the jingle artist also sings",
         {"Music", "Jingle"},
         {{"Music", artistsNamed("Artist", 39) << QStringLiteral("Station")}, {"Jingle", station}}},
    };
    for (const SeparationCase& c : cases) {
        const std::map<QString, int> faults = separationFaults(c, 3000);
        EXPECT_EQ(faults.count(QStringLiteral("Music")), 0u)
            << c.name << ": " << faults.at(QStringLiteral("Music")) << " music picks";
    }
}

// An artist's hold on a record lasts until its list resets, not one pick.
TEST(RotationMemory, AHeldRecordStaysHeldUntilItsListResets)
{
    RotationMemory memory;
    Random random(19);
    // List 2: fifty titles of one artist and one of another.
    QStringList pool(50, QStringLiteral("Often"));
    pool << QStringLiteral("Seldom");
    const auto artistOf = [&](int r) { return pool.at(r - 1); };
    const auto other = [](int r) { return QStringLiteral("Other %1").arg(r); };
    memory.pick(
        1, 1, [](int) { return QStringLiteral("Often"); }, random);
    EXPECT_EQ(memory.pick(2, int(pool.size()), artistOf, random), int(pool.size()));
    int held = 0;
    for (int r = 1; r <= 50; ++r)
        held += memory.blocked(2, r) ? 1 : 0;
    ASSERT_GT(held, 0);
    // "Often" leaves the last thirty picks; its holds stay.
    for (int i = 0; i < RotationMemory::kRecentArtists; ++i)
        memory.pick(3, 1000, other, random);
    const int n = memory.pick(2, int(pool.size()), artistOf, random);
    EXPECT_FALSE(memory.blocked(2, n));
    int stillHeld = 0;
    for (int r = 1; r <= 50; ++r)
        stillHeld += memory.blocked(2, r) ? 1 : 0;
    EXPECT_EQ(stillHeld, held);
}

// Bytes other than the two flags (a damaged or foreign file) are free
// records, and the file is saved back with flags only.
TEST(RotationMemory, BytesOtherThanTheFlagsAreReadAsFree)
{
    for (const char byte : {'\xFF', '\x02'}) {
        QByteArray bytes(RotationMemory::kBytes, byte);
        bytes[5] = 1;
        writeFileAtomically(rotationFile(), bytes);
        RotationMemory memory;
        memory.load(rotationFile());
        Random random(23);
        QSet<int> picked;
        for (int i = 0; i < 9; ++i)
            picked.insert(memory.pick(
                1, 10, [](int r) { return QString::number(r); }, random));
        // Record 6 was played; the other nine each once.
        EXPECT_EQ(picked.size(), 9);
        EXPECT_FALSE(picked.contains(6));
        memory.save(rotationFile());
        const QByteArray saved = readWholeFile(rotationFile());
        EXPECT_EQ(saved.count('\0') + saved.count('\1'), RotationMemory::kBytes);
        EXPECT_EQ(saved.count('\1'), 10);
    }
}

} // namespace
} // namespace kelvo
