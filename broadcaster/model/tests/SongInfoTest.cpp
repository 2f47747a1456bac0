/*
 * Tests the song text parser, the line store, the derived fields and template expansion, mostly by
 * comparing every stored line in order.
 */
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/model/TSongInfo.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Rebuilds the "name=value" lines in stored order, so a test checks both the order and the exact
// set.
QStringList lines(const ISongInfo& song)
{
    QStringList out;
    for (int i = 0; i < song.Count(); ++i)
        out << song.GetName(i) + QLatin1Char('=') + song.GetValue(song.GetName(i));
    return out;
}

SongInfoPtr parse(const char* text)
{
    return ParseSongInfo(QString::fromLatin1(text), QLatin1Char('&'));
}

TEST(SongInfo, ParsesTheStudiosTextInOrder)
{
    const SongInfoPtr song = parse("&artist=Any%20Band&title=Rain&album=Music&filename=n%2Fa");
    EXPECT_EQ(lines(*song), (QStringList{"ID=-1", "artist=Any Band", "title=Rain", "album=Music",
                                         "filename=n/a"}));
    EXPECT_EQ(song->GetCombine(), QStringLiteral("Any Band - Rain"));
}

TEST(SongInfo, ParsingRules)
{
    // Only the first '=' splits, so the value keeps the second one.
    EXPECT_EQ(parse("artist=A=B")->GetArtist(), QStringLiteral("A=B"));
    // A later pair with no '=' leaves the artist empty.
    EXPECT_EQ(parse("artist=X&artist")->GetArtist(), QString());
    EXPECT_EQ(lines(*parse("title=T&&album=Q")), (QStringList{"ID=-1", "title=T", "album=Q"}));
    // '+' is not decoded to a space.
    EXPECT_EQ(parse("title=Rock+Roll")->GetTitle(), QStringLiteral("Rock+Roll"));
    // A repeated name overwrites the first line in place, so ID stays first and holds the later
    // value.
    EXPECT_EQ(lines(*parse("ID=7&ID=9&x=1")), (QStringList{"ID=9", "x=1"}));
    // The empty value removes the ID line and the pair with no name is dropped, which leaves no
    // lines at all.
    EXPECT_EQ(lines(*parse("ID=&=orphan")), QStringList());
    // The name is not decoded, and names match whatever their case.
    const SongInfoPtr song = parse("Artist%20X=1&ARTIST=Loud");
    EXPECT_EQ(song->GetValue(QStringLiteral("Artist%20X")), QStringLiteral("1"));
    EXPECT_EQ(song->GetArtist(), QStringLiteral("Loud"));
}

TEST(SongInfo, NumbersAndConstructor)
{
    TSongInfo song(12, QStringLiteral("C:\\Music\\Song.mp3"));
    EXPECT_EQ(lines(song),
              (QStringList{"ID=12", "filename=C:\\Music\\Song.mp3", "title=Song.mp3"}));
    EXPECT_EQ(song.GetID(), 12);
    EXPECT_EQ(song.GetDuration(), 0);
    // A duration that is not a number reads as 0.
    song.SetValue(QStringLiteral("duration"), QStringLiteral("abc"));
    EXPECT_EQ(song.GetDuration(), 0);
    song.SetDuration(225000);
    EXPECT_EQ(song.GetDuration(), 225000);
    EXPECT_EQ(TSongInfo(-1, QString()).Count(), 1);
}

TEST(SongInfo, DerivedFieldsOfTheStudiosSong)
{
    const SongInfoPtr song =
        parse("&artist=Any%20Band&title=Rain&album=Music&duration=225000&filename=n%2Fa");
    AddDerivedSongFields(*song);
    // 225000 ms is 3 min 45 s, which gives hhmm 0:03, hhmmss 0:03:45, mmss 3:45, mmssms 3:45.0 and
    // ss 225. "n/a" has no folder, so no filepath line is kept.
    EXPECT_EQ(lines(*song), (QStringList{"ID=-1", "artist=Any Band", "title=Rain", "album=Music",
                                         "duration=225000", "filename=n/a",
                                         "combine=Any Band - Rain", "hhmm=0:03", "hhmmss=0:03:45",
                                         "mmss=3:45", "mmssms=3:45.0", "ss=225", "filenameonly=n/a",
                                         "filebasename=n/a", "basename=n/a", "filefull=n/a"}));
}

TEST(SongInfo, DerivedFieldsWithoutDurationAndWithAWindowsPath)
{
    const SongInfoPtr song = parse("title=T&filename=C:%5CMusic%5CAny%20Band%20-%20Rain.mp3");
    AddDerivedSongFields(*song);
    auto v = [&](const char* name) { return song->GetValue(QString::fromLatin1(name)); };
    EXPECT_EQ(v("combine"), QStringLiteral("T"));
    // With no duration line, every duration form comes out as signed "-0..." text.
    EXPECT_EQ(v("hhmm"), QStringLiteral("-0:00"));
    EXPECT_EQ(v("hhmmss"), QStringLiteral("-0:00:00"));
    EXPECT_EQ(v("mmss"), QStringLiteral("-0:00"));
    EXPECT_EQ(v("mmssms"), QStringLiteral("-0:00.0"));
    EXPECT_EQ(v("ss"), QStringLiteral("-0"));
    // The path also splits at backslashes, and filepath keeps the trailing one.
    EXPECT_EQ(v("filepath"), QStringLiteral("C:\\Music\\"));
    EXPECT_EQ(v("filenameonly"), QStringLiteral("Any Band - Rain.mp3"));
    EXPECT_EQ(v("filebasename"), QStringLiteral("Any Band - Rain"));
    EXPECT_EQ(v("basename"), QStringLiteral("Any Band - Rain"));
}

TEST(SongInfo, CombineOfArtistWithoutTitleKeepsTheDash)
{
    const SongInfoPtr song = parse("artist=A");
    AddDerivedSongFields(*song);
    EXPECT_EQ(song->GetValue(QStringLiteral("combine")), QStringLiteral("A - "));
}

TEST(SongTemplates, ExpandsAsTheTableOfCasesSays)
{
    struct Case
    {
        const char* song;
        const char* templ;
        const char* expected;
    };
    // "#combine#" also encodes the dash as %2D. In "Price $5, $6 off" the text "$5, $" is a
    // three-character token and is removed, while a lone "$" stays. A 21-character name is not a
    // token, and stripping stops there, so the later $album$ stays too. An artist value of
    // "$title$" expands in turn. In "$$artist$" only "$artist$" is replaced.
    const Case cases[] = {
        {"artist=A&title=T", "Now: $artist$ - $title$ [$album$]", "Now: A - T []"},
        {"artist=A&title=B%20%26%20C", "#combine#", "A%20%2D%20B%20%26%20C"},
        {"artist=A", "Price $5, $6 off", "Price 6 off"},
        {"artist=A", "50$ off", "50$ off"},
        {"artist=A&title=T", "$ARTIST$/$Title$", "A/T"},
        {"artist=A", "x $averyveryverylongname$ $album$", "x $averyveryverylongname$ $album$"},
        {"artist=A&duration=225000", "$artist$ ($mmss$) #ss#", "A (3:45) 225"},
        {"artist=%24title%24&title=T", "$artist$", "T"},
        {"artist=A", "$$artist$", "$A"},
    };
    for (const Case& c : cases) {
        const SongInfoPtr song = parse(c.song);
        EXPECT_EQ(ExpandSongTemplate(*song, QString::fromLatin1(c.templ)),
                  QString::fromLatin1(c.expected))
            << c.templ;
    }
}

TEST(SongTemplates, ValuesNamingLaterLinesCannotGrowTheTextWithoutBound)
{
    // Every line names the next one twice: expanded in full, the text would
    // hold two million copies of "ab"; forty lines would exhaust the memory.
    QString text = QStringLiteral("&artist=$n0$$n0$");
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("&n%1=$n%2$$n%2$").arg(i).arg(i + 1);
    text += QStringLiteral("&n20=ab");
    const SongInfoPtr song = ParseSongInfo(text, QLatin1Char('&'));
    EXPECT_LE(ExpandSongTemplate(*song, QStringLiteral("$artist$ on air")).size(),
              kMaxExpandedTemplateLength);
    // A short chain stays under the limit and expands in full: $n19$ gives $n20$$n20$, which gives
    // "abab".
    EXPECT_EQ(ExpandSongTemplate(*song, QStringLiteral("$n19$ on air")),
              QStringLiteral("abab on air"));
}

TEST(SongTemplates, StripPlaceholdersStopsAtTheFirstDelimiterThatOpensNoToken)
{
    // Tokens are removed whatever their case, here #x#, #X# and #y#.
    EXPECT_EQ(StripPlaceholders(QLatin1Char('#'), QStringLiteral("a#x#b#X#c#y#")),
              QStringLiteral("abc"));
    // The first '$' is followed at once by another, which makes an empty name, so nothing is
    // removed, not even $a$.
    EXPECT_EQ(StripPlaceholders(QLatin1Char('$'), QStringLiteral("$$a$")), QStringLiteral("$$a$"));
    EXPECT_EQ(StripPlaceholders(QLatin1Char('$'), QStringLiteral("a$b")), QStringLiteral("a$b"));
}

} // namespace
} // namespace kelvo
