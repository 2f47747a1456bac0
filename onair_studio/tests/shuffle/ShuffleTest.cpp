/*
 * Tests shuffle play at two levels: the whole studio, where the rotation is added through
 * shuffleRotation, shuffleManagerClosed(true) plus a tick starts shuffle mode, and START and ticks
 * play the list; and the ShufflePlay picker alone, through Picker, which gives it its own session,
 * RotationMemory, rotation and seeded Random. Results are read back from the stored playlist
 * columns, the SafeRecovery.ini lines, the per-step, per-record flags of the rotation memory and
 * the messages told. The fixture deletes the three shuffle files before and after each test, so
 * one test's rotation or recovery state never reaches the next. Libraries and playlists are
 * written before activate, and rotations are added before the manager is closed.
 */
#include "onair_studio/engine/shuffle/ShufflePlay.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/RotationMemory.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::Row;

// Starts from test::item and overrides type and artist, so a test can put several titles under one
// type or one artist.
Row titled(const QString& title, const QString& type, const QString& artist, int seconds = 5)
{
    Row row = test::item(title, seconds);
    row.item.type = type;
    row.item.artist = artist;
    return row;
}

// count titles of the type, each by an artist of its own (or by artistsOf(n)).
std::vector<Row> titles(const QString& type, int count,
                        const std::function<QString(int)>& artistOf = {})
{
    // Titles are "Type n" for n from 1 to count. An artistOf such as (n + 1) / 2 gives pairs: n =
    // 1 and 2 share artist 1, n = 3 and 4 share artist 2.
    std::vector<Row> rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back(
            titled(QStringLiteral("%1 %2").arg(type).arg(n), type,
                   artistOf ? artistOf(n) : QStringLiteral("%1 Artist %2").arg(type).arg(n)));
    return rows;
}

// The fixture's default library: twelve Music and four Jingle titles, each by a different artist.
std::vector<Row> musicAndJingles()
{
    auto rows = titles("Music", 12);
    for (Row& row : titles("Jingle", 4))
        rows.push_back(row);
    return rows;
}

// The shuffle engine alone, over the studio's suite, with a rotation of its own.
struct Picker
{
    // Members are built in declaration order, and shuffle is declared last, so the session,
    // memory, rotation and random it is handed already exist. Every message the picker tells is
    // appended to told, and open must run before any pick.
    explicit Picker(test::Studio& studio, QStringList steps)
        : session(dbase::AliasStore::inSuiteRoot(studio.root.folder()), studio.clock),
          rotation(std::move(steps)),
          shuffle(session, memory, rotation, random, [this](const QString& t) { told << t; })
    {
        shuffle.open(studio.dataFolder);
    }
    // The ARTIST, TITLE or TYPE of each row added so far.
    QStringList column(const QString& field)
    {
        // Walks the shuffle list from its first row through recordCount rows, so the list's cursor
        // ends past the last row; tests that need a position call first() again.
        QStringList values;
        dbase::Cursor& list = shuffle.list();
        list.first();
        for (std::uint32_t i = 0; i < list.recordCount(); ++i, list.next())
            values << list.fieldText(field);
        return values;
    }

    dbase::Session session;
    RotationMemory memory;
    QStringList rotation;
    // A fixed seed, so the same picks come in the same order on every run.
    Random random{11};
    QStringList told;
    ShufflePlay shuffle;
};

class Shuffle : public ::testing::Test
{
protected:
    // Each test starts from the music-and-jingle library and an empty current playlist, unless it
    // writes its own.
    Shuffle()
    {
        forgetShuffleFiles();
        studio.writeLibrary(musicAndJingles());
        studio.emptyCurrentPlaylist();
    }
    // The suite root outlives a test when tests share a process.
    ~Shuffle() override { forgetShuffleFiles(); }
    void forgetShuffleFiles()
    {
        QFile::remove(studio.root.file("SafeRecovery.ini"));
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(studio.dataFolder).filePath(name));
    }
    OnAirEngine& engine() { return studio.engine(); }
    // Uses EXPECT rather than ASSERT, so a refused type is reported and the manager is still
    // closed. The tick lets the engine act on the close.
    void startShuffle(const QStringList& rotation)
    {
        for (const QString& type : rotation)
            EXPECT_EQ(engine().shuffleRotation().add(type), "");
        engine().shuffleManagerClosed(true);
        studio.tick();
    }

    // One, Two and Three played in shuffle mode with a rotation of Jingle:
    // the end marker three rows after the item on air asks for four picks.
    void expectFourJinglesAfterOneTwoThree()
    {
        // Three rows of the old list, four Jingle picks and the two trailer rows make nine. Fifty
        // ticks bound the wait.
        ASSERT_TRUE(
            studio.tickUntil([&] { return studio.storedColumn("ARTIST").size() == 9; }, 50));
        const QStringList artists = studio.storedColumn("ARTIST");
        EXPECT_EQ(artists.mid(0, 3), QStringList({"One Artist", "Two Artist", "Three Artist"}));
        EXPECT_EQ(studio.storedColumn("TYPE").mid(3, 4),
                  QStringList({"Jingle", "Jingle", "Jingle", "Jingle"}));
        EXPECT_EQ(artists.mid(7), QStringList({"End of Playlist", "Created"}));
    }

    test::Studio studio;
};

// With Music, Jingle: seven picks alternate from the first step, then the two trailer rows, whose
// TYPE is empty. START has not been pressed, so nothing plays yet.
TEST_F(Shuffle, MusicAndJingleGiveSevenAlternatingItemsTheTrailerAndATopUpWithAJingle)
{
    studio.activate();
    startShuffle({"Music", "Jingle"});
    EXPECT_TRUE(engine().flags().ShuffleMode);
    EXPECT_EQ(engine().shufflePanelCaption(), "Shuffle Mode");
    EXPECT_FALSE(engine().flags().PlayoutRunning);
    EXPECT_EQ(studio.storedColumn("TYPE"), QStringList({"Music", "Jingle", "Music", "Jingle",
                                                        "Music", "Jingle", "Music", "", ""}));
    EXPECT_EQ(studio.storedColumn("ARTIST").mid(7), QStringList({"End of Playlist", "Created"}));
    EXPECT_EQ(studio.storedColumn("TITLE").mid(7), QStringList({"Shuffle", "Shuffle Play Mode"}));
    EXPECT_EQ(studio.storedColumn("TIME").mid(7), QStringList({"00-00-00", "Endless"}));
    EXPECT_EQ(engine().field("TYPE"), "Music");
    // The third line follows shuffle mode. The second stays FALSE here because nothing has been
    // put on air yet.
    EXPECT_EQ(linefile::read(studio.root.file("SafeRecovery.ini")),
              QStringList({"YES", "FALSE", "TRUE"}));
    EXPECT_EQ(linefile::read(QDir(studio.dataFolder).filePath("ShuffleTypes.ini")),
              QStringList({"Music", "Jingle"}));

    engine().VrDemoButtonStartClick();
    // The first item alone: the end marker is seven rows ahead, nothing to add.
    studio.tick(20);
    // Twenty ticks are 2 s into a 5 s item: with item 1 on air, six items follow it, so no pick is
    // owed.
    EXPECT_EQ(studio.storedColumn("ARTIST").size(), 9);
    // The second item on air: one pick, the next step's Jingle, and one trailer.
    ASSERT_TRUE(studio.tickUntil([&] { return studio.storedColumn("ARTIST").size() == 10; }, 200));
    const QStringList types = studio.storedColumn("TYPE");
    // The seven picks ended on a Music step, so the rotation goes on with Jingle.
    EXPECT_EQ(types.at(7), "Jingle");
    EXPECT_EQ(studio.storedColumn("ARTIST").mid(8), QStringList({"End of Playlist", "Created"}));
    EXPECT_EQ(studio.storedColumn("ARTIST").count("End of Playlist"), 1);
    EXPECT_EQ(engine().field("TITLE"), studio.storedColumn("TITLE").at(1));
    // 2.5 s more inside the same 5 s item must not add a second row.
    studio.tick(25);
    EXPECT_EQ(studio.storedColumn("ARTIST").size(), 10) << "one top-up per item";

    // Exit asks for a confirmation, so the answer is queued before the click. rotation.dat is read
    // only after the exit has written it.
    studio.dialogs.answerConfirm(true);
    ASSERT_TRUE(engine().VrDemoButtonExitClick());
    const QByteArray bytes = readWholeFile(QDir(studio.dataFolder).filePath("rotation.dat"));
    // 500000 bytes match 100 steps times 5000 records, one byte per record per step, the limits
    // the refusal tests below reach.
    ASSERT_EQ(bytes.size(), 500000);
    // Step 1 (Music) flagged its four Music picks, and step 2 (Jingle) its three picks plus the
    // top-up's Jingle.
    EXPECT_EQ(bytes.left(5000).count('\1'), 4);
    EXPECT_EQ(bytes.mid(5000, 5000).count('\1'), 4);
    EXPECT_EQ(bytes.count('\1'), 8);
}

TEST_F(Shuffle, PicksNeverMoveOrFilterTheLibraryRowTheOperatorSees)
{
    studio.activate();
    // Puts the operator's library cursor on the second-to-last record; the picks must leave both
    // that position and the filter as they were.
    dbase::Cursor& library = *studio.data().MPDATA();
    library.last();
    library.prior();
    const auto shown = library.recNo();
    startShuffle({"Music", "Jingle"});
    EXPECT_EQ(studio.storedColumn("ARTIST").size(), 9);
    EXPECT_EQ(library.recNo(), shown);
    EXPECT_FALSE(library.filtered());
}

// Shuffle Now over a list of three rows, with a rotation of Jingle only: the list is topped up,
// not replaced.
TEST_F(Shuffle, ShuffleOnOverAnOrdinaryPlaylistTopsItUpToSevenWithOneTrailer)
{
    studio.writePlaylist({test::item("One", 5), test::item("Two", 5), test::item("Three", 5)});
    studio.activate();
    engine().shuffleRotation().add("Jingle");
    engine().VrDemoButtonShuffleNowClick();
    EXPECT_EQ(engine().shufflePanelCaption(), "Shuffle Mode");
    EXPECT_EQ(linefile::read(studio.root.file("SafeRecovery.ini")),
              QStringList({"YES", "FALSE", "TRUE"}));
    engine().VrDemoButtonStartClick();
    expectFourJinglesAfterOneTwoThree();

    // A second Shuffle Now turns shuffle mode off, and with it the third recovery line.
    engine().VrDemoButtonShuffleNowClick();
    EXPECT_EQ(engine().shufflePanelCaption(), "Playlist Mode");
    EXPECT_EQ(linefile::read(studio.root.file("SafeRecovery.ini")),
              QStringList({"YES", "FALSE", "FALSE"}));
    // Twenty seconds covers more than the three 5 s items; the count must stay at nine.
    studio.tick(200);
    EXPECT_EQ(studio.storedColumn("ARTIST").size(), 9) << "no top-ups in playlist mode";
}

// A new list in the old one's place: no air time, position or time to cue
// of the old rows stays beside the new rows, though the old item plays on.
void expectNoTimesOfTheOldList(test::Studio& studio, const std::function<void()>& replace)
{
    OnAirEngine& engine = studio.engine();
    studio.writePlaylist({test::item("One", 40), test::item("Two", 40)});
    studio.activate();
    engine.VrDemoButtonStartClick();
    studio.tick(245);
    ASSERT_TRUE(studio.playing(1));
    ASSERT_EQ(engine.tracker(), "00:00:24");
    ASSERT_NE(engine.airTimes().text(2), "00:00:00");

    // The item on deck 1 keeps playing, but every time shown must belong to the new list, which
    // has not started.
    replace();
    studio.tick(10);
    EXPECT_TRUE(studio.playing(1)) << "the old item plays on until START";
    for (int line = 1; line <= AirTimes::kLines; ++line)
        EXPECT_EQ(engine.airTimes().text(line), "00:00:00") << line;
    EXPECT_EQ(engine.tracker(), "00:00:00");
    EXPECT_EQ(engine.toCue(), "00:00:00");
    EXPECT_EQ(engine.intro(), "00");
    EXPECT_EQ(engine.indicator(), 0);

    // START puts the new list's own times up.
    engine.VrDemoButtonStartClick();
    studio.tick(30);
    // After START the first line shows when the new list's first row went on air, not a time from
    // the old list.
    EXPECT_EQ(engine.airTimes().text(1), "10:00:25");
    EXPECT_EQ(engine.field("TIME"), studio.storedColumn("TIME").at(0));
}

TEST_F(Shuffle, ShuffleNowShowsNoTimesOfTheOldList)
{
    expectNoTimesOfTheOldList(studio, [&] { startShuffle({"Music"}); });
}

TEST_F(Shuffle, LoadPlaylistShowsNoTimesOfTheOldList)
{
    // A one-row saved list, loaded over the playing two-row list.
    const QString saved = studio.writeSavedPlaylist("Evening", {test::item("Evening", 7)});
    expectNoTimesOfTheOldList(studio, [&] { engine().loadPlaylist(saved); });
}

// The list loaded after a shuffle is the one the picks top up.
TEST_F(Shuffle, ShuffleOnAfterALoadTopsUpTheLoadedList)
{
    // Loading a list ends shuffle mode, as HandedOverList checks, so Shuffle Now must turn it on
    // again before the loaded rows are topped up.
    studio.activate();
    startShuffle({"Jingle"});
    const QString saved = studio.writeSavedPlaylist(
        "Evening", {test::item("One", 5), test::item("Two", 5), test::item("Three", 5)});
    engine().loadPlaylist(saved);
    engine().VrDemoButtonShuffleNowClick();
    engine().VrDemoButtonStartClick();
    expectFourJinglesAfterOneTwoThree();
}

TEST_F(Shuffle, RecoveryInShuffleModeShowsShuffleMode)
{
    studio.writePlaylist({test::item("One", 30)});
    // Written before activate, so the engine reads the recovery file while it starts and resumes
    // in shuffle mode.
    test::writeFile(studio.root.file("SafeRecovery.ini"), "YES\r\nTRUE\r\nTRUE\r\n");
    studio.activate();
    EXPECT_TRUE(engine().flags().ShuffleMode);
    EXPECT_EQ(engine().shufflePanelCaption(), "Shuffle Mode");
}

TEST_F(Shuffle, AStartWhoseListCannotBeEmptiedChangesNothing)
{
    studio.writePlaylist({test::item("One", 30)});
    studio.activate();
    // Without the empty playlist table, the start cannot empty the list. The mode, the busy flag
    // and the rows must then stay as they were.
    QFile::remove(QDir(studio.dataFolder).filePath("EmptyPlaylist.dbf"));
    startShuffle({"Music"});
    EXPECT_FALSE(engine().flags().ShuffleMode);
    EXPECT_FALSE(engine().flags().PlaylistBusy);
    EXPECT_EQ(studio.storedColumn("ARTIST"),
              QStringList({"One Artist", "End of Playlist", "Created"}));
    EXPECT_TRUE(engine().message().contains("Shuffle play did not start"))
        << engine().message().toStdString();
}

TEST_F(Shuffle, NothingToPickLeavesTheTrailerAloneAndSaysWhy)
{
    // An empty Types.ini together with an empty rotation gives the picker no type to draw from.
    test::writeFile(QDir(studio.dataFolder).filePath("Types.ini"), {});
    studio.activate();
    engine().shuffleManagerClosed(true);
    studio.tick();
    EXPECT_EQ(studio.storedColumn("ARTIST"), QStringList({"End of Playlist", "Created"}));
    EXPECT_TRUE(engine().message().contains("nothing to pick")) << engine().message().toStdString();
    EXPECT_FALSE(engine().flags().PlaylistBusy);
}

// Shuffle mode over a list with no rotation and no item types to take one
// from: the list plays out, and START then tells why nothing starts.
TEST_F(Shuffle, StartWithoutARotationSaysWhyNothingStarts)
{
    // No types and no rotation: shuffle mode is turned on, but no pick can be made.
    test::writeFile(QDir(studio.dataFolder).filePath("Types.ini"), {});
    studio.writePlaylist({test::item("One", 3)});
    studio.activate();
    engine().VrDemoButtonShuffleNowClick();
    engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playing(1); }, 50));
    EXPECT_EQ(engine().message(), "");
    // The single 3 s item plays out. Twenty more ticks let the end settle before START.
    ASSERT_TRUE(studio.tickUntil([&] { return engine().flags().EndReached; }, 100));
    studio.tick(20);

    engine().VrDemoButtonStartClick();
    studio.tick();
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_TRUE(engine().message().endsWith("No rotation is composed for shuffle play: choose "
                                            "the types in the Shuffle Manager."))
        << engine().message().toStdString();

    // A rotation composed, START says nothing of it.
    engine().shuffleRotation().add("Music");
    engine().shuffleManagerClosed(true);
    studio.tick();
    // With a rotation composed, START plays. The earlier message stays in messages(), but it is
    // not told again.
    engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playing(1); }, 50));
    EXPECT_EQ(engine().messages().filter("No rotation").size(), 1);
}

// An item whose fade-out takes 0 s plays on at its volume to the end of its
// file after its cue-out; no deck plays alone meanwhile. The short items that
// follow it still keep the endless list seven items ahead.
TEST_F(Shuffle, ShortItemsUnderALongFadeOutDoNotRunTheListOut)
{
    // Eight 3 s jingles whose files also end at 3 s, and two 90 s Music items whose fade-out
    // position is 5 s.
    std::vector<Row> rows = titles("Jingle", 8);
    for (Row& row : rows) {
        row.item.time = "00:00:03";
        row.fileSeconds = 3;
    }
    for (const char* name : {"Long One", "Long Two"}) {
        Row music = titled(name, "Music", QStringLiteral("%1 Singer").arg(name), 90);
        music.item.fadeOutPos = "00:00:05";
        rows.push_back(music);
    }
    studio.writeLibrary(rows);
    studio.activate();
    // One Music step and twelve Jingle steps, so most items are short and the top-ups must keep
    // pace with them.
    QStringList rotation = {"Music"};
    for (int i = 0; i < 12; ++i)
        rotation << "Jingle";
    startShuffle(rotation);
    engine().VrDemoButtonStartClick();
    // Seventy seconds: the long item's file and about twenty jingles.
    for (int t = 0; t < 700; ++t) {
        studio.tick();
        ASSERT_FALSE(engine().flags().EndReached) << "after " << t << " ticks";
    }
    EXPECT_GT(studio.link.songs.size(), 15);
}

TEST_F(Shuffle, NoTitleRepeatsBeforeTheStepsPoolIsUsedUp)
{
    // Twelve picks from twelve Music titles by twelve artists: each pick must be a different
    // title.
    Picker picker(studio, {"Music"});
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(picker.shuffle.pick());
    const QStringList first = picker.column("TITLE");
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 12);
    // Every title played and every artist recent: the step resets and forgets
    // the oldest artist, whose title alone may come next.
    EXPECT_TRUE(picker.shuffle.pick());
    // The thirteenth pick finds the pool used up, resets the step and may take only the oldest
    // artist's title, which was the first pick.
    EXPECT_EQ(picker.column("TITLE").last(), first.first());
    EXPECT_TRUE(picker.told.isEmpty());
}

TEST_F(Shuffle, JinglesOfOneArtistDoNotRepeatBeforeEachHasPlayed)
{
    // All four jingles share the artist "Station", so the artist rule alone would stop a second
    // jingle; the title rule must still take each jingle once.
    auto rows = titles("Music", 6);
    for (Row& row : titles("Jingle", 4, [](int) { return QStringLiteral("Station"); }))
        rows.push_back(row);
    studio.writeLibrary(rows);
    Picker picker(studio, {"Music", "Jingle"});
    // Eight picks alternating Music and Jingle give four jingles, all four of which must differ.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(picker.shuffle.pick());
    QSet<QString> jingles;
    const QStringList types = picker.column("TYPE");
    const QStringList names = picker.column("TITLE");
    for (int i = 0; i < types.size(); ++i)
        if (types.at(i) == "Jingle")
            jingles.insert(names.at(i));
    EXPECT_EQ(jingles.size(), 4);
}

TEST_F(Shuffle, NoArtistOfTheLastThirtyPicksRepeatsWhileOthersAreFree)
{
    // Twenty artists with two titles each.
    studio.writeLibrary(
        titles("Music", 40, [](int n) { return QStringLiteral("Artist %1").arg((n + 1) / 2); }));
    Picker picker(studio, {"Music"});
    // Twenty picks from twenty artists stay under thirty picks, so no artist may repeat.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(picker.shuffle.pick());
    const QStringList artists = picker.column("ARTIST");
    EXPECT_EQ(QSet<QString>(artists.begin(), artists.end()).size(), 20);
}

TEST_F(Shuffle, TheSameTypeTwiceKeepsTwoBlocksAndARareTypeIsPickedFromTheWholeLibrary)
{
    auto rows = titles("Music", 10);
    rows.push_back(titled("Lonely", "Report", "Reporter"));
    studio.writeLibrary(rows);
    // Music appears twice in the rotation, and each occurrence keeps its own step's flags: six
    // picks are two turns of three steps.
    Picker picker(studio, {"Music", "Report", "Music"});
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(picker.shuffle.pick());
    int step1 = 0, step3 = 0;
    for (int r = 1; r <= 11; ++r) {
        step1 += picker.memory.flag(1, r);
        step3 += picker.memory.flag(3, r);
    }
    EXPECT_EQ(step1, 2);
    EXPECT_EQ(step3, 2);
    // Report has one title: step 2 drew from all eleven records.
    int step2 = 0;
    // Report has one title, so step 2 flags records across all eleven library records rather than
    // a pool of its own.
    for (int r = 1; r <= 11; ++r)
        step2 += picker.memory.flag(2, r);
    EXPECT_EQ(step2, 2);
}

TEST_F(Shuffle, APoolPositionIsThePlaceInArtistOrder)
{
    // Stored out of order. By the bytes of the key: Abe 1, Mid 2, Zed 3, abe 4.
    studio.writeLibrary({titled("Lower", "Music", "abe"), titled("Last", "Music", "Zed"),
                         titled("First", "Music", "Abe"), titled("Middle", "Music", "Mid")});
    Picker picker(studio, {"Music"});
    // Flags pool positions 1, 2 and 4 of step 1. Only position 3 is free, and in artist order that
    // is Zed's title "Last", whatever order the rows are stored in.
    for (int record : {1, 2, 4})
        picker.memory.setFlag(1, record, 1);
    EXPECT_TRUE(picker.shuffle.pick());
    EXPECT_EQ(picker.column("TITLE"), QStringList({"Last"}));
    EXPECT_EQ(picker.memory.flag(1, 3), 1);
}

TEST_F(Shuffle, AnApostropheTypeIsFound)
{
    // An apostrophe in the type must not break the type lookup or the pick.
    studio.writeLibrary(titles("Rock'n'Roll", 3));
    Picker picker(studio, {"Rock'n'Roll"});
    EXPECT_EQ(picker.shuffle.titlesOfType("Rock'n'Roll"), 3);
    EXPECT_TRUE(picker.shuffle.pick());
    EXPECT_EQ(picker.column("TYPE"), QStringList({"Rock'n'Roll"}));
}

TEST_F(Shuffle, RowsWithoutArtistOrTitleAddNothingAndThePickAlwaysEnds)
{
    // Three Music titles with no artist and two Jingles with no title: every pick must add
    // nothing, fail and return.
    auto rows = titles("Music", 3, [](int) { return QString(); });
    rows.push_back(titled("", "Jingle", "Someone"));
    rows.push_back(titled("", "Jingle", "Someone Else"));
    studio.writeLibrary(rows);
    Picker picker(studio, {"Music", "Jingle"});
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(picker.shuffle.pick());
    EXPECT_TRUE(picker.column("ARTIST").isEmpty());
    // The empty artists were taken, not held back as "recent".
    int played = 0;
    // Step 1 flagged some of its records as played, yet none of them was blocked by an empty
    // artist counted as recent.
    for (int r = 1; r <= 3; ++r)
        played += picker.memory.flag(1, r);
    EXPECT_GT(played, 0);
    EXPECT_FALSE(picker.memory.blocked(1, 1) || picker.memory.blocked(1, 2) ||
                 picker.memory.blocked(1, 3));
}

TEST_F(Shuffle, StepsBeyondTheMemoryAreRefusedWithAMessage)
{
    // 101 steps, one more than the memory's 100: the first hundred picks succeed.
    Picker picker(studio, QStringList(101, "Music"));
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(picker.shuffle.pick());
    // Step 101 is refused once, with a single message naming the step.
    EXPECT_FALSE(picker.shuffle.pick());
    ASSERT_EQ(picker.told.size(), 1);
    EXPECT_TRUE(picker.told.first().contains("step 101")) << picker.told.first().toStdString();
    // The next turn of the rotation picks again.
    EXPECT_TRUE(picker.shuffle.pick());
    EXPECT_EQ(picker.shuffle.step(), 1);
}

TEST_F(Shuffle, APoolBeyondTheMemoryIsRefusedWithAMessage)
{
    // 5001 Music titles, one more than the memory holds per step, so the pick is refused and the
    // message names the pool size.
    auto rows = titles("Music", RotationMemory::kRecords + 1);
    for (Row& row : rows)
        row.fileSeconds.reset();
    studio.writeLibrary(rows);
    Picker picker(studio, {"Music"});
    EXPECT_FALSE(picker.shuffle.pick());
    ASSERT_EQ(picker.told.size(), 1);
    EXPECT_TRUE(picker.told.first().contains("5001")) << picker.told.first().toStdString();
    EXPECT_TRUE(picker.column("ARTIST").isEmpty());
}

TEST_F(Shuffle, AnEmptyRotationTakesTheItemTypesOrAddsNothing)
{
    // An empty rotation is filled from Types.ini, and the picker writes it back into the rotation
    // member it was given.
    Picker picker(studio, {});
    EXPECT_TRUE(picker.shuffle.pick());
    EXPECT_FALSE(picker.rotation.isEmpty()) << "filled from Types.ini";
    test::writeFile(QDir(studio.dataFolder).filePath("Types.ini"), {});
    // A second picker, made after Types.ini is emptied, has no types to fill from and adds
    // nothing.
    Picker none(studio, {});
    EXPECT_FALSE(none.shuffle.pick());
}

TEST_F(Shuffle, PicksOwedFollowTheEndMarkersDistance)
{
    struct Case
    {
        int itemsAfterOnAir;
        bool createdRow;
        int owed;
    };
    // Owed picks are six minus the items after the one on air, never below zero: 2 after owes 4, 5
    // owes 1, 6 owes 0, 0 owes 6. A missing Created row changes nothing.
    for (const Case c : {Case{2, true, 4}, Case{5, true, 1}, Case{6, true, 0}, Case{0, true, 6},
                         Case{2, false, 4}}) {
        // The first row is the one on air, followed by itemsAfterOnAir more. The trailer rows are
        // appended by hand below, so each case sets whether Created exists.
        std::vector<Row> rows = titles("Music", c.itemsAfterOnAir + 1);
        studio.writePlaylist(rows, false);
        Picker picker(studio, {"Music"});
        dbase::Cursor& list = picker.shuffle.list();
        list.last();
        list.append();
        list.setFieldText("ARTIST", "End of Playlist");
        list.post();
        if (c.createdRow) {
            list.append();
            list.setFieldText("ARTIST", "Created");
            list.post();
        }
        // The bookmark of the first row stands for the item on air.
        list.first();
        EXPECT_EQ(picker.shuffle.picksOwed(list.bookmark()), c.owed)
            << c.itemsAfterOnAir << " items after, created row " << c.createdRow;
    }
}

TEST_F(Shuffle, MarkersAfterTheOnAirRowAreTakenOutWhereverTheyStand)
{
    // Writes A and B with their trailer, then appends C and a second end marker after it.
    studio.writePlaylist({titled("A", "Music", "a"), titled("B", "Music", "b")}, true);
    Picker picker(studio, {"Music"});
    dbase::Cursor& list = picker.shuffle.list();
    // A second trailer, as a stale copy would leave it.
    list.last();
    list.append();
    list.setFieldText("ARTIST", "C");
    list.post();
    list.append();
    list.setFieldText("ARTIST", "End of Playlist");
    list.post();
    list.first();
    // Both end markers and the Created row come out wherever they stand. C, an ordinary row,
    // stays, and one trailer is appended.
    picker.shuffle.removeMarkersAfter(list.bookmark());
    picker.shuffle.appendTrailer();
    EXPECT_EQ(picker.column("ARTIST"), QStringList({"a", "b", "C", "End of Playlist", "Created"}));
}

TEST_F(Shuffle, TheOptionsAddOnlyTypesWithTwoTitlesAndKeepTheOrderInBounds)
{
    auto rows = titles("Music", 3);
    rows.push_back(titled("Only", "Report", "Reporter"));
    for (Row& row : titles("Rock'n'Roll", 2))
        rows.push_back(row);
    studio.writeLibrary(rows);
    studio.activate();
    ShuffleRotation& rotation = engine().shuffleRotation();
    // A type with a single title is refused with a message; Rock'n'Roll's two titles are enough.
    EXPECT_EQ(rotation.add("Report"), "No titles of type Report available!");
    EXPECT_EQ(rotation.add("Rock'n'Roll"), "");
    EXPECT_EQ(rotation.add("Music"), "");
    EXPECT_EQ(rotation.add("Music"), "");
    EXPECT_EQ(rotation.rotation(), QStringList({"Rock'n'Roll", "Music", "Music"}));
    // Moving the top row up or the bottom row down returns the same index and changes nothing.
    EXPECT_EQ(rotation.moveUp(0), 0);
    EXPECT_EQ(rotation.moveDown(2), 2);
    // The returned value is the row's new index: [Rock, Music, Music] becomes [Music, Rock,
    // Music], then moving index 2 up gives [Music, Music, Rock].
    EXPECT_EQ(rotation.moveDown(0), 1);
    EXPECT_EQ(rotation.moveUp(2), 1);
    EXPECT_EQ(rotation.rotation(), QStringList({"Music", "Music", "Rock'n'Roll"}));
    EXPECT_EQ(engine().shuffleTypes(), rotation.rotation()) << "the picks read the same list";
    // Cancelled: the edits stay and are saved.
    engine().shuffleManagerClosed(false);
    EXPECT_FALSE(engine().flags().ShuffleStartRequest);
    EXPECT_EQ(linefile::read(QDir(studio.dataFolder).filePath("ShuffleTypes.ini")),
              rotation.rotation());

    const QString longFile = QDir(studio.root.folder()).filePath("long.rot");
    linefile::write(longFile, QStringList(101, "Music"));
    // A file of 101 steps is refused and leaves the three-step rotation as it was.
    EXPECT_TRUE(rotation.load(longFile).contains("at most 100"));
    EXPECT_EQ(rotation.rotation().size(), 3);
    linefile::write(longFile, QStringList(100, "Music"));
    EXPECT_EQ(rotation.load(longFile), "");
    // A rotation loaded at 100 steps is full, so one more add is refused.
    EXPECT_TRUE(rotation.add("Music").contains("at most 100"));
    EXPECT_EQ(rotation.rotation().size(), 100);
}

TEST_F(Shuffle, TheOptionsListTheTypesSortedIgnoringCase)
{
    studio.writeLibrary(titles("Music", 2));
    linefile::write(QDir(studio.dataFolder).filePath("Types.ini"), {"rock", "Jingle", "music"});
    studio.activate();
    ShuffleRotation& rotation = engine().shuffleRotation();
    rotation.FormActivate(studio.dataFolder);
    // The types come from Types.ini sorted without regard to case.
    EXPECT_EQ(rotation.types(), QStringList({"Jingle", "music", "rock"}));
}

// A planned show handed to a studio in shuffle mode (copied over the current
// playlist as Runorder's "Save Playlist as" copies a list) ends shuffle mode
// as Load Playlist does: it plays to its own end marker and gets no picks,
// whether it came while an item of the shuffle list was on air (after a
// crash's resume) or while the shuffle list waited for START.
class HandedOverList : public Shuffle, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HandedOverList, EndsShuffleModeAndKeepsItsOwnEnd)
{
    // The parameter chooses whether the show arrives while a shuffle item resumed after a restart
    // is on air, or before START.
    const bool onAir = GetParam();
    studio.activate();
    startShuffle({"Music", "Jingle"});
    if (onAir) {
        engine().VrDemoButtonStartClick();
        // Waits until two items have gone to the link, then restarts the studio as after a crash;
        // one deck resumes playing.
        ASSERT_TRUE(studio.tickUntil([&] { return studio.link.songs.size() == 2; }, 200));
        studio.restart();
        studio.activate();
        ASSERT_EQ(engine().shufflePanelCaption(), "Shuffle Mode");
        studio.tick(10);
        ASSERT_EQ(studio.playingCount(), 1);
    }
    std::vector<Row> show;
    for (int n = 1; n <= 8; ++n)
        show.push_back(test::item(QStringLiteral("Show %1").arg(n), 10));
    const QString saved = studio.writeSavedPlaylist("Morning Show", show);
    // The saved show is copied over the current playlist file, and the next tick notices the new
    // list.
    dbase::copyTableFile(saved, QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist));
    studio.tick();

    EXPECT_EQ(engine().shufflePanelCaption(), "Playlist Mode");
    EXPECT_EQ(linefile::read(studio.root.file("SafeRecovery.ini")),
              QStringList({"YES", onAir ? "TRUE" : "FALSE", "FALSE"}));
    EXPECT_TRUE(
        engine().message().endsWith("Shuffle mode is off: the new list plays to its own end."))
        << engine().message().toStdString();
    // Without an item on air, START must be pressed to play the show.
    if (!onAir)
        engine().VrDemoButtonStartClick();
    studio.tick(600);
    QStringList expected;
    for (const Row& row : show)
        expected << row.item.artist;
    expected << "End of Playlist"
             << "Created";
    // After 60 s the stored list holds the show's rows and its own trailer only: no shuffle pick
    // was added.
    EXPECT_EQ(studio.storedColumn("ARTIST"), expected);
    EXPECT_EQ(linefile::read(studio.root.file("SafeRecovery.ini")),
              QStringList({"YES", "TRUE", "FALSE"}));
}

INSTANTIATE_TEST_SUITE_P(ShuffleMode, HandedOverList, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WhileAShuffleItemIsOnAir" : "BeforeStart";
});

TEST(ShuffleTopUp, WaitsWhileThePlaylistIsBusyAndRunsOnce)
{
    test::Studio studio;
    // A picker over a studio that was never activated is enough here, because only the top-up
    // request is tested.
    Picker picker(studio, {"Music"});
    // takeTopUp's argument is whether the playlist is busy. With no request it returns false.
    EXPECT_FALSE(picker.shuffle.takeTopUp(false));
    picker.shuffle.requestTopUp();
    // While the list is busy the request is kept, not spent: it is taken once at the first call
    // that is not busy, and then it is cleared.
    EXPECT_FALSE(picker.shuffle.takeTopUp(true));
    EXPECT_FALSE(picker.shuffle.takeTopUp(true));
    EXPECT_TRUE(picker.shuffle.takeTopUp(false));
    EXPECT_FALSE(picker.shuffle.takeTopUp(false));
}

} // namespace
} // namespace kelvo
