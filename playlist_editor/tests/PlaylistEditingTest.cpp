/*
 * Tests row editing in the playlist editor. It covers inserting a searched catalogue item below
 * the current row, moving and removing rows, inserting live breaks with a slider-chosen length,
 * and sliders that mirror and write a row's cue points. It also covers the Playlist.ini file that
 * holds the playlist name across starts. Dialog answers are queued before the click that asks for
 * them, and pump() runs the work a click leaves pending. The fixture catalogue's "Picked" item by
 * New is the one each insertion picks.
 */
#include "platform/core/AtomicFile.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "studio_common/AudioItem.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;

// Rows last one minute unless a time is given.
AudioItem editingRow(const QString& artist, const QString& title, const QString& time = "00:01:00")
{
    return EditorFixture::item(artist, title, time);
}

class Editing : public ::testing::Test
{
protected:
    Editing()
        : fixture({EditorFixture::item("New", "Picked", "00:02:00"),
                   EditorFixture::item("Other", "Second", "00:02:00")})
    {
        fixture.start();
    }
    EditorFixture fixture;
};

TEST_F(Editing, AnInsertedItemLandsRightBelowTheCurrentRowAmongLookalikes)
{
    struct Case
    {
        const char* name;
        std::vector<AudioItem> playlist;
        int current;
        QStringList expected;
    };
    const AudioItem jingle = editingRow("Station", "Jingle", "00:00:10");
    // Identical rows show that the insert goes by position, not by matching content. With jingles
    // at rows 1 and 2 and row 1 current, New lands between the jingles.
    const Case cases[] = {
        {"two identical jingles",
         {editingRow("A", "One"), jingle, jingle, editingRow("B", "Two")},
         1,
         {"A", "Station", "New", "Station", "B"}},
        {"same artist follows",
         {editingRow("A", "One"), editingRow("A", "Two"), editingRow("B", "Three")},
         0,
         {"A", "New", "A", "B"}},
        {"the last row", {editingRow("A", "One"), editingRow("B", "Two")}, 1, {"A", "B", "New"}},
        {"the first row",
         {editingRow("A", "One"), editingRow("B", "Two"), editingRow("C", "Three")},
         0,
         {"A", "New", "B", "C"}},
    };
    for (const Case& c : cases) {
        // Each case first clears the playlist with New, confirming the discard.
        fixture.dialogs.answerConfirm(true);
        fixture.engine->VrDemoNewClick();
        fixture.setPlaylist(c.playlist);
        fixture.select(c.current);
        fixture.editorDialogs.answerPick("Picked");
        fixture.engine->VrDemoNewItemClick();
        fixture.pump();
        EXPECT_EQ(fixture.artists(), c.expected) << c.name;
        // Selection moves to the inserted row.
        EXPECT_EQ(fixture.selected(), c.expected.indexOf("New")) << c.name;
    }
}

TEST_F(Editing, ACancelledSearchInsertsNothing)
{
    fixture.setPlaylist({editingRow("A", "One"), editingRow("B", "Two")});
    // An empty pick is a cancelled search.
    fixture.editorDialogs.answerPick({});
    fixture.engine->VrDemoNewItemClick();
    fixture.pump();
    EXPECT_EQ(fixture.artists(), (QStringList{"A", "B"}));
}

TEST_F(Editing, RowsMoveUpAndDownAndLookalikesStillExchange)
{
    // Same TITLE, TIME and FADEOUTPOS, different artists: a real exchange.
    fixture.setPlaylist(
        {editingRow("A", "Same"), editingRow("B", "Same"), editingRow("C", "Other")});
    fixture.select(1);
    fixture.engine->VrDemoMUpClick();
    EXPECT_EQ(fixture.artists(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(fixture.selected(), 0);
    // Row 0 cannot move up, so the order and the selection stay the same.
    fixture.engine->VrDemoMUpClick();
    EXPECT_EQ(fixture.artists(), (QStringList{"B", "A", "C"}));
    fixture.select(1);
    fixture.engine->VrDemoMDownClick();
    EXPECT_EQ(fixture.artists(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(fixture.selected(), 2);
    // The last row cannot move down.
    fixture.engine->VrDemoMDownClick();
    EXPECT_EQ(fixture.artists(), (QStringList{"B", "C", "A"}));
    // This removes the selected row, A at index 2.
    fixture.engine->VrDemoRemoveClick();
    EXPECT_EQ(fixture.artists(), (QStringList{"B", "C"}));
}

TEST_F(Editing, LiveBreaksTakeTheSliderLengthAndTheirPlace)
{
    EXPECT_EQ(fixture.engine->liveBreakLength(), "00:02:30");
    // Slider 1 gives 10 s, slider 200 gives 15 min, and slider 15 gives back the default of
    // 00:02:30.
    fixture.engine->setLiveBreakSlider(1);
    EXPECT_EQ(fixture.engine->liveBreakLength(), "00:00:10");
    fixture.engine->setLiveBreakSlider(200);
    EXPECT_EQ(fixture.engine->liveBreakLength(), "00:15:00");
    fixture.engine->setLiveBreakSlider(15);

    fixture.setPlaylist({editingRow("A", "One"), editingRow("A", "Two"), editingRow("B", "Three")});
    fixture.dialogs.answerLiveBreak(QString("Weather"));
    fixture.engine->VrDemoDJBreakClick();
    fixture.pump();
    // The break lands below the current row 0. Its time and cue-out both take the slider length.
    EXPECT_EQ(fixture.rows().at(1), "DJ Live Break|Weather|00:02:30|00:02:30|0");
    // A cancelled break dialog inserts nothing.
    fixture.dialogs.answerLiveBreak(std::nullopt);
    fixture.engine->VrDemoDJBreakClick();
    // Row 3 is the last row, so this break is appended at the end.
    fixture.select(3);
    fixture.dialogs.answerLiveBreak(QString("End"));
    fixture.engine->VrDemoDJBreakClick();
    fixture.pump();
    EXPECT_EQ(fixture.artists(), (QStringList{"A", "DJ Live Break", "A", "B", "DJ Live Break"}));
}

TEST_F(Editing, SlidersFollowTheRowAndWriteItsCuePoints)
{
    AudioItem item = editingRow("A", "One", "00:03:00");
    item.fadeInPos = "00:00:05";
    item.fadeInSp = "2";
    AudioItem noFade = editingRow("B", "Two", "00:02:00");
    noFade.fadeInSp.clear();
    AudioItem marker;
    marker.artist = "End of Playlist";
    fixture.setPlaylist({item, noFade, marker});
    // Another row is selected first so that gotoRow really moves the cursor and reloads the
    // sliders.
    const auto gotoPosition = [&](int position) {
        fixture.select(position);
        const auto recno = fixture.engine->working()->recNo();
        fixture.select(position == 0 ? 1 : 0);
        fixture.engine->gotoRow(recno);
    };
    gotoPosition(0);
    // The first value follows the 3:00 length (180 s), the second the 5 s cue-in, and the fourth
    // the fade-in speed of 2.
    EXPECT_EQ(fixture.engine->sliders(), (PlaylistEditorEngine::Sliders{180, 5, 0, 2, 0}));
    // A cue-out of 200 s lies past the 180 s length and is written as 00:03:00.
    fixture.engine->setCueOut(200);
    EXPECT_EQ(fixture.rows().at(0), "A|One|00:03:00|00:03:00|0");
    fixture.engine->setCueOut(150);
    fixture.engine->setFadeInLength(4);
    EXPECT_EQ(fixture.rows().at(0), "A|One|00:03:00|00:02:30|0");
    EXPECT_EQ(fixture.engine->sliders(), (PlaylistEditorEngine::Sliders{180, 5, 150, 4, 0}));
    gotoPosition(1);
    fixture.engine->setFadeInLength(3);
    // A row with no fade-in speed keeps FADEINSP empty when the fade-in length is set.
    EXPECT_EQ(fixture.engine->working()->fieldText("FADEINSP"), "");
    gotoPosition(2);
    // A marker row has no length, and its cue maximum is 1.
    EXPECT_EQ(fixture.engine->sliders().cueMaximum, 1);
}

TEST(PlaylistNameFile, IsMadeWhenMissingReadAtStartAndWrittenByExit)
{
    EditorFixture fixture({});
    const QString file = QDir(fixture.dataFolder()).filePath("Playlist.ini");
    // The file is missing until start(), which writes the default name with CRLF.
    ASSERT_FALSE(QFile::exists(file));
    fixture.start();
    EXPECT_EQ(readWholeFile(file), "New Playlist\r\n");

    fixture.engine->setPlaylistName("Morning Show");
    fixture.dialogs.answerConfirm(false);
    // Declining the exit confirmation returns false and leaves the file as it was. Accepting
    // writes the current name.
    EXPECT_FALSE(fixture.engine->VrDemoButtonExitClick());
    EXPECT_EQ(readWholeFile(file), "New Playlist\r\n");
    fixture.dialogs.answerConfirm(true);
    EXPECT_TRUE(fixture.engine->VrDemoButtonExitClick());
    EXPECT_EQ(readWholeFile(file), "Morning Show\r\n");

    // The next start takes the first line as the name, and leaves the file as it is.
    fixture.engine.reset();
    fixture.search.reset();
    fixture.data.reset();
    test::writeFile(file, "Evening Show\r\nsecond line\r\n");
    fixture.start();
    EXPECT_EQ(fixture.engine->playlistName(), "Evening Show");
    EXPECT_EQ(readWholeFile(file), "Evening Show\r\nsecond line\r\n");
}

} // namespace
} // namespace kelvo
