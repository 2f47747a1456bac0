/*
 * Tests the engine's event insertion and its job pump without a window. The library holds a single
 * two-minute News item that serves as the event. insertEvent checks prepareEvent, requests the
 * event at a time given in seconds from the playlist start, and pumps the job. Results are
 * compared through the fixture's ARTIST|TITLE|TIME|FADEOUTPOS|FADEOUTSP strings, in which the row
 * that gets cut shows a cue-out and a fade speed.
 */
#include "playlist_editor/tests/EditorFixture.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;

// cueIn is stored as fadeInPos, the row's cue-in.
AudioItem row(const QString& title, const QString& time, const QString& cueIn = "00:00:00")
{
    AudioItem item = EditorFixture::item("Artist " + title, title, time);
    item.fadeInPos = cueIn;
    return item;
}

class Events : public ::testing::Test
{
protected:
    Events() : fixture({EditorFixture::item("News", "Event", "00:02:00")}) { fixture.start(); }

    AudioItem event() const { return fixture.items.front(); }

    void insertEvent(int seconds)
    {
        ASSERT_TRUE(fixture.engine->prepareEvent());
        fixture.engine->requestEvent(event(), seconds);
        fixture.pump();
    }

    EditorFixture fixture;
};

TEST_F(Events, AnEventAtHalfPastTenCutsTheRowItFallsIn)
{
    std::vector<AudioItem> rows;
    for (int i = 0; i < 13; ++i)
        rows.push_back(row(QString("R%1").arg(i), "00:55:00", i == 11 ? "00:00:10" : "00:00:00"));
    // The cue-in of row 11 shortens it: it starts at 10:05:00 and runs 54:50.
    fixture.setPlaylist(rows);
    // 10:30 is 37800 s; R11 starts at 11 × 55 min = 10:05:00, so the event falls 25:00 into its
    // play, and its cue-out is 25:00 plus its 10 s cue-in, 00:25:10, with speed 5. The event
    // becomes row 12 and the current row.
    insertEvent(10 * 3600 + 30 * 60);
    const QStringList after = fixture.rows();
    ASSERT_EQ(after.size(), 14);
    EXPECT_EQ(after.at(11), "Artist R11|R11|00:55:00|00:25:10|5");
    EXPECT_EQ(after.at(12), "News|Event|00:02:00|00:00:00|0");
    EXPECT_EQ(after.at(13), "Artist R12|R12|00:55:00|00:00:00|0");
    EXPECT_EQ(fixture.selected(), 12);
}

TEST_F(Events, StartEndAndACueOutAlreadySet)
{
    struct Case
    {
        const char* name;
        int at;
        QStringList expected;
    };
    AudioItem second = row("B", "00:10:00", "00:00:10");
    second.fadeOutPos = "00:08:00";
    second.fadeOutSp = "3";
    const std::vector<AudioItem> playlist = {row("A", "00:05:00"), second, row("C", "00:03:00")};
    // A is 5 min, so 6 min is 1:00 into B; B's cue-out becomes 10 s plus 1:00 = 00:01:10 and keeps
    // its speed of 3. At 0 the event goes first, and past the 18 min total it is appended with no
    // cut.
    const Case cases[] = {
        {"at the start",
         0,
         {"News|Event|00:02:00|00:00:00|0", "Artist A|A|00:05:00|00:00:00|0",
          "Artist B|B|00:10:00|00:08:00|3", "Artist C|C|00:03:00|00:00:00|0"}},
        {"inside a row with a cue-in",
         6 * 60,
         {"Artist A|A|00:05:00|00:00:00|0", "Artist B|B|00:10:00|00:01:10|3",
          "News|Event|00:02:00|00:00:00|0", "Artist C|C|00:03:00|00:00:00|0"}},
        {"past the end",
         3600,
         {"Artist A|A|00:05:00|00:00:00|0", "Artist B|B|00:10:00|00:08:00|3",
          "Artist C|C|00:03:00|00:00:00|0", "News|Event|00:02:00|00:00:00|0"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a new, empty playlist, and New needs a confirmation.
        fixture.dialogs.answerConfirm(true);
        fixture.engine->VrDemoNewClick();
        fixture.setPlaylist(playlist);
        insertEvent(c.at);
        EXPECT_EQ(fixture.rows(), c.expected) << c.name;
    }
}

TEST_F(Events, NoEventChosenOrAFullPlaylistInsertNothing)
{
    fixture.setPlaylist({row("A", "00:05:00")});
    ASSERT_TRUE(fixture.engine->prepareEvent());
    // An empty AudioItem means no event was chosen, so the row count stays at 1.
    fixture.engine->requestEvent(AudioItem{}, 60);
    fixture.pump();
    EXPECT_EQ(fixture.rows().size(), 1);
    // setPlaylist appends to row A, making the total longer than a day; the total shows 23:59:59,
    // and prepareEvent refuses.
    fixture.setPlaylist({row("Long", "23:59:00"), row("More", "00:05:00")});
    EXPECT_FALSE(fixture.engine->prepareEvent());
    EXPECT_EQ(fixture.engine->fullTime(), "23:59:59");
}

TEST_F(Events, AFailingJobIsReportedOnceAndNotRepeated)
{
    const QString file = QDir(fixture.playlistFolder()).filePath("gone.txt");
    test::writeFile(file, "abcd\nefgh\n");
    // The file is removed after the import is requested, so opening it fails when the job runs.
    // The error is expected exactly once, and the second pump shows nothing is retried or left
    // pending.
    fixture.engine->requestImport({"t", 4, 1, 2, 3, 4}, file);
    QFile::remove(file);
    fixture.dialogs.expectError(QString("Cannot open %1: No such file or directory").arg(file));
    fixture.pump();
    fixture.dialogs.verifyAllUsed();
    fixture.pump();
    EXPECT_FALSE(fixture.engine->jobPending());
}

} // namespace
} // namespace kelvo
