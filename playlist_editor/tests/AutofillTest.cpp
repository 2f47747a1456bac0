/*
 * Tests the autofill and its setup dialog through an EditorFixture. Its library holds 80
 * three-minute songs, two for each of 40 singers, and 12 ten-second jingles of type Jingle, one
 * per station. Each fill is requested and then pumped or stepped slice by slice. The tests then
 * read the rows, total time, progress and rotation memory the fill leaves. Other tests check that
 * each settings file is read up to its size cap and refused above it.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/engine/ImportStructure.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <functional>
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

// The types the setup dialog is expected to list from this library.
const QStringList kTypes = {"Commercial", "Dynamic", "Jingle", "Music", "Promotion", "Report"};

class Autofill : public ::testing::Test
{
protected:
    Autofill() : fixture(library()) { fixture.start(); }

    void fill(AutofillRequest request)
    {
        fixture.engine->requestAutofill(std::move(request));
        // Pumping lets the fill run to its end before the test looks at the playlist.
        fixture.pump();
    }

    EditorFixture fixture;
};

TEST_F(Autofill, AnHourOfRotationWithArtistSeparationSharedWithTheShuffle)
{
    // The rotation Music, Music, Jingle adds 370 s per round. Nine rounds give 3330 s, the next
    // song brings 3510 s and the one after 3690 s, so the fill ends at 29 rows.
    fill({{"Music", "Music", "Jingle"}, kTypes, 1, true});
    const QStringList rows = fixture.rows();
    EXPECT_EQ(fixture.selected(), 0);
    // Full until an hour less a second is reached, and not one row more.
    fixture.engine->VrDemoRecalculateClick();
    const int total = editorSeconds(fixture.engine->fullTime());
    // Field 2 of a row holds its time, so total minus the last row shows whether that row was the
    // one that crossed 3599.
    const int last = editorSeconds(rows.last().section('|', 2, 2));
    EXPECT_GE(total, 3599);
    EXPECT_LT(total - last, 3599);
    QStringList artists = fixture.artists();
    // Every third row is a jingle, following the rotation's order.
    for (int i = 0; i < artists.size(); ++i) {
        const QString expected = i % 3 == 2 ? "Station" : "Singer";
        EXPECT_TRUE(artists.at(i).startsWith(expected)) << i;
    }
    ASSERT_LE(artists.size(), 30);
    // No artist repeats within the hour: 20 singers and 9 stations.
    EXPECT_EQ(QSet<QString>(artists.begin(), artists.end()).size(), artists.size());

    fixture.dialogs.answerConfirm(true);
    // Leaving with the question confirmed writes rotation.dat, the memory the fill shares with the
    // shuffle.
    ASSERT_TRUE(fixture.engine->VrDemoButtonExitClick());
    RotationMemory shuffle;
    shuffle.load(QDir(fixture.dataFolder()).filePath("rotation.dat"));
    int music = 0;
    int jingles = 0;
    // Each placed record is flagged, so the set flags in the two columns equal the songs and
    // jingles placed.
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
    // One timer tick runs a single slice of kSliceSteps rows and leaves the job running.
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
    // None of these edits takes effect: the row count is unchanged and every row's cue-out is
    // still 00:00:00.
    engine.setCueOut(10);
    const QStringList partial = fixture.rows();
    EXPECT_EQ(partial.size(), PlaylistEditorEngine::kSliceSteps);
    EXPECT_TRUE(std::all_of(partial.begin(), partial.end(), [](const QString& row) {
        return row.section('|', 3, 3) == "00:00:00";
    }));

    // Steps the job directly and records the progress after each slice until the job ends.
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
    // A day of rows passes the total's cap, so the label reads 23:59:59. Alternating 180 s songs
    // and 10 s jingles need about 455 pairs, hence more than 800 rows.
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
    // With 150 types, Music sits at index 120.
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
        // Only zero hours or an empty rotation leave the total at zero. Every other case still
        // fills at least an hour.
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
    // Records without an artist add no rows, and the playlist keeps the new playlist's name.
    EXPECT_TRUE(fixture.rows().isEmpty());
    EXPECT_EQ(fixture.engine->playlistName(), "New Playlist");
}

TEST_F(Autofill, TheDialogRefusesRareTypesAndKeepsItsRotation)
{
    AutofillSetup setup(*fixture.data->MPDATA(), [&] { return fixture.dataFolder(); });
    setup.FormActivate();
    EXPECT_EQ(setup.types(), kTypes);
    // Report has no records in this library, so it is refused with this text.
    EXPECT_EQ(setup.moveToRotation("Report"), "No titles of type Report available!");
    EXPECT_EQ(setup.moveToRotation("Music"), "");
    EXPECT_EQ(setup.moveToRotation("Jingle"), "");
    // Jingle moves up from index 1 and the call returns its new index 0. The top row cannot move
    // and stays at 0.
    EXPECT_EQ(setup.moveUp(1), 0);
    EXPECT_EQ(setup.moveUp(0), 0);
    EXPECT_EQ(setup.rotation(), (QStringList{"Jingle", "Music"}));
    setup.close();
    // Closing saves the rotation one type per line, with CRLF endings.
    EXPECT_EQ(readWholeFile(QDir(fixture.dataFolder()).filePath("AutofillTypes.ini")),
              "Jingle\r\nMusic\r\n");
    AutofillSetup again(*fixture.data->MPDATA(), [&] { return fixture.dataFolder(); });
    again.FormActivate();
    EXPECT_EQ(again.rotation(), setup.rotation());

    // The types of Types.ini, sorted as the library manager keeps them.
    writeItemTypes(QDir(fixture.dataFolder()).filePath("Types.ini"),
                   {"rock", "Music", "jingle", "Commercial"});
    // Types.ini replaces the library's types, and the list is sorted without regard to case.
    again.FormActivate();
    EXPECT_EQ(again.types(), (QStringList{"Commercial", "jingle", "Music", "rock"}));
}

// A sparse file of the given size: a refused file is never read.
void makeFileOfSize(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
}

// Builds the exact error text expected when a file is over its cap.
QString refusal(const QString& path, qint64 size, const FileSizeCap& cap)
{
    return QString("Cannot read %1: at %2 bytes it is too large for %3 (at most %4 bytes).")
        .arg(path)
        .arg(size)
        .arg(cap.kind)
        .arg(cap.maxBytes);
}

TEST(EditorFileSizes, EachFileIsReadUpToItsCapAndRefusedAboveIt)
{
    EditorFixture fixture({EditorFixture::item("Band", "Song", "00:03:00")});
    fixture.start();
    const QDir data(fixture.dataFolder());
    AutofillSetup setup(*fixture.data->MPDATA(), [&] { return fixture.dataFolder(); });
    struct Case
    {
        QString path;
        FileSizeCap cap;
        std::function<void()> read;
    };
    const Case cases[] = {
        {data.filePath("Types.ini"), library::kTypeListCap, [&] { setup.FormActivate(); }},
        {data.filePath("AutofillTypes.ini"), library::kTypeListCap, [&] { setup.FormActivate(); }},
        {data.filePath("Morning.rot"), library::kTypeListCap,
         [&] { setup.loadRotation(data.filePath("Morning.rot")); }},
        {data.filePath("Show.pst"), linefile::kSettingsFileCap,
         [&] { readImportStructure(data.filePath("Show.pst")); }},
    };
    // Each file is read at exactly its cap, then grown by one byte and expected to be refused with
    // the exact text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        makeFileOfSize(c.path, c.cap.maxBytes);
        EXPECT_NO_THROW(c.read());
        makeFileOfSize(c.path, c.cap.maxBytes + 1);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), refusal(c.path, c.cap.maxBytes + 1, c.cap));
        }
        // Removed so that later cases see no oversized file.
        QFile::remove(c.path);
    }
}

TEST(EditorFileSizes, FilesTooLargeAtStartUpAreToldAndTheEditorWorksOn)
{
    EditorFixture fixture({EditorFixture::item("Band", "Song", "00:03:00"),
                           EditorFixture::item("Other", "Tune", "00:03:00")});
    const QString name = QDir(fixture.dataFolder()).filePath("Playlist.ini");
    const QString rotation = QDir(fixture.dataFolder()).filePath("rotation.dat");
    // 1 MiB and 100 MiB, both above their caps.
    makeFileOfSize(name, 1 << 20);
    makeFileOfSize(rotation, 100 << 20);
    fixture.dialogs.expectError(refusal(name, 1 << 20, linefile::kSettingsFileCap));
    fixture.dialogs.expectError(
        refusal(rotation, 100 << 20, {RotationMemory::kBytes, "a rotation memory"}));
    // Starting tells both errors, and verifyAllUsed checks that both were shown.
    fixture.start();
    fixture.dialogs.verifyAllUsed();
    fixture.engine->requestAutofill({{"Music"}, kTypes, 1, false});
    fixture.pump();
    // The editor still fills a playlist after both files were refused.
    EXPECT_FALSE(fixture.rows().isEmpty());
}

} // namespace
} // namespace kelvo
