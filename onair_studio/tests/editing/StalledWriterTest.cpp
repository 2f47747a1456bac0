#include "onair_studio/tests/support/ListHolder.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;
using test::Studio;

QString song(const QString& name, int seconds)
{
    return QStringList{name + " Artist", name, "Music", secondsToTimeText(seconds)}.join('|');
}

// A list is saved over the one on air, and the program that writes the new
// file stops while it holds the file's append lock (a stopped writer, or a
// host cut off from the file server). The studio plays on from the list it
// has, every tick in its period, and says once why it has not followed;
// once the holder lets go the new list is followed within two seconds.
TEST(StalledWriter, TheStudioPlaysOnFromItsListAndFollowsTheNewOneOnceItIsFree)
{
    Studio studio;
    studio.writePlaylist({item("A", 6), item("B", 12), item("C", 6), item("D", 6), item("E", 30)});
    const QString saved =
        studio.writeSavedPlaylist("Morning Show", {item("M1", 10), item("M2", 10)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "B"; }, 200));
    studio.tick(20);

    const QString list = QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist);
    dbase::copyTableFile(saved, list);
    QProcess holder;
    holder.start(QStringLiteral(KELVO_DBASE_APPENDER), {list, "Holder", "0", "stop"});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    // The time a tick spends is what the studio's clock ran while inside it:
    // each wait for a lock sleeps on it.
    std::int64_t longest = 0;
    const auto tick = [&] {
        studio.clock.advance(100);
        for (const auto& timer :
             {&OnAirEngine::TimerDisplaysTimer, &OnAirEngine::TimerOperationsTimer,
              &OnAirEngine::TimerFadeTimer}) {
            const std::int64_t before = studio.clock.nowMs();
            (studio.engine().*timer)();
            longest = std::max(longest, studio.clock.nowMs() - before);
        }
    };
    const qsizetype songsBefore = studio.link.songs.size();
    for (int i = 0; i < 250; ++i)
        tick();
    EXPECT_LE(longest, 100) << "a tick waited for the lock";
    // B played to its end and the list the studio has went on with C and D.
    EXPECT_EQ(studio.link.songs.mid(songsBefore).join('\n').toStdString(),
              QStringList({song("C", 6), song("D", 6), song("E", 30)}).join('\n').toStdString());
    EXPECT_EQ(studio.engine().field("TITLE"), "E");
    const QStringList waiting = studio.engine().messages();
    ASSERT_EQ(waiting.size(), 1) << waiting.join('\n').toStdString();
    EXPECT_TRUE(waiting.front().contains(
        "Another program replaced CurrentPlaylist.dbf, but the new list cannot be read yet: The "
        "table CurrentPlaylist.dbf is locked by another program, which may have stopped or lost "
        "the file server. The studio plays on from the list it has and follows the new one once "
        "it can be read."))
        << waiting.front().toStdString();

    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30000));
    for (int i = 0; i < 20 && studio.engine().messages().size() < 2; ++i)
        tick();
    EXPECT_LE(longest, 100);
    const QStringList told = studio.engine().messages();
    ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
    EXPECT_TRUE(told.back().endsWith("Another program replaced CurrentPlaylist.dbf: \"E Artist - "
                                     "E\" is not in the new list; it plays to its end and the new "
                                     "list follows from its first row."))
        << told.back().toStdString();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.link.songs.size() == songsBefore + 4; }, 400));
    EXPECT_EQ(studio.link.songs.last().toStdString(), song("M1", 10).toStdString());
}

// A planned show is handed to a studio that plays, while the program that
// wrote it holds its append lock longer than the studio's list lasts. The
// studio never falls silent between items: in shuffle mode it plays picks
// of its own past its list's end; in playlist mode the list it has plays to
// its end. Once the holder lets go the show plays with no START, after the
// item on air, and gets no picks.
class HeldHandOver : public ::testing::TestWithParam<bool>
{
protected:
    HeldHandOver()
    {
        QFile::remove(studio.root.file("SafeRecovery.ini"));
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(studio.dataFolder).filePath(name));
    }
    // Each item's title and the studio's time when it started.
    struct Start
    {
        QString title;
        std::int64_t ms;
    };
    void tickAndWatch(int count)
    {
        for (int i = 0; i < count; ++i) {
            studio.tick();
            for (qsizetype n = m_seen; n < studio.link.songs.size(); ++n)
                starts.push_back(
                    {studio.link.songs.at(n).section('|', 1, 1), studio.clock.nowMs()});
            m_seen = studio.link.songs.size();
        }
    }

    Studio studio;
    std::vector<Start> starts;

private:
    qsizetype m_seen = 0;
};

TEST_P(HeldHandOver, TheStudioPlaysOnAndThenTheNewListWithoutStart)
{
    const bool shuffle = GetParam();
    std::vector<test::Row> library;
    for (int n = 1; n <= 12; ++n)
        library.push_back(item(QStringLiteral("Pick %1").arg(n), 5));
    studio.writeLibrary(library);
    std::vector<test::Row> show;
    for (int n = 1; n <= 4; ++n)
        show.push_back(item(QStringLiteral("Show %1").arg(n), 10));
    const QString saved = studio.writeSavedPlaylist("Morning Show", show);
    if (shuffle) {
        studio.emptyCurrentPlaylist();
        studio.activate();
        ASSERT_EQ(studio.engine().shuffleRotation().add("Music"), "");
        studio.engine().shuffleManagerClosed(true);
        studio.tick();
    } else {
        studio.writePlaylist({item("A", 5), item("B", 5), item("C", 5)});
        studio.activate();
    }
    studio.engine().VrDemoButtonStartClick();
    tickAndWatch(70);

    const QString list = QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist);
    dbase::copyTableFile(saved, list);
    test::ListHolder holder(list);
    ASSERT_TRUE(holder.locked());
    // Longer than the seven items the shuffle list holds ahead.
    tickAndWatch(600);
    holder.release();
    const std::int64_t released = studio.clock.nowMs();
    tickAndWatch(600);

    QStringList titles;
    for (const Start& start : starts)
        titles << start.title;
    const QStringList showTitles = {"Show 1", "Show 2", "Show 3", "Show 4"};
    ASSERT_GE(titles.size(), 5) << titles.join(", ").toStdString();
    EXPECT_EQ(titles.mid(titles.size() - 4), showTitles) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.mid(0, titles.size() - 4).filter("Show").isEmpty());
    EXPECT_EQ(studio.engine().shufflePanelCaption(), "Playlist Mode");
    EXPECT_EQ(studio.storedColumn("TITLE").mid(0, 4), showTitles) << "no picks in the show";
    EXPECT_EQ(studio.storedColumn("TITLE").size(), 6);
    if (shuffle) {
        // Nothing between two starts but the item that played and a second:
        // 5 s a pick, 10 s a row of the show.
        for (std::size_t i = 1; i < starts.size(); ++i)
            EXPECT_LE(starts[i].ms - starts[i - 1].ms,
                      (starts[i - 1].title.startsWith("Show") ? 10000 : 5000) + 1000)
                << starts[i - 1].title.toStdString() << " to " << starts[i].title.toStdString();
    } else {
        EXPECT_EQ(titles.mid(0, 3), QStringList({"A", "B", "C"}));
    }
    // The show came on air after the pick on air, or at once where none was.
    const auto first = std::find_if(starts.begin(), starts.end(),
                                    [](const Start& s) { return s.title == "Show 1"; });
    ASSERT_NE(first, starts.end());
    EXPECT_LE(first->ms - released, shuffle ? 6000 : 2000);
    EXPECT_EQ(linefile::read(studio.root.file("SafeRecovery.ini")),
              QStringList({"YES", "TRUE", "FALSE"}));
}

INSTANTIATE_TEST_SUITE_P(ShuffleOrPlaylist, HeldHandOver, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shuffle" : "Playlist"; });

} // namespace
} // namespace kelvo
