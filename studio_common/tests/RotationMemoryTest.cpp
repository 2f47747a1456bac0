#include "studio_common/RotationMemory.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Random.h"
#include "testsupport/TestEnvironment.h"

#include <QFileInfo>
#include <QSet>
#include <array>
#include <gtest/gtest.h>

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

} // namespace
} // namespace kelvo
