#include "platform/core/AtomicFile.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;

std::vector<AudioItem> library()
{
    std::vector<AudioItem> items;
    for (int a = 0; a < 40; ++a) {
        for (int t = 0; t < 2; ++t)
            items.push_back(EditorFixture::item(QString("Singer %1").arg(a),
                                                QString("Song %1-%2").arg(a).arg(t), "00:03:00"));
    }
    for (int a = 0; a < 12; ++a)
        items.push_back(EditorFixture::item(QString("Station %1").arg(a),
                                            QString("Jingle %1").arg(a), "00:00:10", "Jingle"));
    return items;
}

const QStringList kTypes = {"Commercial", "Dynamic", "Jingle", "Music", "Promotion", "Report"};

class Autofill : public ::testing::Test
{
protected:
    Autofill() : fixture(library()) { fixture.start(); }

    void fill(AutofillRequest request)
    {
        fixture.engine->requestAutofill(std::move(request));
        fixture.pump();
    }

    EditorFixture fixture;
};

TEST_F(Autofill, AnHourOfRotationWithArtistSeparationSharedWithTheShuffle)
{
    fill({{"Music", "Music", "Jingle"}, kTypes, 1, true});
    const QStringList rows = fixture.rows();
    EXPECT_EQ(fixture.selected(), 0);
    // Full until an hour less a second is reached, and not one row more.
    fixture.engine->VrDemoRecalculateClick();
    const int total = editorSeconds(fixture.engine->fullTime());
    const int last = editorSeconds(rows.last().section('|', 2, 2));
    EXPECT_GE(total, 3599);
    EXPECT_LT(total - last, 3599);
    QStringList artists = fixture.artists();
    for (int i = 0; i < artists.size(); ++i) {
        const QString expected = i % 3 == 2 ? "Station" : "Singer";
        EXPECT_TRUE(artists.at(i).startsWith(expected)) << i;
    }
    ASSERT_LE(artists.size(), 30);
    EXPECT_EQ(QSet<QString>(artists.begin(), artists.end()).size(), artists.size());

    fixture.dialogs.answerConfirm(true);
    ASSERT_TRUE(fixture.engine->VrDemoButtonExitClick());
    RotationMemory shuffle;
    shuffle.load(QDir(fixture.dataFolder()).filePath("rotation.dat"));
    int music = 0;
    int jingles = 0;
    for (int r = 1; r <= RotationMemory::kRecords; ++r) {
        music += shuffle.flag(4, r);
        jingles += shuffle.flag(3, r);
    }
    EXPECT_EQ(music, artists.filter("Singer").size());
    EXPECT_EQ(jingles, artists.filter("Station").size());
}

// A day's fill runs in slices between which the window paints: the playlist
// stays locked meanwhile and the progress climbs to the day's seconds.
TEST_F(Autofill, ADayFillsInSlicesThatShowHowFarItIs)
{
    PlaylistEditorEngine& engine = *fixture.engine;
    engine.requestAutofill({{"Music", "Jingle"}, kTypes, 24, false});
    engine.TimerBlinkTimer();
    ASSERT_TRUE(engine.jobRunning());
    ASSERT_TRUE(engine.progress().has_value());
    EXPECT_EQ(engine.progress()->maximum, 24 * 3600);
    std::vector<int> seen{engine.progress()->value};
    EXPECT_GT(seen.back(), 0);
    EXPECT_EQ(fixture.rows().size(), PlaylistEditorEngine::kSliceSteps);

    // Nothing touches the playlist while it fills.
    EXPECT_FALSE(engine.editable());
    engine.VrDemoButtonStartClick();
    EXPECT_FALSE(engine.rehearsal().anyPlaying());
    engine.VrDemoRemoveClick();
    engine.gotoRow(1);
    engine.setCueOut(10);
    const QStringList partial = fixture.rows();
    EXPECT_EQ(partial.size(), PlaylistEditorEngine::kSliceSteps);
    EXPECT_TRUE(std::all_of(partial.begin(), partial.end(), [](const QString& row) {
        return row.section('|', 3, 3) == "00:00:00";
    }));

    while (engine.jobRunning()) {
        engine.continueJob();
        if (engine.progress())
            seen.push_back(engine.progress()->value);
    }
    EXPECT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.back(), 24 * 3600);
    EXPECT_FALSE(engine.progress().has_value());
    EXPECT_TRUE(engine.editable());
    EXPECT_EQ(engine.fullTime(), "23:59:59");
    EXPECT_EQ(fixture.selected(), 0);
    EXPECT_GT(fixture.rows().size(), 800);
}

TEST_F(Autofill, FillsThatCannotAddTimeEnd)
{
    struct Case
    {
        const char* name;
        AutofillRequest request;
    };
    QStringList manyTypes;
    for (int i = 0; i < 150; ++i)
        manyTypes << QString("Type %1").arg(i, 3, 10, QChar('0'));
    manyTypes[120] = "Music";
    const Case cases[] = {
        {"no hours", {{"Music"}, kTypes, 0, true}},
        {"a type with one record draws from the library", {{"Lonely"}, kTypes, 1, true}},
        {"a type beyond the hundredth list", {{"Music"}, manyTypes, 1, false}},
        {"an empty rotation and no Types.ini", {{}, kTypes, 1, true}},
    };
    for (const Case& c : cases) {
        fill(c.request);
        fixture.engine->VrDemoRecalculateClick();
        const int total = editorSeconds(fixture.engine->fullTime());
        EXPECT_TRUE(c.request.hours == 0 || c.request.rotation.isEmpty() ? total == 0
                                                                         : total >= 3599)
            << c.name;
    }
}

TEST(AutofillEmptyArtists, RecordsWithoutArtistAddNothingAndTheFillEnds)
{
    std::vector<AudioItem> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(EditorFixture::item("", QString("Nameless %1").arg(i), "00:03:00"));
    EditorFixture fixture(items);
    fixture.start();
    fixture.engine->requestAutofill({{"Music"}, kTypes, 2, false});
    fixture.pump();
    EXPECT_TRUE(fixture.rows().isEmpty());
    EXPECT_EQ(fixture.engine->playlistName(), "New Playlist");
}

TEST_F(Autofill, TheDialogRefusesRareTypesAndKeepsItsRotation)
{
    AutofillSetup setup(*fixture.data->MPDATA(), [&] { return fixture.dataFolder(); });
    setup.FormActivate();
    EXPECT_EQ(setup.types(), kTypes);
    EXPECT_EQ(setup.moveToRotation("Report"), "No titles of type Report available!");
    EXPECT_EQ(setup.moveToRotation("Music"), "");
    EXPECT_EQ(setup.moveToRotation("Jingle"), "");
    EXPECT_EQ(setup.moveUp(1), 0);
    EXPECT_EQ(setup.moveUp(0), 0);
    EXPECT_EQ(setup.rotation(), (QStringList{"Jingle", "Music"}));
    setup.close();
    EXPECT_EQ(readWholeFile(QDir(fixture.dataFolder()).filePath("AutofillTypes.ini")),
              "Jingle\r\nMusic\r\n");
    AutofillSetup again(*fixture.data->MPDATA(), [&] { return fixture.dataFolder(); });
    again.FormActivate();
    EXPECT_EQ(again.rotation(), setup.rotation());

    // The types of Types.ini, sorted as the library manager keeps them.
    writeItemTypes(QDir(fixture.dataFolder()).filePath("Types.ini"),
                   {"rock", "Music", "jingle", "Commercial"});
    again.FormActivate();
    EXPECT_EQ(again.types(), (QStringList{"Commercial", "jingle", "Music", "rock"}));
}

} // namespace
} // namespace kelvo
