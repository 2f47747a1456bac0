/*
 * Tests the text, name and path helpers and the time helpers, each against exact expected strings.
 */
#include "broadcaster/model/MiscFunc.h"

#include "broadcaster/model/TimeUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(MiscFunc, BytesToTextAtEveryBoundary)
{
    // Each case sits on a switch point. 8191 stays in bytes while 8192 becomes 8KB. 614400 (600 *
    // 1024) becomes 0.6MB. 629145600 (600 * 1048576) is still 600.0MB, and one byte more is 0.6GB.
    // Negatives and zero stay in bytes.
    const std::pair<std::int64_t, const char*> cases[] = {
        {8191, "8191 bytes"},        {8192, "8KB"},          {614399, "599KB"},
        {614400, "0.6MB"},           {629145600, "600.0MB"}, {629145601, "0.6GB"},
        {5LL * 1073741824, "5.0GB"}, {-2048, "-2048 bytes"}, {0, "0 bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(BytesToText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(MiscFunc, MsToTimeTextStyles)
{
    // t is 1 h 2 min 3.4 s, which is 3723400 ms. Style 0 gives h:mm and style 1 adds seconds.
    // Style 2 counts whole minutes (62), style 3 adds tenths and style 4 gives plain seconds. An
    // unknown style gives a fixed message.
    const std::int64_t t = 3600000 + 2 * 60000 + 3400;
    const std::tuple<int, std::int64_t, const char*> cases[] = {
        {0, t, "1:02"},         {1, t, "1:02:03"},
        {2, t, "62:03"},        {3, t, "62:03.4"},
        {4, t, "3723"},         {2, 59999, "0:59"},
        {1, -1000, "-0:00:01"}, {7, t, "Unknown time format"},
        {3, 225000, "3:45.0"},
    };
    for (const auto& [style, ms, text] : cases)
        EXPECT_EQ(MsToTimeText(style, ms), QString::fromLatin1(text)) << style << " " << ms;
}

TEST(MiscFunc, NamesAndUrls)
{
    EXPECT_EQ(JoinWithDash(QString(), QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(JoinWithDash(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A - B"));
    EXPECT_EQ(ExtractBaseName(QStringLiteral("/srv/music/song.mp3")), QStringLiteral("song"));
    EXPECT_EQ(ExtractBaseName(QStringLiteral("C:\\Music\\song.x.mp3")), QStringLiteral("song.x"));
    // A URL and "n/a" come back unchanged, not cut at the slash.
    EXPECT_EQ(ExtractBaseName(QStringLiteral("http://h/a.mp3")), QStringLiteral("http://h/a.mp3"));
    EXPECT_EQ(ExtractBaseName(QStringLiteral("n/a")), QStringLiteral("n/a"));
    EXPECT_EQ(StripFileExt(QStringLiteral("/opt/kelvo/sendrix.bin")),
              QStringLiteral("/opt/kelvo/sendrix"));

    QString host = QStringLiteral("http://radio.example:8000");
    StripURLScheme(host);
    EXPECT_EQ(host, QStringLiteral("radio.example:8000"));
    AddURLScheme(host, QStringLiteral("http://"));
    EXPECT_EQ(host, QStringLiteral("http://radio.example:8000"));
    // A host that already has a scheme keeps it, and a different scheme is not added.
    AddURLScheme(host, QStringLiteral("ftp://"));
    EXPECT_EQ(host, QStringLiteral("http://radio.example:8000"));

    EXPECT_EQ(SafeFileName(QStringLiteral("  a/b:c<d>e\\f|g\"h\ti*?  ")),
              QStringLiteral("a_b_c_d_e_f_g_h_i*?"));
}

TEST(MiscFunc, UniqueFileNamePrefixesACounter)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(UniqueFileName(folder, QStringLiteral("x.mp3")), QStringLiteral("x.mp3"));
    for (const char* name : {"x.mp3", "1x.mp3"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With x.mp3 and 1x.mp3 both present, the counter goes in front of the name and the first free
    // one, 2, is used.
    EXPECT_EQ(UniqueFileName(folder, QStringLiteral("x.mp3")), QStringLiteral("2x.mp3"));
}

TEST(TimeUtils, TickCountIsTheMonotonicClockAndNeverWraps)
{
    ManualClock clock;
    // 2^33 ms is past 0xFFFFFFFF, so a 32-bit counter would have wrapped by this point.
    clock.advance(std::int64_t{1} << 33); // beyond any 32-bit millisecond counter
    const std::int64_t before = TickCount64(clock);
    clock.advance(5);
    EXPECT_EQ(TickCount64(clock) - before, 5);
    EXPECT_GT(before, std::int64_t{0xFFFFFFFF});
}

TEST(TimeUtils, MsBetweenIsSigned)
{
    const QDateTime a(QDate(2026, 3, 1), QTime(0, 0, 1, 500));
    // The two times straddle midnight: from 23:59:59 to 00:00:01.500 on the next day is 2500 ms.
    const QDateTime b(QDate(2026, 2, 28), QTime(23, 59, 59));
    EXPECT_EQ(MsBetween(a, b), 2500);
    EXPECT_EQ(MsBetween(b, a), -2500);
}

} // namespace
} // namespace kelvo
