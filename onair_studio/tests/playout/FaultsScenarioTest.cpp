#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TimeText.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvo {
namespace {

using test::item;
using test::liveBreak;
using test::Studio;

int playCount(const Studio& studio)
{
    int count = 0;
    for (const auto& call : studio.players.log().calls())
        count += call.kind == SimulatedMediaCall::Kind::Play;
    return count;
}

TEST(PlayoutFaults, MissingFilesArePassedButALiveBreakAfterOneStillStops)
{
    Studio studio;
    auto missing = item("Missing", 10);
    missing.fileSeconds.reset();
    studio.writePlaylist({item("A", 5), missing, liveBreak("00:01:00"), item("B", 5)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().LiveBreakPending; }, 100));
    studio.tick(100);
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_EQ(studio.engine().field("ARTIST"), "DJ Live Break");
    studio.engine().VrDemoButtonStartClick();
    studio.tick();
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_EQ(studio.playingCount(), 1);
}

TEST(PlayoutFaults, AFileShorterThanItsTimeOrUnplayableGoesOnToTheNextItem)
{
    Studio studio;
    auto shortFile = item("Short", 60);
    shortFile.fileSeconds = 5;
    auto broken = item("Broken", 30);
    studio.writePlaylist({shortFile, broken, item("B", 30)});
    SimulatedMedia bad;
    bad.openError = "The file cannot be played.";
    studio.players.catalogue().add(QDir(studio.audioFolder()).filePath("Broken.mp3"), bad);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(45);
    EXPECT_EQ(studio.engine().field("TITLE"), "Short");
    // The file ends at 5 s: the next rows follow at once, no dead air.
    studio.tick(10);
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_EQ(studio.playingCount(), 1);
}

TEST(PlayoutFaults, AListWithoutTrailerRowsEndsCleanlyAfterItsLastItem)
{
    Studio studio;
    studio.writePlaylist({item("A", 5), item("B", 5)}, false);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(300);
    EXPECT_TRUE(studio.engine().flags().EndReached);
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_EQ(playCount(studio), 2);
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
}

TEST(PlayoutFaults, NoFreeDeckRetriesOnTheNextTickInsteadOfLosingTheRow)
{
    Studio studio;
    // A fades out for 10 s on deck 1; B's file ends on deck 2 in the very tick
    // C reaches its cue-out on deck 3, before the fade tick frees deck 2.
    studio.writePlaylist({item("A", 30, "00:00:03", "0", "10"), item("B", 5, "00:00:03", "0", "0"),
                          item("C", 30, "00:00:03", "0", "0"), item("D", 30)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "D"; }, 200));
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().CurrentDeck != 0; }, 200));
    studio.tick(5);
    const int deck = studio.engine().flags().CurrentDeck;
    EXPECT_TRUE(studio.playing(deck));
    EXPECT_TRUE(studio.engine().player(deck).url().endsWith("D.mp3"));
}

TEST(PlayoutFaults, BadFadeFieldsFadeInAtOnceAndOutOverFiveSeconds)
{
    Studio studio;
    studio.writePlaylist(
        {item("A", 30, "00:00:05", "x", "?"), item("B", 30, "00:00:00", "0", "0")});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick();
    EXPECT_EQ(studio.engine().slider(1), 1000);
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playing(2); }, 100));
    studio.tick(3);
    const auto trace = studio.volumes(1, 0);
    // Step 20 on the 0..1000 scale: two on the player's scale per tick.
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[trace.size() - 2] - trace.back(), 2);
}

TEST(PlayoutFaults, AnErrorInsideATickIsReportedOnceAndPlayoutGoesOn)
{
    Studio studio;
    studio.link.failSends = true;
    studio.writePlaylist({item("A", 5), item("B", 5), item("C", 5)});
    studio.dialogs.expectNotice("The broadcaster did not answer.");
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(130);
    EXPECT_EQ(studio.link.songs.size(), 3);
    EXPECT_EQ(playCount(studio), 3);
    studio.dialogs.verifyAllUsed();
}

// A paths file overwritten with binary data names no folder: the items are
// skipped one by one, and the operator learns once why none is found.
TEST(PlayoutFaults, ABinaryPathsFileIsToldOnceAndItsItemsAreSkipped)
{
    Studio studio;
    studio.writePlaylist({item("A", 5), item("B", 5)});
    const QString pathsFile = studio.root.file("Kelvo.ini");
    writeFileAtomically(pathsFile, QByteArray::fromHex("7f454c46020101000000") + "/srv/audio\r\n");
    studio.dialogs.expectNotice(
        QStringLiteral("The suite paths file %1 cannot be read: it holds binary data, not the "
                       "playlist and audio folders. No audio file can be found until the folders "
                       "are saved again with the Kelvo Database Connector.")
            .arg(pathsFile));
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(30);
    studio.dialogs.verifyAllUsed();
    EXPECT_EQ(playCount(studio), 0);
    const QStringList& told = studio.engine().messages();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& line) {
        return line.endsWith("Skipped \"B.mp3\" (B Artist - B): no audio folder holds the file.");
    })) << told.join('\n').toStdString();
}

// A paths file that cannot be read at all is told by its own reason.
TEST(PlayoutFaults, APathsFileThatCannotBeReadIsToldAndEndsTheStart)
{
    Studio studio;
    const QString pathsFile = studio.root.file("Kelvo.ini");
    ASSERT_TRUE(QFile::remove(pathsFile));
    ASSERT_TRUE(QDir().mkdir(pathsFile));
    studio.dialogs.expectError(QStringLiteral("Cannot open %1: it is a folder.").arg(pathsFile));
    EXPECT_EQ(studio.engine().FormActivate(), StudioStartup::Outcome::EndProgram);
    studio.dialogs.verifyAllUsed();
}

TEST(PlayoutFaults, AFailedLoadLeavesTheListAndTheStateAsTheyWere)
{
    Studio studio;
    studio.writePlaylist({item("A", 60), item("B", 60)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(10);
    const QString missing = QDir(studio.root.folder()).filePath("nowhere.dbf");
    studio.dialogs.expectError(QStringLiteral("The playlist could not be loaded: The table %1 does "
                                              "not exist.")
                                   .arg(missing));
    studio.engine().loadPlaylist(missing);
    studio.dialogs.verifyAllUsed();
    EXPECT_TRUE(studio.engine().flags().PlayoutRunning);
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
}

TEST(PlayoutFaults, ADynamicMeasurementBelongsToTheRowThatStartedIt)
{
    Studio studio;
    auto dynamic = item("News", 180, "00:00:02");
    dynamic.item.type = "Dynamic";
    dynamic.fileSeconds = 250;
    studio.writePlaylist({dynamic, item("B", 30)});
    SimulatedMedia slow;
    slow.durationSeconds = 250;
    slow.durationDelayMs = 10000;
    studio.players.catalogue().add(QDir(studio.audioFolder()).filePath("News.mp3"), slow);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(200);
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_FALSE(studio.engine().dynamicLed());
    EXPECT_EQ(studio.storedColumn("TIME").mid(0, 2), (QStringList{"00:03:00", "00:00:30"}));
}

TEST(PlayoutFaults, LoadPlaylistWhilePlayingAndStartFadesTheOldDeckAtTheManualSpeed)
{
    Studio studio;
    studio.writePlaylist({item("A", 60)});
    const QString saved = studio.writeSavedPlaylist("Evening", {item("E1", 60), item("E2", 60)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(20);
    studio.engine().loadPlaylist(saved);
    studio.tick(10);
    EXPECT_TRUE(studio.playing(1));
    EXPECT_EQ(studio.engine().field("TITLE"), "E1");
    EXPECT_EQ(studio.engine().airTimes().text(1), "00:00:00");
    const std::size_t mark = studio.logSize();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(3);
    EXPECT_TRUE(studio.playing(2));
    // ManFadeSecs 3: step 33.
    const auto fall = studio.volumes(1, mark);
    ASSERT_GE(fall.size(), 2u);
    EXPECT_EQ(fall[0], 96);
    EXPECT_EQ(fall[1], 93);
}

TEST(PlayoutFaults, MissingAndDamagedFilesAreSkippedUnannouncedAndTheOperatorIsToldWhy)
{
    // The operations timer may start the next item on the deck that just
    // failed before the displays timer has looked at that deck.
    const std::array<std::array<int, 3>, 2> orders{{{0, 1, 2}, {1, 0, 2}}};
    for (const auto& order : orders)
        for (const bool realistic : {false, true}) {
            SCOPED_TRACE(realistic ? "realistic players" : "instant players");
            SCOPED_TRACE(order[0] == 0 ? "displays first" : "operations first");
            Studio studio;
            const auto tickUntil = [&](const std::function<bool()>& condition, int maxTicks) {
                for (int i = 0; i < maxTicks && !condition(); ++i)
                    studio.tick(1, order);
                return condition();
            };
            if (realistic)
                studio.useRealisticPlayers();
            auto missing = item("Missing", 10);
            missing.fileSeconds.reset();
            auto damaged = item("Damaged", 10);
            damaged.fileSeconds.reset();
            studio.writeDamagedFile("Damaged.mp3");
            studio.writePlaylist({item("A", 5), missing, damaged, item("B", 5)});
            studio.activate();
            studio.engine().VrDemoButtonStartClick();
            ASSERT_TRUE(tickUntil([&] { return studio.engine().field("TITLE") == "B"; }, 100));
            // B follows A at once: its start lies within A's last half second.
            EXPECT_TRUE(studio.playing(1) || studio.playing(2));
            ASSERT_TRUE(tickUntil([&] { return studio.link.songs.size() == 2; }, 10));
            EXPECT_EQ(studio.link.songs,
                      (QStringList{"A Artist|A|Music|00:00:05", "B Artist|B|Music|00:00:05"}));
            const QStringList told = studio.engine().messages();
            ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
            EXPECT_TRUE(
                told[0].endsWith("Skipped \"Missing.mp3\" (Missing Artist - Missing): no audio "
                                 "folder holds the file."))
                << told[0].toStdString();
            EXPECT_TRUE(
                told[1].contains("Skipped \"Damaged.mp3\" (Damaged Artist - Damaged): Could "
                                 "not determine type of stream"))
                << told[1].toStdString();
            EXPECT_EQ(studio.engine().message(), told[1]);
        }
}

// A damaged file often plays for a moment: whether listeners are told of it
// depends on whether any of it was heard; the operator is told either way.
TEST(PlayoutFaults, AnItemThatBreaksOffInItsFirstSecondsIsToldAndTheNextFollows)
{
    struct Case
    {
        const char* what;
        int time;
        double fileSeconds;
        bool announced;
        QString told; // the end of the message line; empty: nothing told
    };
    const Case cases[] = {
        {"heard for a moment", 20, 0.35, true,
         "Skipped \"Damaged.mp3\" (Damaged Artist - Damaged): the file broke off after 0.3 s, "
         "before its cue-out at 00:00:20."},
        {"never heard", 20, 0.05, false,
         "Skipped \"Damaged.mp3\" (Damaged Artist - Damaged): the player stopped before it "
         "played."},
        {"a length rounded up in its TIME", 5, 4.6, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Studio studio;
        auto damaged = item("Damaged", c.time);
        damaged.fileSeconds = c.fileSeconds;
        studio.writePlaylist({damaged, item("B", 5)});
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "B"; }, 100));
        studio.tick(2);
        EXPECT_EQ(studio.playingCount(), 1);
        QStringList songs{"B Artist|B|Music|00:00:05"};
        if (c.announced)
            songs.prepend(
                QStringLiteral("Damaged Artist|Damaged|Music|%1").arg(secondsToTimeText(c.time)));
        EXPECT_EQ(studio.link.songs, songs);
        if (c.told.isEmpty()) {
            EXPECT_EQ(studio.engine().messages(), QStringList{});
        } else {
            ASSERT_EQ(studio.engine().messages().size(), 1);
            EXPECT_TRUE(studio.engine().message().endsWith(c.told))
                << studio.engine().message().toStdString();
        }
    }
}

TEST(PlayoutFaults, AFailedStartIsToldEvenWhenTheNextItemTakesItsDeckAtOnce)
{
    // Nothing else plays, so the operations timer starts the next item on the
    // deck that just failed, before the displays timer has looked at it.
    for (const bool realistic : {false, true}) {
        SCOPED_TRACE(realistic ? "realistic players" : "instant players");
        Studio studio;
        if (realistic)
            studio.useRealisticPlayers();
        auto damaged = item("Damaged", 10);
        damaged.fileSeconds.reset();
        studio.writeDamagedFile("Damaged.mp3");
        studio.writePlaylist({damaged, item("B", 5)});
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        for (int i = 0; i < 40 && studio.link.songs.isEmpty(); ++i)
            studio.tick(1, {1, 0, 2});
        EXPECT_EQ(studio.link.songs, QStringList{"B Artist|B|Music|00:00:05"});
        const QStringList told = studio.engine().messages();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains("Skipped \"Damaged.mp3\" (Damaged Artist - Damaged): "))
            << told[0].toStdString();
    }
}

TEST(PlayoutFaults, ALengthThePlayerDoesNotKnowYetIsNeverReached)
{
    Studio studio;
    studio.useRealisticPlayers();
    // Neither the cue-out nor TIME tells where the item ends: its player does, 2 s late.
    auto unknown = item("Unknown", 10);
    unknown.item.time = "?";
    studio.writePlaylist({unknown, item("B", 10)});
    studio.activate();
    const std::int64_t start = studio.clock.nowMs();
    studio.engine().VrDemoButtonStartClick();
    studio.tick(25);
    EXPECT_EQ(studio.engine().field("TITLE"), "Unknown");
    EXPECT_TRUE(studio.playing(1));
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "B"; }, 200));
    // Half a second before the end of the 10 s file that began after 0.8 s.
    EXPECT_GE(studio.clock.nowMs() - start, 10300);
}

TEST(PlayoutFaults, AStartWhileTheLastOneIsStillStartingTakesTheNextDeckAtOnce)
{
    Studio studio;
    studio.useRealisticPlayers();
    studio.writePlaylist({item("A", 60), item("B", 60), item("C", 60)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    studio.tick();
    const std::size_t mark = studio.logSize();
    studio.engine().VrDemoButtonStartClick();
    // Deck 1 is busy while its player starts: B goes to deck 2 at once.
    const auto& calls = studio.players.log().calls();
    ASSERT_GT(calls.size(), mark);
    EXPECT_TRUE(std::any_of(calls.begin() + long(mark), calls.end(), [](const auto& call) {
        return call.player == 2 && call.kind == SimulatedMediaCall::Kind::Play;
    }));
    // A still comes on air and fades out at the manual speed under B.
    studio.tick(10);
    EXPECT_EQ(studio.playingCount(), 2);
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playingCount() == 1; }, 50));
    EXPECT_TRUE(studio.playing(2));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_EQ(studio.link.songs.size(), 2);
}

TEST(PlayoutFaults, AListCutShortIsReportedOnceAtStartUpAndAtLoadAndPlaysItsWholeRows)
{
    Studio studio;
    studio.writePlaylist({item("A", 5), item("B", 5), item("C", 5)});
    const QString saved = studio.writeSavedPlaylist("Cut", {item("D", 5), item("E", 5)});
    // Each cut loses the end mark, one whole row and part of another.
    const auto cut = [](const QString& path) {
        QByteArray bytes = readWholeFile(path);
        bytes.chop(1 + 478 + 200);
        writeFileAtomically(path, bytes);
    };
    cut(QDir(studio.dataFolder).filePath("CurrentPlaylist.dbf"));
    cut(saved);
    const QString report = "The table CurrentPlaylist.dbf is damaged: its header counts 5 rows "
                           "but the file holds only 3 whole rows. The table was opened with "
                           "those 3 rows.";
    studio.dialogs.expectNotice(report);
    studio.activate();
    studio.dialogs.verifyAllUsed();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().EndReached; }, 300));
    EXPECT_EQ(studio.link.songs.size(), 3);

    studio.dialogs.expectNotice(QStringLiteral("The table CurrentPlaylist.dbf is damaged: its "
                                               "header counts 4 rows but the file holds only 2 "
                                               "whole rows. The table was opened with those 2 "
                                               "rows. It was loaded from %1.")
                                    .arg(saved));
    studio.engine().loadPlaylist(saved);
    studio.dialogs.verifyAllUsed();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().EndReached; }, 300));
    EXPECT_EQ(studio.link.songs.size(), 5);
}

// A FIFO in place of rotation.dat would hold the start-up in open() for
// ever: the studio says what is wrong and plays. (Should the open block, a
// writer sets it free after a while and the test fails instead of hanging.)
TEST(StartUp, ARotationMemoryThatIsNoRegularFileIsToldAndTheStudioPlays)
{
    Studio studio;
    studio.writePlaylist({item("A", 5), item("B", 5)});
    const QString fifo = QDir(studio.dataFolder).filePath("rotation.dat");
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    std::promise<void> started;
    std::thread watchdog([&, done = started.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    studio.dialogs.expectError(
        QStringLiteral("Cannot open %1: it is not a regular file.").arg(fifo));
    studio.activate();
    started.set_value();
    watchdog.join();
    studio.dialogs.verifyAllUsed();
    EXPECT_TRUE(studio.engine().started());
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().EndReached; }, 300));
    EXPECT_EQ(studio.link.songs.size(), 2);
    QFile::remove(fifo);
}

TEST(EmptyPlaylist, EveryOperationIsHarmlessAndLoadPlaylistFillsTheListForStart)
{
    Studio studio;
    studio.emptyCurrentPlaylist();
    studio.activate();
    OnAirEngine& engine = studio.engine();
    engine.VrDemoButtonStartClick();
    EXPECT_TRUE(engine.message().endsWith("No playlist is loaded: use Load Playlist first."))
        << engine.message().toStdString();
    engine.VrDemoButtonStopClick();
    engine.CancelHold();
    engine.VrDemoButtonPriorClick();
    engine.VrDemoButtonNextClick();
    engine.PanelDropNowClick();
    engine.PanelDropNextClick();
    engine.PanelDropNextClick();
    studio.tick(30);
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_TRUE(studio.link.songs.isEmpty());
    EXPECT_EQ(engine.gridLines()[0].artist, "");
    EXPECT_EQ(engine.cursorLine(), 0);

    engine.loadPlaylist(QDir(studio.root.folder()).filePath("playlists/Morning Show.dbf"));
    EXPECT_EQ(engine.message(), "");
    EXPECT_EQ(engine.gridLines()[0].title, "Morning ID");
    EXPECT_EQ(engine.gridLines()[1].title, "Blue Horizon");
    EXPECT_EQ(engine.cursorLine(), 1);
    engine.VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playingCount() == 1; }, 10));
    EXPECT_TRUE(engine.player(1).url().endsWith("Top of the Hour.wav"));
    studio.tick();
    EXPECT_EQ(studio.link.songs, QStringList{"Station|Morning ID|Jingle|00:00:03"});
}

TEST(StartUp, CrashRecoveryResumesPlayoutAtOnce)
{
    struct Case
    {
        QByteArray file;
        bool resumes;
        QString caption;
    };
    const Case cases[] = {
        {"YES\r\nTRUE\r\nFALSE\r\n", true, "Playlist Mode"},
        {"YES\r\nFALSE\r\nTRUE\r\n", true, "Shuffle Mode"},
        {"YES\r\nFALSE\r\nFALSE\r\n", false, "Playlist Mode"},
        {"NO\r\n", false, "Playlist Mode"},
    };
    for (const Case& c : cases) {
        Studio studio;
        studio.writePlaylist({item("A", 60), item("B", 60)});
        test::writeFile(studio.root.file("SafeRecovery.ini"), c.file);
        studio.activate();
        EXPECT_EQ(studio.engine().flags().PlayoutRunning, c.resumes) << c.file.toStdString();
        EXPECT_EQ(studio.engine().shufflePanelCaption(), c.caption) << c.file.toStdString();
        studio.tick();
        EXPECT_EQ(studio.playing(1), c.resumes) << c.file.toStdString();
        EXPECT_EQ(studio.link.connects, 1);
    }
}

TEST(StartUp, ConfirmedExitWritesTheFilesAndCancelWritesNothing)
{
    Studio studio;
    studio.writePlaylist({item("A", 60)});
    test::writeFile(studio.root.file("SafeRecovery.ini"), "YES\r\nTRUE\r\nFALSE\r\n");
    studio.activate();
    studio.engine().setClockMode(2);
    studio.dialogs.answerConfirm(false);
    EXPECT_FALSE(studio.engine().VrDemoButtonExitClick());
    EXPECT_EQ(readWholeFile(studio.root.file("SafeRecovery.ini")),
              QByteArray("YES\r\nTRUE\r\nFALSE\r\n"));
    studio.dialogs.answerConfirm(true);
    EXPECT_TRUE(studio.engine().VrDemoButtonExitClick());
    EXPECT_EQ(readWholeFile(studio.root.file("SafeRecovery.ini")), QByteArray("NO\r\n"));
    EXPECT_EQ(readWholeFile(QDir(studio.dataFolder).filePath("defaultsh.ini")),
              QByteArray("3\r\n3\r\n65\r\n2\r\n"));
    EXPECT_EQ(QFileInfo(QDir(studio.dataFolder).filePath("rotation.dat")).size(), 500000);
    studio.engine().FormClose();
    EXPECT_EQ(studio.link.releases, 1);
    EXPECT_NE(studio.engine().player(1).playState(), PlayState::Playing);
}

} // namespace
} // namespace kelvo
