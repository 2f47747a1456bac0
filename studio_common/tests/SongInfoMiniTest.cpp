/*
 * Tests the query text built by SongInfoMini, the URLEncode helper it uses for values, and the
 * conversions between "hh:mm:ss" texts and seconds.
 */
#include "studio_common/SongInfoMini.h"

#include "platform/core/Error.h"
#include "platform/core/PercentEncoding.h"
#include "studio_common/TimeText.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(UrlEncode, KeepsOnlyLettersAndDigits)
{
    struct Case
    {
        QString text;
        QString encoded;
    };
    // Every character but a letter or digit becomes %XX, even '-', '_', '.' and '~'; the é and €
    // cases show each non-ASCII character encoded as one byte rather than as UTF-8.
    const Case cases[] = {
        {"Max & Co", "Max%20%26%20Co"},
        {QString::fromUtf8("Café"), "Caf%E9"},
        {"a-b_c.d~e+f", "a%2Db%5Fc%2Ed%7Ee%2Bf"},
        {"n/a", "n%2Fa"},
        {QString::fromUtf8("€"), "%80"},
        {"100%", "100%25"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLEncode(c.text), c.encoded) << c.text.toStdString();
}

TEST(SongInfoMini, RendersPairsInTheOrderTheirNamesWereFirstSet)
{
    SongInfoMini info;
    info.setValue("artist", "Max & Co");
    info.setValue("title", "Rain 2");
    info.setValue("album", "Music");
    info.setValue("duration", 185000);
    info.setValue("filename", "n/a");
    // Each pair starts with '&', so even the first one is preceded by it, and the number 185000 is
    // written in decimal.
    EXPECT_EQ(info.queryString(),
              "&artist=Max%20%26%20Co&title=Rain%202&album=Music&duration=185000&filename=n%2Fa");
}

TEST(SongInfoMini, EmptyOrNullValuesDropTheirPair)
{
    SongInfoMini info;
    info.setValue("artist", "");
    info.setValue("title", "Jingle");
    info.setValue("album", "Jingles");
    EXPECT_EQ(info.queryString(), "&title=Jingle&album=Jingles");
    // Names match regardless of letter case, so clearing "TITLE" with a null value drops the
    // "title" pair.
    info.setValue("TITLE", QVariant());
    EXPECT_EQ(info.queryString(), "&album=Jingles");
    EXPECT_EQ(SongInfoMini().queryString(), "");
}

TEST(SongInfoMini, RewritingANameKeepsItsPositionAndTakesTheNewSpelling)
{
    SongInfoMini info;
    info.setValue("artist", "A");
    info.setValue("title", "T");
    info.setValue("Artist", "B=C");
    EXPECT_EQ(info.nameAt(0), "Artist");
    EXPECT_EQ(info.value("ARTIST"), "B=C") << "only the first = separates";
    EXPECT_EQ(info.queryString(), "&Artist=B%3DC&title=T");
    EXPECT_EQ(info.value("missing"), "");
    EXPECT_THROW(info.nameAt(2), Error);
}

TEST(TimeText, ConvertsBothWays)
{
    EXPECT_EQ(timeTextToSeconds("00:03:05"), 185);
    EXPECT_EQ(timeTextToSeconds("00:00:00"), 0);
    // Two fields are read as hours and minutes, so "1:2" is 1 hour 2 minutes, 3720 seconds.
    EXPECT_EQ(timeTextToSeconds("1:2"), 3720);
    EXPECT_EQ(timeTextToSeconds("23:59:59"), 86399);
    for (const char* bad : {"", "abc", "24:00:00", "00:60:00", "1", "00:-1:00", "1:2:3:4"})
        EXPECT_FALSE(timeTextToSeconds(bad).has_value()) << bad;

    // The fraction is rounded off: 3725 seconds are 1 hour, 2 minutes and 5 seconds. Negative
    // input gives zero, and hours past 99 take three digits.
    EXPECT_EQ(secondsToTimeText(3725.4), "01:02:05");
    EXPECT_EQ(secondsToTimeText(86400), "00:00:00");
    EXPECT_EQ(secondsToTimeText(90000), "25:00:00");
    EXPECT_EQ(secondsToTimeText(-3), "00:00:00");
    EXPECT_EQ(secondsToTimeText(2.5), "00:00:02") << "halves round to even";
    EXPECT_EQ(secondsToTimeText(3.5), "00:00:04");
    EXPECT_EQ(secondsToTimeText(360000), "100:00:00");
}

} // namespace
} // namespace kelvo
