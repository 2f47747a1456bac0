#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;
using test::Row;
using test::Studio;

// A studio whose library holds twelve songs of 5 s, none of which was
// picked before; the shows handed to it hold songs of 10 s.
class ShuffleLists : public ::testing::Test
{
protected:
    ShuffleLists()
    {
        forgetShuffleFiles();
        std::vector<Row> library;
        for (int n = 1; n <= 12; ++n)
            library.push_back(item(QStringLiteral("Pick %1").arg(n), 5));
        studio.writeLibrary(library);
    }
    ~ShuffleLists() override { forgetShuffleFiles(); }
    void forgetShuffleFiles()
    {
        QFile::remove(studio.root.file("SafeRecovery.ini"));
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(studio.dataFolder).filePath(name));
    }
    OnAirEngine& engine() { return studio.engine(); }
    void startShuffle()
    {
        studio.emptyCurrentPlaylist();
        studio.activate();
        ASSERT_EQ(engine().shuffleRotation().add("Music"), "");
        engine().shuffleManagerClosed(true);
        studio.tick();
    }
    QString saveShow(int rows)
    {
        std::vector<Row> show;
        for (int n = 1; n <= rows; ++n)
            show.push_back(item(QStringLiteral("Show %1").arg(n), 10));
        return studio.writeSavedPlaylist("Morning Show", show);
    }
    QStringList recoveryFile() { return linefile::read(studio.root.file("SafeRecovery.ini")); }

    Studio studio;
};

int secondOfTheDay(Studio& studio)
{
    const QTime now = studio.clock.wallTime().time();
    return now.hour() * 3600 + now.minute() * 60 + now.second();
}

// What each grid line should show, worked out from when the items started
// (starts, in playing order) and how long each title plays: a line that
// played the time it started, the line on air its start, the lines after
// it the times they will start, a marker none. heldOnAir: the item on air
// is on no line (it left with the list another program replaced), and the
// grid's rows all come after it.
QStringList expectedTimes(Studio& studio, const std::vector<int>& starts, bool heldOnAir)
{
    const auto length = [](const QString& title) { return title.startsWith("Show") ? 10 : 5; };
    const auto lines = studio.engine().gridLines();
    const int onAir = heldOnAir ? 0 : studio.engine().cursorLine() - 1;
    std::optional<int> next;
    if (heldOnAir)
        next = starts.back() + 5;
    QStringList out;
    for (int i = 0; i < int(lines.size()); ++i) {
        const auto& line = lines.at(std::size_t(i));
        if (line.recNo == 0) {
            out << "-";
            continue;
        }
        const PlaylistRowKind kind = playlistRowKind(line.artist);
        std::optional<int> time;
        if (kind != PlaylistRowKind::Item) {
            next.reset();
        } else if (!heldOnAir && i <= onAir) {
            const std::size_t back = std::size_t(onAir - i);
            if (back < starts.size())
                time = starts.at(starts.size() - 1 - back);
            if (i == onAir)
                next = starts.back() + length(line.title);
        } else {
            time = next;
            next = next ? std::optional(*next + length(line.title)) : std::nullopt;
        }
        out << line.title + " " + secondsToTimeText(time.value_or(0));
    }
    return out;
}

QStringList shownTimes(Studio& studio)
{
    const auto lines = studio.engine().gridLines();
    const auto times = studio.engine().airTimeTexts();
    QStringList out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << (lines.at(i).recNo == 0 ? QStringLiteral("-")
                                       : lines.at(i).title + " " + times.at(i));
    return out;
}

// Shuffle play reclaims the rows its top-ups deleted (the rows get new
// record numbers), then a planned show is copied over the list while a pick
// plays: at every tick each grid line shows its own row's air time.
TEST_F(ShuffleLists, EveryLineShowsItsOwnAirTimeThroughReclaimsAndAHandOver)
{
    startShuffle();
    int reclaims = 0;
    engine().setReclaimObserver([&](OnAirEngine::ReclaimStep step) {
        reclaims += step == OnAirEngine::ReclaimStep::RowFollowed ? 1 : 0;
    });
    engine().VrDemoButtonStartClick();
    std::vector<int> starts{secondOfTheDay(studio)};
    QString onAir = engine().field("TITLE");
    bool held = false;
    int ticks = 0;
    int wrongTicks = 0;
    QStringList firstWrong;
    const auto watch = [&] {
        studio.tick();
        ++ticks;
        if (engine().field("TITLE") != onAir) {
            onAir = engine().field("TITLE");
            starts.push_back(secondOfTheDay(studio));
            held = false;
        }
        const QStringList expected = expectedTimes(studio, starts, held);
        const QStringList shown = shownTimes(studio);
        if (shown != expected && ++wrongTicks <= 3)
            firstWrong << QStringLiteral("after %1 s, %2 reclaims:\n  shown    %3\n  expected %4")
                              .arg(ticks / 10)
                              .arg(reclaims)
                              .arg(shown.join(" | "), expected.join(" | "));
    };
    while (reclaims < 2 && ticks < 6000)
        watch();
    ASSERT_EQ(reclaims, 2);
    // The pick on air is in no show: it plays to its end, the show follows.
    dbase::copyTableFile(saveShow(4), QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist));
    held = true;
    for (int i = 0; i < 600; ++i)
        watch();
    EXPECT_TRUE(engine().flags().EndReached);
    EXPECT_EQ(engine().field("TITLE"), "Show 4");
    EXPECT_EQ(wrongTicks, 0) << "of " << ticks << " ticks:\n"
                             << firstWrong.join('\n').toStdString();
}

// Load Playlist in shuffle mode, then a crash before START: the recovery
// file says at once what the hand-over of a list says, and the studio
// started again plays the show (when it was on air before) or waits for
// START, in playlist mode; the show never gets a shuffle pick.
class LoadInShuffleMode : public ShuffleLists, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LoadInShuffleMode, ACrashBeforeStartNeverTurnsTheShowIntoShuffleMusic)
{
    const bool wasOnAirInPlaylistMode = GetParam();
    if (wasOnAirInPlaylistMode) {
        studio.writePlaylist({item("A", 5), item("B", 5), item("C", 5)});
        studio.activate();
        engine().VrDemoButtonStartClick();
        studio.tick(20);
        ASSERT_EQ(engine().shuffleRotation().add("Music"), "");
        engine().VrDemoButtonShuffleNowClick();
        ASSERT_EQ(recoveryFile(), QStringList({"YES", "TRUE", "TRUE"}));
    } else {
        startShuffle();
        engine().VrDemoButtonStartClick();
        studio.tick(20);
        ASSERT_EQ(recoveryFile(), QStringList({"YES", "FALSE", "TRUE"}));
    }
    engine().loadPlaylist(saveShow(8));
    EXPECT_EQ(engine().shufflePanelCaption(), "Playlist Mode");
    EXPECT_EQ(recoveryFile().join(' ').toStdString(),
              wasOnAirInPlaylistMode ? "YES TRUE FALSE" : "YES FALSE FALSE");

    studio.restart();
    const qsizetype songsBefore = studio.link.songs.size();
    studio.activate();
    EXPECT_EQ(engine().shufflePanelCaption(), "Playlist Mode");
    studio.tick(1000);
    QStringList played;
    for (const QString& song : studio.link.songs.mid(songsBefore))
        played << song.section('|', 1, 1);
    QStringList show;
    for (int n = 1; n <= 8; ++n)
        show << QStringLiteral("Show %1").arg(n);
    EXPECT_EQ(played.join(", ").toStdString(),
              (wasOnAirInPlaylistMode ? show : QStringList()).join(", ").toStdString());
    EXPECT_EQ(studio.storedColumn("TITLE").join(", ").toStdString(),
              (show + QStringList({"", "Morning Show"})).join(", ").toStdString());
}

INSTANTIATE_TEST_SUITE_P(ShuffleMode, LoadInShuffleMode, ::testing::Bool(), [](const auto& info) {
    return info.param ? "TurnedOnOverAListOnAir" : "StartedFromTheShuffleManager";
});

} // namespace
} // namespace kelvo
