/*
 * Tests the editor's time arithmetic: the hh:mm:ss texts, a row's length from its time and cue
 * points, the running total that stops at one day, and the totals that Recalculate and Current
 * give over a playlist.
 */
#include "platform/core/Error.h"
#include "playlist_editor/engine/PlaylistTime.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "studio_common/AudioItem.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;

// timed sets the cue-in and cue-out on a row with artist A.
AudioItem timed(const QString& time, const QString& cueIn, const QString& cueOut)
{
    AudioItem row = EditorFixture::item("A", "T", time);
    row.fadeInPos = cueIn;
    row.fadeOutPos = cueOut;
    return row;
}

TEST(PlaylistTime, TextsLengthsAndTheCap)
{
    // Hours do not wrap at 24 in this text. Halves go to the even second, so 2.5 gives 2 and 3.5
    // gives 4.
    EXPECT_EQ(editorTimeText(25 * 3600), "25:00:00");
    EXPECT_EQ(editorTimeText(24 * 3600 + 61), "24:01:01");
    EXPECT_EQ(editorTimeText(2.5), "00:00:02");
    EXPECT_EQ(editorTimeText(3.5), "00:00:04");
    EXPECT_THROW(editorSeconds("12:xx"), Error);

    struct Case
    {
        AudioItem row;
        int seconds;
    };
    // The length is cue-out minus cue-in: 120 − 10 = 110. A cue-out of zero or empty uses the
    // time: 180 − 10 = 170. An empty time or cue-in gives 0, and a cue-out before the cue-in gives
    // 60 − 120 = −60.
    const Case cases[] = {
        {timed("00:03:00", "00:00:10", "00:02:00"), 110},
        {timed("00:03:00", "00:00:10", "00:00:00"), 170},
        {timed("00:03:00", "00:00:10", ""), 170},
        {timed("00:03:00", "", "00:02:00"), 0},
        {timed("", "00:00:10", "00:00:00"), 0},
        {timed("00:03:00", "00:02:00", "00:01:00"), -60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowLengthSeconds(c.row), c.seconds) << c.row.fadeOutPos.toStdString();

    // Once the total reaches 23:59:59 it stays there, even after subtract(100). A negative total
    // also reads 23:59:59.
    PlaylistTime total;
    total.add(86398);
    EXPECT_EQ(total.text(), "23:59:58");
    total.add(1);
    EXPECT_EQ(total.text(), "23:59:59");
    total.subtract(100);
    EXPECT_EQ(total.text(), "23:59:59");
    PlaylistTime negative;
    negative.add(-60);
    EXPECT_EQ(negative.text(), "23:59:59");
}

class Walks : public ::testing::Test
{
protected:
    Walks() : fixture({EditorFixture::item("Band", "Song", "00:03:00")}) { fixture.start(); }
    EditorFixture fixture;
};

TEST_F(Walks, IdenticalAdjacentRowsAreAllCounted)
{
    const AudioItem jingle = EditorFixture::item("Station", "Jingle", "00:00:10");
    fixture.setPlaylist({EditorFixture::item("A", "One", "00:01:00"), jingle, jingle,
                         EditorFixture::item("B", "Two", "00:02:00")});
    fixture.engine->VrDemoRecalculateClick();
    // 60 + 10 + 10 + 120 = 200 s, which is 00:03:20. Recalculate leaves the selection on the last
    // row.
    EXPECT_EQ(fixture.engine->fullTime(), "00:03:20");
    EXPECT_EQ(fixture.engine->timeCaption(), "Full Time");
    EXPECT_EQ(fixture.selected(), 3);

    // Current sums the rows up to and including the selected one, and it counts both identical
    // jingles.
    const int expected[] = {60, 70, 80, 200};
    for (int position = 0; position < 4; ++position) {
        fixture.select(position);
        fixture.engine->VrDemoButtonCurrentClick();
        EXPECT_EQ(fixture.engine->fullTime(), editorTimeText(expected[position])) << position;
        EXPECT_EQ(fixture.selected(), position);
    }
    EXPECT_EQ(fixture.engine->timeCaption(), "Current");
}

TEST_F(Walks, EmptyPlaylistAndMarkerRowsCountNothingALiveBreakItsLength)
{
    fixture.engine->VrDemoRecalculateClick();
    EXPECT_EQ(fixture.engine->fullTime(), "00:00:00");
    // The Created marker adds nothing, while the live break adds its 2:30.
    AudioItem marker;
    marker.artist = "Created";
    AudioItem liveBreak = EditorFixture::item("DJ Live Break", "Talk", "00:02:30", "Live");
    liveBreak.fadeOutPos = "00:02:30";
    fixture.setPlaylist({marker, liveBreak});
    fixture.engine->VrDemoRecalculateClick();
    EXPECT_EQ(fixture.engine->fullTime(), "00:02:30");
}

} // namespace
} // namespace kelvo
