#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <QDir>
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

} // namespace
} // namespace kelvo
