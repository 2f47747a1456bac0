/*
 * Tests the ID3v1 tag: parsing a 128-byte block, field lengths for each version, and writing,
 * replacing and removing a tag in a file. The file results are checked against the Python mutagen
 * library in both directions. It also tests the MP3 name check and the genre list. File tests work
 * on copies in the suite root, made from an MP3 fixture encoded with the given options.
 */
#include "audio_manager/engine/Id3v1Tag.h"

#include "audio_manager/engine/GenreList.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Lays out a tag block: "TAG" at 0, title from 3, "Artist" at 33, year at 93 and comment at 97.
// Bytes 125 and 126 and the genre byte at 127 come from the arguments, so a case can choose the
// version 1.0 or 1.1 form.
QByteArray block(const QByteArray& title, char byte125, char byte126, char genre)
{
    QByteArray b(Id3v1Tag::kSize, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, title.size(), title);
    b.replace(33, 6, "Artist");
    b.replace(93, 4, "1999");
    b.replace(97, 9, "A comment");
    b[125] = byte125;
    b[126] = byte126;
    b[127] = genre;
    return b;
}

// Scratch files live in the suite root, so the tests never touch the shared fixtures.
QString scratch(const QString& name)
{
    return QDir(test::suiteRoot()).filePath(name);
}

// The fields mutagen finds in the file's last 128 bytes, one per line.
QString mutagenFields(const QString& path)
{
    // Prints "none" when the file is shorter than 128 bytes or mutagen finds no tag. Otherwise it
    // prints the seven keys in fixed order, each with an empty value when absent, so one string
    // compare checks them all.
    return test::python(QStringLiteral(R"(
import sys
from mutagen.id3 import ParseID3v1
data = open(sys.argv[1], 'rb').read()
frames = ParseID3v1(data[-128:]) if len(data) >= 128 else None
if frames is None:
    print('none')
else:
    for key in ('TIT2', 'TPE1', 'TALB', 'TDRC', 'COMM', 'TRCK', 'TCON'):
        print(key + '=' + (str(frames[key].text[0]) if key in frames else ''))
)"),
                        {path});
}

TEST(Id3v1TagTest, VersionTrackAndTextsFromTheBlock)
{
    struct Case
    {
        char byte125;
        char byte126;
        bool version11;
        int track;
    };
    // A zero byte 125 followed by a non-zero byte 126 reads as version 1.1 with track 7. Two zero
    // bytes read as 1.0 with track 0, and a non-zero byte 125 also reads as 1.0.
    for (const Case& c :
         {Case{'\0', '\x07', true, 7}, Case{'\0', '\0', false, 0}, Case{'x', 'y', false, 0}}) {
        Id3v1Tag tag;
        // The expected title shows that the trailing blanks and the 0x01 byte are dropped on
        // reading.
        tag.loadFromBuffer(block("Title  \x01", c.byte125, c.byte126, 17));
        EXPECT_TRUE(tag.present());
        EXPECT_EQ(tag.version11(), c.version11);
        EXPECT_EQ(tag.track(), c.track);
        EXPECT_EQ(tag.title(), QStringLiteral("Title"));
        EXPECT_EQ(tag.artist(), QStringLiteral("Artist"));
        EXPECT_EQ(tag.year(), QStringLiteral("1999"));
        EXPECT_EQ(tag.genre(), 17);
    }
    Id3v1Tag none;
    // 128 bytes without the "TAG" marker leave the tag not present.
    none.loadFromBuffer(QByteArray(Id3v1Tag::kSize, 'x'));
    EXPECT_FALSE(none.present());
}

TEST(Id3v1TagTest, FieldsKeepWhatTheyHold)
{
    const QString thirty = QStringLiteral("123456789012345678901234567890");
    Id3v1Tag v11;
    // A fresh tag is version 1.1: the comment keeps 28 of 30 characters, the year keeps 4 of 5,
    // and the title keeps 30 of 33.
    v11.setField(Id3v1Tag::Field::Comment, thirty);
    v11.setField(Id3v1Tag::Field::Year, QStringLiteral("20021"));
    v11.setField(Id3v1Tag::Field::Title, thirty + QStringLiteral("xyz"));
    EXPECT_EQ(v11.comment(), thirty.left(28));
    EXPECT_EQ(v11.year(), QStringLiteral("2002"));
    EXPECT_EQ(v11.title(), thirty);

    Id3v1Tag v10;
    // Loaded from a version 1.0 block, the comment keeps all 30 characters, and the round trip
    // through toBuffer keeps it 1.0.
    v10.loadFromBuffer(block("T", '\0', '\0', 0));
    v10.setField(Id3v1Tag::Field::Comment, thirty);
    EXPECT_EQ(v10.comment(), thirty);
    Id3v1Tag back;
    back.loadFromBuffer(v10.toBuffer());
    EXPECT_EQ(back.comment(), thirty);
    EXPECT_FALSE(back.version11());
}

TEST(Id3v1TagTest, WrittenTagReadsBackInMutagenAndIsReplacedNotAppended)
{
    const QString path =
        test::copyFixture(test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                                           {QStringLiteral("-b"), QStringLiteral("128")}),
                          scratch(QStringLiteral("plain.mp3")));
    const qint64 untagged = QFileInfo(path).size();
    Id3v1Tag tag;
    tag.setField(Id3v1Tag::Field::Title, QStringLiteral("Caf\u00e9 Song"));
    tag.setField(Id3v1Tag::Field::Artist, QStringLiteral("The Band"));
    tag.setField(Id3v1Tag::Field::Album, QStringLiteral("Album"));
    tag.setField(Id3v1Tag::Field::Year, QStringLiteral("2001"));
    tag.setField(Id3v1Tag::Field::Comment, QStringLiteral("Note"));
    tag.setGenre(kGenreOther);
    // Written twice; the size check below shows the second write replaced the first tag instead of
    // adding another.
    tag.writeToFile(path);
    tag.setField(Id3v1Tag::Field::Title, QStringLiteral("Second"));
    tag.writeToFile(path);

    EXPECT_EQ(QFileInfo(path).size(), untagged + Id3v1Tag::kSize);
    // TRCK is empty because no track was set, and the title is the second write's.
    EXPECT_EQ(mutagenFields(path).toStdString(), "TIT2=Second\nTPE1=The Band\nTALB=Album\n"
                                                 "TDRC=2001\nCOMM=Note\nTRCK=\nTCON=12");

    // Removal brings back the exact untagged size, and mutagen then finds no tag.
    Id3v1Tag::removeFromFile(path);
    EXPECT_EQ(QFileInfo(path).size(), untagged);
    EXPECT_EQ(mutagenFields(path), QStringLiteral("none"));
}

TEST(Id3v1TagTest, ReadsTheTagMutagenWrote)
{
    const QString path =
        test::copyFixture(test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                                           {QStringLiteral("-b"), QStringLiteral("128")}),
                          scratch(QStringLiteral("bymutagen.mp3")));
    // mutagen appends a version 1.1 tag with track 9 and no comment frame, which is why the
    // comment below is expected empty.
    test::python(QStringLiteral(R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, COMM, TRCK, TCON, MakeID3v1
t = ID3()
t.add(TIT2(encoding=0, text='Caf\u00e9'))
t.add(TPE1(encoding=0, text='Artist'))
t.add(TALB(encoding=0, text='Album'))
t.add(TDRC(encoding=0, text='1987'))
t.add(TRCK(encoding=0, text='9'))
t.add(TCON(encoding=0, text='Rock'))
open(sys.argv[1], 'ab').write(MakeID3v1(t))
)"),
                 {path});
    Id3v1Tag tag;
    tag.readFromFile(path);
    ASSERT_TRUE(tag.present());
    EXPECT_TRUE(tag.version11());
    EXPECT_EQ(tag.title(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(tag.artist(), QStringLiteral("Artist"));
    EXPECT_EQ(tag.album(), QStringLiteral("Album"));
    EXPECT_EQ(tag.year(), QStringLiteral("1987"));
    EXPECT_EQ(tag.comment(), QString());
    EXPECT_EQ(tag.track(), 9);
    // The "Rock" text written by mutagen reads back as genre number 17.
    EXPECT_EQ(tag.genre(), 17);
}

TEST(Id3v1TagTest, ShortFilesGetATagAppendedAndKeepTheirBytesOnRemove)
{
    const QString path = scratch(QStringLiteral("short.mp3"));
    // 13 bytes that start with "TAG" but are shorter than a tag: removal leaves them whole, and
    // writing appends a full tag after them.
    test::writeFile(path, QByteArray("TAG-not-a-tag"));
    Id3v1Tag::removeFromFile(path);
    EXPECT_EQ(QFileInfo(path).size(), 13);
    Id3v1Tag tag;
    tag.writeToFile(path);
    EXPECT_EQ(QFileInfo(path).size(), 13 + Id3v1Tag::kSize);
    Id3v1Tag back;
    back.readFromFile(path);
    EXPECT_TRUE(back.present());
}

TEST(Id3v1TagTest, MissingFileIsAnErrorAndCreatesNothing)
{
    const QString path = scratch(QStringLiteral("missing.mp3"));
    Id3v1Tag tag;
    EXPECT_THROW(tag.readFromFile(path), Error);
    // Writing throws for a missing file instead of creating it, as the exists check below
    // confirms.
    EXPECT_THROW(tag.writeToFile(path), Error);
    EXPECT_THROW(Id3v1Tag::removeFromFile(path), Error);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Id3v1TagTest, Mp3NamesEndInMp3InAnyCase)
{
    // The match ignores case and accepts a backslash path.
    for (const char* name : {"a.mp3", "B.MP3", "c.Mp3", "sub\\d.mP3"})
        EXPECT_TRUE(isMp3Name(QString::fromLatin1(name))) << name;
    // Only a final ".mp3" counts; a bare "mp3" without the dot does not.
    for (const char* name : {"a.mp3.wav", "b.mp2", "mp3", "c.mp30", ""})
        EXPECT_FALSE(isMp3Name(QString::fromLatin1(name))) << name;
}

TEST(Id3v1TagTest, GenreListKeepsNumbersWithNamesWhenSorted)
{
    const std::vector<Genre> genres = genreList();
    // The list is indexed by genre number, so entry n must have number n's name.
    ASSERT_EQ(genres.size(), 148u);
    EXPECT_EQ(genres[kGenreOther].name, QStringLiteral("Other"));
    EXPECT_EQ(genres[136].name, QStringLiteral("Christian Gangs"));
    EXPECT_EQ(genres[140].name, QStringLiteral("Contemporary Ch?"));
    EXPECT_EQ(genres[141].name, QStringLiteral("Cristian Rock"));
    const std::vector<Genre> sorted = sortedGenreList();
    EXPECT_EQ(sorted.front().name, QStringLiteral("A capella"));
    // After sorting by name, Other sits at position 95. The loop checks that every sorted entry
    // still carries the name of its number.
    EXPECT_EQ(sorted[95].number, kGenreOther);
    for (const Genre& g : sorted)
        EXPECT_EQ(genres[std::size_t(g.number)].name, g.name);
}

} // namespace
} // namespace kelvo
