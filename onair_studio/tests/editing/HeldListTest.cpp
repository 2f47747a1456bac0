#include "onair_studio/engine/editing/OnAirEditor.h"
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"
#include "onair_studio/tests/support/ListHolder.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;
using test::ListHolder;
using test::Studio;

// The studio's timers and the editor's, each call timed on the studio's
// clock: every wait for a lock sleeps on it.
class TimedTicks
{
public:
    explicit TimedTicks(Studio& studio) : m_studio(studio) {}

    void timed(const std::function<void()>& call)
    {
        const std::int64_t before = m_studio.clock.nowMs();
        call();
        longest = std::max(longest, m_studio.clock.nowMs() - before);
    }
    void run(int count, OnAirEditor* editor = nullptr)
    {
        for (int i = 0; i < count; ++i) {
            m_studio.clock.advance(100);
            for (const auto& timer :
                 {&OnAirEngine::TimerDisplaysTimer, &OnAirEngine::TimerOperationsTimer,
                  &OnAirEngine::TimerFadeTimer})
                timed([&] { (m_studio.engine().*timer)(); });
            if (editor)
                timed([&] { editor->TimerTrackerTimer(); });
        }
    }

    std::int64_t longest = 0;

private:
    Studio& m_studio;
};

QStringList titlesOf(const std::vector<OnAirEditor::Line>& lines)
{
    QStringList titles;
    for (const auto& line : lines)
        titles << line.title;
    return titles;
}

const QString kLocked = "The table CurrentPlaylist.dbf is locked by another program, which may "
                        "have stopped or lost the file server.";

// The studio plays A to E, 20 s each, with the editor at hand.
class HeldListEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        studio.writePlaylist(
            {item("A", 20), item("B", 20), item("C", 20), item("D", 20), item("E", 20)});
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        ASSERT_TRUE(studio.tickUntil([&] { return studio.playingCount() == 1; }, 20));
        editor = studio.engine().makeEditor([&] { return std::exchange(pick, std::nullopt); });
    }
    std::unique_ptr<ListHolder> hold()
    {
        auto holder = std::make_unique<ListHolder>(list);
        EXPECT_TRUE(holder->locked());
        return holder;
    }
    void choose(const QString& name)
    {
        const test::Row row = item(name, 20);
        studio.addFile(row);
        pick = row.item;
    }

    Studio studio;
    const QString list = QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist);
    std::optional<AudioItem> pick;
    std::unique_ptr<OnAirEditor> editor;
    TimedTicks ticks{studio};
};

// F6 while another program holds the list: neither the studio's ticks nor
// the editor's wait for the lock; the editor says once why it shows
// nothing and shows the list at the first tick after the holder let go.
TEST_F(HeldListEditor, OpensAtOnceSaysWhyItIsEmptyAndFillsOnceTheListIsFree)
{
    auto holder = hold();
    ticks.timed([&] { editor->FormActivate(); });
    EXPECT_TRUE(editor->lines().empty());
    const QString unread =
        "The list cannot be read now: " + kLocked + " It is shown here as soon as it can be read.";
    EXPECT_EQ(editor->message(), unread);
    ticks.run(30, editor.get());
    EXPECT_TRUE(editor->lines().empty());
    EXPECT_EQ(editor->message(), unread);
    holder.reset();
    ticks.run(1, editor.get());
    // The trailer: the end marker, and the list's name in the Created row.
    EXPECT_EQ(titlesOf(editor->lines()), QStringList({"A", "B", "C", "D", "E", "", "Test List"}));
    EXPECT_EQ(editor->selected().title, "A");
    EXPECT_EQ(editor->message(), "");
    EXPECT_LE(ticks.longest, 100) << "a tick waited for the lock";
    EXPECT_EQ(studio.link.songs.size(), 1);
}

// Edits while another program holds the list: an insert is kept and stored
// in its place once the list is free, a move is refused with a word, and a
// row asked for after the item on air plays next even when another item
// came on air while it waited. Nothing waits for the lock.
TEST_F(HeldListEditor, AnInsertWaitsForTheListAndAMoveIsRefusedWithAWord)
{
    editor->FormActivate();
    auto holder = hold();
    choose("N");
    editor->selectRow(2);
    ticks.timed([&] { editor->VrDemoButtonInsertClick(); });
    EXPECT_EQ(editor->message(), "\"N Artist - N\" waits to be inserted: " + kLocked +
                                     " It is inserted as soon as the list can be written.");
    editor->selectRow(3);
    ticks.timed([&] { editor->VrDemoMDownClick(); });
    EXPECT_EQ(editor->message(), "Move Down Item was not done: " + kLocked +
                                     " The list is as it was; try again once it can be written.");
    ticks.run(30, editor.get());
    holder.reset();
    ticks.run(2, editor.get());
    EXPECT_EQ(studio.storedColumn("TITLE"),
              QStringList({"A", "B", "C", "N", "D", "E", "", "Test List"}));
    EXPECT_EQ(editor->message(), "");

    holder = hold();
    choose("M");
    editor->selectRow(0);
    editor->VrDemoButtonInsertClick();
    while (studio.engine().field("TITLE") != "B" && studio.clock.nowMs() < 60000)
        ticks.run(1, editor.get());
    holder.reset();
    ticks.run(2, editor.get());
    EXPECT_EQ(studio.storedColumn("TITLE"),
              QStringList({"A", "B", "M", "C", "N", "D", "E", "", "Test List"}));
    EXPECT_LE(ticks.longest, 100) << "a tick waited for the lock";
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "M"; }, 300));
}

// Back On Air while an insert still waits for the list: the studio's
// message line says what was not done, and the list is as it was.
TEST_F(HeldListEditor, LeavingWhileAnInsertWaitsSaysItWasNotInserted)
{
    editor->FormActivate();
    auto holder = hold();
    choose("N");
    editor->selectRow(2);
    editor->VrDemoButtonInsertClick();
    ticks.timed([&] { editor->VrDemoButtonBackClick(); });
    editor.reset();
    holder.reset();
    ticks.run(2);
    EXPECT_TRUE(studio.engine().message().endsWith(
        "\"N Artist - N\" was not inserted: the list could not be written. Insert it again "
        "once it can."))
        << studio.engine().message().toStdString();
    EXPECT_EQ(studio.storedColumn("TITLE"),
              QStringList({"A", "B", "C", "D", "E", "", "Test List"}));
    EXPECT_LE(ticks.longest, 100) << "a tick waited for the lock";
}

// Items of 3 to 10 s, some of them news whose length the studio measures
// and writes to their rows (Dynamic; their files are shorter today than the
// rows say), from a planned list or in shuffle mode.
std::vector<test::Row> heldListItems()
{
    const QStringList types = {"Music", "Dynamic", "Jingle", "Music", "Report"};
    std::vector<test::Row> rows;
    for (int i = 0; i < 45; ++i) {
        const int seconds = 3 + (i * 5) % 8;
        test::Row row = item(QStringLiteral("I%1").arg(i), seconds);
        row.item.type = types.at(i % types.size());
        if (row.item.type == "Dynamic")
            row.item.time = secondsToTimeText(seconds + 2);
        rows.push_back(row);
    }
    return rows;
}

class HeldListPlayout : public ::testing::TestWithParam<bool>
{
protected:
    // Shuffle mode picks from the library with a rotation of every type.
    void startPlayout(bool shuffle)
    {
        studio.useRealisticPlayers();
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(studio.dataFolder).filePath(name));
        if (shuffle) {
            studio.writeLibrary(rows);
            studio.emptyCurrentPlaylist();
        } else {
            studio.writePlaylist(rows);
        }
        studio.activate();
        if (shuffle) {
            for (const char* type : {"Music", "Dynamic", "Jingle", "Report"})
                ASSERT_EQ(studio.engine().shuffleRotation().add(type), "");
            studio.engine().shuffleManagerClosed(true);
            studio.tick();
            ASSERT_TRUE(studio.engine().flags().ShuffleMode);
        }
        studio.engine().VrDemoButtonStartClick();
    }
    double secondsOf(const QString& title) const
    {
        for (const test::Row& row : rows)
            if (row.item.title == title)
                return *row.fileSeconds;
        return 0;
    }

    Studio studio;
    const std::vector<test::Row> rows = heldListItems();
};

// The list is held by another program ten times for 12 s, nobody touching
// the studio. No item starts later than the one before it plus its length
// and a second, no tick waits for the lock, and the row file names each
// item as it starts.
TEST_P(HeldListPlayout, ItemsStartOnTimeWhileAnotherProgramHoldsTheList)
{
    startPlayout(GetParam());
    const QString list = QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist);
    const QString rowFile = studio.root.file(kOnAirRowFileName);
    TimedTicks ticks(studio);
    std::vector<std::int64_t> starts;
    QStringList started;
    QStringList rowFileAtStart;
    std::unique_ptr<ListHolder> holder;
    int holds = 0;
    // Each hold starts 7.3 s after the last one ended: the holds fall at
    // every moment of the items.
    for (std::int64_t change = studio.clock.nowMs() + 4000;;) {
        if (studio.clock.nowMs() >= change) {
            if (holder) {
                holder.reset();
                change += 7300;
            } else if (holds == 10) {
                break;
            } else {
                holder = std::make_unique<ListHolder>(list);
                ASSERT_TRUE(holder->locked());
                ++holds;
                change += 12000;
            }
        }
        ticks.run(1);
        if (studio.link.songs.size() > qsizetype(starts.size())) {
            starts.push_back(studio.clock.nowMs());
            started << studio.link.songs.last().section('|', 1, 1);
            const std::optional<OnAirRow> kept = readOnAirRow(rowFile);
            rowFileAtStart << (kept ? kept->title : QString());
        }
    }
    holder.reset();
    ASSERT_GE(starts.size(), 25u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const auto due = starts[i - 1] + std::int64_t(secondsOf(started[qsizetype(i - 1)]) * 1000);
        EXPECT_LE(starts[i], due + 1000) << started[qsizetype(i)].toStdString() << " started "
                                         << starts[i] - due << " ms after its predecessor's end";
    }
    EXPECT_EQ(rowFileAtStart, started);
    EXPECT_LE(ticks.longest, 100) << "a tick waited for the lock";
    if (!GetParam()) {
        EXPECT_EQ(started.first(), "I0");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HeldListPlayout, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Shuffle" : "Playlist"; });

} // namespace
} // namespace kelvo
