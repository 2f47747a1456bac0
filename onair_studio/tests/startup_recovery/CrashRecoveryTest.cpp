/*
 * Tests that the on-air engine turns its crash-recovery file on when playout starts and off on
 * exit, and that a later start resumes at the right row. Each case builds a fresh Studio fixture,
 * writes a playlist, activates it and drives the engine through button and key calls and clock
 * ticks. A crash is modelled by calling restart and then activate on the same Studio, so the files
 * the first run left are what the second run reads. The checks cover the raw bytes of
 * SafeRecovery.ini, the engine's TITLE field, how many decks play, the air-time grid and the songs
 * announced over the link. A last test covers a zero-length current playlist file at start-up.
 */
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;
using test::liveBreak;
using test::Studio;

// Returns the raw bytes, so comparisons include the CRLF line endings as well as the words.
QByteArray recoveryFile(const Studio& studio)
{
    return readWholeFile(studio.root.file("SafeRecovery.ini"));
}

TEST(CrashRecovery, EveryWayOfStartingAPlaylistTurnsRecoveryOnAndExitTurnsItOff)
{
    struct Path
    {
        const char* what;
        std::function<void(OnAirEngine&)> start;
    };
    // Each entry is one way of starting playout, and each is run against a fresh Studio so no file
    // from an earlier entry is read.
    const Path paths[] = {
        {"START", [](OnAirEngine& e) { e.VrDemoButtonStartClick(); }},
        {"Enter", [](OnAirEngine& e) { e.FormKeyPress("\r", Qt::NoModifier); }},
        {"Ctrl+Enter", [](OnAirEngine& e) { e.FormKeyDown(Qt::Key_Enter, Qt::ControlModifier); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        Studio studio;
        const QString saved = studio.writeSavedPlaylist("Morning", {item("A", 60), item("B", 60)});
        studio.activate();
        studio.engine().loadPlaylist(saved);
        EXPECT_FALSE(QFileInfo::exists(studio.root.file("SafeRecovery.ini")))
            << "loading a playlist leaves the recovery file as it was";
        path.start(studio.engine());
        EXPECT_TRUE(studio.playing(1));
        // Starting playout writes three CRLF-terminated lines.
        EXPECT_EQ(recoveryFile(studio), QByteArray("YES\r\nTRUE\r\nFALSE\r\n"));
        // The exit asks for confirmation, so the answer is queued before the click; ASSERT because
        // the final check only means something once the exit has gone through.
        studio.dialogs.answerConfirm(true);
        ASSERT_TRUE(studio.engine().VrDemoButtonExitClick());
        EXPECT_EQ(recoveryFile(studio), QByteArray("NO\r\n"));
    }
}

// One run is killed where each case says; the next one resumes by itself.
TEST(CrashRecovery, ARestartResumesAtTheItemOnAirOrWhereItsCueOutLed)
{
    struct Case
    {
        const char* what;
        std::vector<test::Row> rows;
        // The first run is killed once this holds.
        std::function<bool(Studio&)> crashWhen;
        QString resumedTitle; // the cursor row after the restart
        bool plays;           // something is on air at once
        QStringList songs;    // every song announced, both runs
    };
    // Builds a crash point: true once the named title is on the current deck and that deck has
    // played at least the given seconds.
    const auto onAirFor = [](const QString& title, double seconds) {
        return [title, seconds](Studio& s) {
            return s.engine().field("TITLE") == title &&
                   s.engine().player(s.engine().flags().CurrentDeck).position() >= seconds;
        };
    };
    const auto song = [](const QString& name) {
        // An announced song is artist, title, category and duration joined by '|'; the duration
        // matches the 10-second items used below.
        return QStringList{name + " Artist", name, "Music", "00:00:10"}.join('|');
    };
    // In the first case the crash comes 4 s into C, so C is announced again after the restart and
    // appears twice. In the second the list has ended, so the cursor stays on B, nothing plays and
    // nothing new is announced.
    const Case cases[] = {
        {"the third item plays",
         {item("A", 10), item("B", 10), item("C", 10), item("D", 10)},
         onAirFor("C", 4),
         "C",
         true,
         {song("A"), song("B"), song("C"), song("C")}},
        {"the list has ended",
         {item("A", 10), item("B", 10)},
         [](Studio& s) { return s.engine().flags().EndReached; },
         "B",
         false,
         {song("A"), song("B")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Studio studio;
        studio.writePlaylist(c.rows);
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        // A failed ASSERT here ends the whole test, not just this case, since it returns from the
        // test body.
        ASSERT_TRUE(studio.tickUntil([&] { return c.crashWhen(studio); }, 600));
        // A few more ticks after the crash point, so the crash does not land exactly on the tick
        // where the condition first held.
        studio.tick(5);

        studio.restart();
        studio.activate();
        EXPECT_EQ(studio.engine().field("TITLE"), c.resumedTitle);
        studio.tick(3);
        EXPECT_EQ(studio.playingCount(), c.plays ? 1 : 0);
        EXPECT_EQ(studio.link.songs, c.songs);
        // After the resume the file still holds the three on lines, so a second crash would resume
        // again.
        EXPECT_EQ(recoveryFile(studio), QByteArray("YES\r\nTRUE\r\nFALSE\r\n"));
    }
}

// A crash while a live break waits must leave the break waiting: nothing plays on its own, and
// START moves on to the row after the break.
TEST(CrashRecovery, AResumeAtALiveBreakGoesOnWithStartAsTheBreakWould)
{
    Studio studio;
    studio.writePlaylist({item("A", 10), liveBreak("00:01:00"), item("B", 10)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().LiveBreakPending; }, 200));
    studio.restart();
    studio.activate();
    EXPECT_TRUE(studio.engine().flags().LiveBreakPending);
    studio.tick(10);
    EXPECT_EQ(studio.playingCount(), 0);
    studio.engine().VrDemoButtonStartClick();
    studio.tick();
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_EQ(studio.playingCount(), 1);
}

// After a resume, as in any playout, each row the grid shows has its air
// time beside it: the row resumed the time it started again, the rows after
// it the times they will start; after the next advance the row resumed keeps
// its time and the new row has the advance's.
// A grid line: its row's title and the air time, in seconds after the
// resume or the advance; kNone for "00:00:00", kResumed for the resume's time.
using AirLine = std::pair<QString, int>;
// Both sentinels are negative, so they cannot collide with any real offset, which is always zero
// or more.
constexpr int kNone = -1;
constexpr int kResumed = -2;

// The grid's first lines and their air times, counted from `from`.
void expectAirLines(Studio& studio, const std::vector<AirLine>& lines, int from, int resumedAt)
{
    const auto grid = studio.engine().gridLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [title, seconds] = lines[i];
        // Grid entries are 0-based, but airTimes() is addressed by 1-based line numbers.
        const int line = int(i) + 1;
        // An empty title skips the title check and is used for the blank line after the last row,
        // where only the "00:00:00" time is checked.
        if (!title.isEmpty()) {
            EXPECT_EQ(grid.at(i).title.toStdString(), title.toStdString()) << "line " << line;
        }
        // For example, with from = 36000 and seconds = 60, the expected text is
        // secondsToTimeText(36060).
        const QString time = seconds == kNone      ? QString("00:00:00")
                             : seconds == kResumed ? secondsToTimeText(resumedAt)
                                                   : secondsToTimeText(from + seconds);
        EXPECT_EQ(studio.engine().airTimes().text(line).toStdString(), time.toStdString())
            << "line " << line;
    }
}

TEST(CrashRecovery, EachRowShowsItsAirTimeAfterAResume)
{
    using Line = AirLine;
    struct Case
    {
        const char* what;
        std::vector<test::Row> rows;
        std::function<bool(Studio&)> crashWhen;
        std::vector<Line> resumed;
        std::vector<Line> advanced;
    };
    const auto minute = [](const char* name) { return item(name, 60); };
    const QString liveBreakTitle = playlist::kDefaultLiveBreakComment;
    // In the first case B is resumed at the resume time and C, D and E follow at 60-second steps;
    // after the advance B keeps its resume time and C takes the advance's. In the second the
    // one-minute break comes first, so C starts 60 s after the resume and moves to 0 once the
    // break is left.
    const Case cases[] = {
        // The grid shows the list's last rows.
        {"the second of five items plays",
         {minute("A"), minute("B"), minute("C"), minute("D"), minute("E")},
         [](Studio& s) {
             return s.engine().field("TITLE") == "B" &&
                    s.engine().player(s.engine().flags().CurrentDeck).position() >= 5;
         },
         {{"B", 0}, {"C", 60}, {"D", 120}, {"E", 180}, {"", kNone}},
         {{"B", kResumed}, {"C", 0}}},
        // The item before the break had ended: the break is where playout resumes.
        {"a live break waits after the second item",
         {minute("A"), minute("B"), liveBreak("00:01:00"), minute("C"), minute("D"), minute("E"),
          minute("F"), minute("G")},
         [](Studio& s) { return s.engine().flags().LiveBreakPending; },
         {{liveBreakTitle, 0}, {"C", 60}, {"D", 120}, {"E", 180}, {"F", 240}, {"G", 300}},
         {{liveBreakTitle, kResumed},
          {"C", 0},
          {"D", 60},
          {"E", 120},
          {"F", 180},
          {"G", 240},
          {"", kNone}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Studio studio;
        studio.writePlaylist(c.rows);
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        ASSERT_TRUE(studio.tickUntil([&] { return c.crashWhen(studio); }, 2000));
        studio.restart();
        studio.activate();
        const auto now = [&] {
            // Seconds since midnight on the fixture's clock, the same unit as the offsets in the
            // cases.
            return studio.clock.wallTime().time().msecsSinceStartOfDay() / 1000;
        };
        // Taken once, right after the restart, because the resumed row must keep this time even
        // after the advance.
        const int resumedAt = now();
        expectAirLines(studio, c.resumed, resumedAt, resumedAt);
        // A break goes on with START, an item by itself.
        if (studio.engine().flags().LiveBreakPending)
            studio.engine().VrDemoButtonStartClick();
        // The advance is complete when the title matches the second expected line, which is the
        // row after the resumed one.
        ASSERT_TRUE(studio.tickUntil(
            [&] { return studio.engine().field("TITLE") == c.advanced.at(1).first; }, 2000));
        // now() is read straight after the advance, so the offsets of the advanced lines count
        // from that moment.
        expectAirLines(studio, c.advanced, now(), resumedAt);
    }
}

// Both recovery files are written by hand, as a crashed run would leave them. The row file holds a
// row number, artist, title and state: a wrong row number is corrected by a match on artist and
// title, PAST CUE-OUT moves on to the next row, and an unmatched or unparsable record falls back
// to the first row.
TEST(CrashRecovery, TheItemIsFoundAgainWhenTheEditorMovedItAndTheFirstRowServesWhenItIsGone)
{
    struct Case
    {
        const char* what;
        QStringList rowFile;
        QString resumedTitle;
        bool told;
    };
    const Case cases[] = {
        {"its own record", {"3", "C Artist", "C", "ON AIR"}, "C", false},
        {"moved one row down", {"2", "C Artist", "C", "ON AIR"}, "C", false},
        {"past its cue-out", {"3", "C Artist", "C", "PAST CUE-OUT"}, "D", false},
        {"no longer in the list", {"3", "Gone Artist", "Gone", "ON AIR"}, "A", true},
        {"an unreadable file", {"three", "C Artist", "C", "ON AIR"}, "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Studio studio;
        studio.writePlaylist({item("A", 10), item("B", 10), item("C", 10), item("D", 10)});
        test::writeFile(studio.root.file("SafeRecovery.ini"), "YES\r\nTRUE\r\nFALSE\r\n");
        linefile::write(studio.root.file("SafeRecoveryRow.ini"), c.rowFile);
        studio.activate();
        EXPECT_EQ(studio.engine().field("TITLE"), c.resumedTitle);
        // In every case one deck plays at once, fallback included.
        EXPECT_TRUE(studio.playing(1));
        // Only the case where the item has left the list shows the "no longer in the playlist"
        // message; an unreadable file falls back without one.
        EXPECT_EQ(studio.engine().message().contains("is no longer in the playlist"), c.told)
            << studio.engine().message().toStdString();
    }
}

TEST(CrashRecovery, ShufflePlayResumesAtTheItemOnAirNotAtTheListsFirstRow)
{
    Studio studio;
    std::vector<test::Row> library;
    for (int n = 1; n <= 12; ++n)
        library.push_back(item(QStringLiteral("Song %1").arg(n), 5));
    studio.writeLibrary(library);
    // The playlist is emptied and the shuffle settings files are removed, so shuffle starts from a
    // rotation holding only "Music".
    studio.emptyCurrentPlaylist();
    for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
        QFile::remove(QDir(studio.dataFolder).filePath(name));
    studio.activate();
    ASSERT_EQ(studio.engine().shuffleRotation().add("Music"), "");
    studio.engine().shuffleManagerClosed(true);
    studio.tick();
    ASSERT_TRUE(studio.engine().flags().ShuffleMode);
    studio.engine().VrDemoButtonStartClick();
    // A few items have aired; the fourth is on air.
    int started = 0;
    QString previous;
    // Counts each new title that comes on air while exactly one deck plays, and stops once the
    // fourth has started.
    ASSERT_TRUE(studio.tickUntil(
        [&] {
            const QString title = studio.engine().field("TITLE");
            if (studio.playingCount() == 1 && title != previous) {
                previous = title;
                ++started;
            }
            return started == 4;
        },
        2000));
    studio.tick(10);
    const QString onAir = studio.engine().field("TITLE");
    const std::uint32_t onAirRow = studio.data().CPlaylistTable()->recNo();
    // The row must be past the first, otherwise resuming at row 1 could not be told apart from
    // resuming at the item on air.
    ASSERT_GT(onAirRow, 1u);

    studio.restart();
    studio.activate();
    EXPECT_EQ(studio.engine().shufflePanelCaption(), "Shuffle Mode");
    EXPECT_EQ(studio.data().CPlaylistTable()->recNo(), onAirRow);
    EXPECT_EQ(studio.engine().field("TITLE"), onAir);
    studio.tick(2);
    EXPECT_EQ(studio.playingCount(), 1);
    // Section 1 of an announced song is its title, given the artist|title|category|duration
    // layout.
    EXPECT_EQ(studio.link.songs.last().section('|', 1, 1), onAir);
}

TEST(StartUp, AnEmptyCurrentPlaylistFileIsMadeAnewAndTheStudioStarts)
{
    Studio studio;
    const QString current = QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist);
    // A zero-byte file, as a write cut short would leave it.
    test::writeFile(current, {});
    studio.dialogs.expectNotice(
        "The current playlist was an empty file, as a crash or a full disk leaves it while it "
        "is written, and was made anew from EmptyPlaylist.dbf. Load a playlist to go on air.");
    studio.activate();
    // Fails if the expected notice was never shown.
    studio.dialogs.verifyAllUsed();
    // Equal sizes show the current playlist was copied from the empty-playlist template.
    EXPECT_EQ(QFileInfo(current).size(),
              QFileInfo(QDir(studio.dataFolder).filePath(playlist::kEmptyPlaylist)).size());
    studio.engine().VrDemoButtonStartClick();
    // With only the template loaded, START reports that no playlist is loaded instead of starting
    // playout.
    EXPECT_TRUE(
        studio.engine().message().endsWith("No playlist is loaded: use Load Playlist first."));
    studio.engine().loadPlaylist(QDir(studio.root.folder()).filePath("playlists/Morning Show.dbf"));
    studio.engine().VrDemoButtonStartClick();
    // Once a real playlist is loaded, START must bring one deck on air within 10 ticks.
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playingCount() == 1; }, 10));
}

} // namespace
} // namespace kelvo
