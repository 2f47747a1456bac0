/*
 * Tests the engine's integrity walk over the library table with no window. Each test builds a
 * Checked fixture with chosen items and missing files, runs checkIntegrity, then compares the
 * report lines, labels, counter and remove state. The message constants are the exact report
 * lines. kFileMissingFirst is the short form seen when the walk stops at the first record, and
 * kFileMissing the full form for later records. Confirmations are answered through the fixture's
 * scripted dialogs.
 */
#include "database_tools/wirrel/tests/ConnectorFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Cursor.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::ConnectorFixture;

const QString kFileMissingFirst =
    QStringLiteral("High Priority Error: This file does not exist in one of the Audio Directories");
const QString kFileMissing =
    QStringLiteral("High Priority Error: This file does not exist in one of the Audio "
                   "Directories. Please copy it there or remove this item.");
const QString kInvalidTime =
    QStringLiteral("High Priority Error: This file has an invalid time entry. Please remove it "
                   "and then use the Audio Manager to read it in once more.");
const QString kNoArtist =
    QStringLiteral("Medium Priority Error: This file has no Artist. This may cause errors "
                   "during the Artist Separation or Events. Please use the Audio Manager to "
                   "change this.");
const QString kNoTitle =
    QStringLiteral("Medium Priority Error: This file has no Title. This may cause errors during "
                   "the Artist Separation or Events. Please change this in the Audio Manager.");

AudioItem item(const char* artist, const char* name)
{
    return ConnectorFixture::item(QString::fromLatin1(artist), QString::fromLatin1(name));
}

// A connected fixture whose library holds items (in ARTIST order as given)
// and whose audio folder holds every file but those of skipFiles.
struct Checked : ConnectorFixture
{
    // Carries out every step the walk needs in order: alias, tables, files minus skipped names,
    // paths file, then activation. Activation must report the connection Passed, since
    // checkIntegrity does nothing without it, as the last test shows.
    explicit Checked(const std::vector<AudioItem>& items, const QStringList& skipFiles = {})
    {
        writeAlias({QStringLiteral("PATH=") + dataFolder()});
        writeTables(items);
        std::vector<AudioItem> present;
        for (const AudioItem& i : items)
            if (!skipFiles.contains(i.mpname))
                present.push_back(i);
        writeAudioFiles(present);
        writePathsFile();
        engine().activate();
        EXPECT_EQ(engine().labelDataCheck(), QStringLiteral("Passed"));
    }
    int findingsOf(const QString& message) const
    {
        // The const_cast is there because engine() is only non-const. count matches whole report
        // lines exactly.
        return int(const_cast<Checked*>(this)->engine().report().count(message));
    }
};

TEST(IntegrityCheckTest, CompleteLibraryPassesAndCountsEveryRecord)
{
    Checked f({item("Abba", "a"), item("Beck", "b"), item("Cake", "c")});
    f.engine().checkIntegrity();
    // With the manual clock fixed, the start and finish stamps are both 10:15:30. A walk that
    // finds nothing writes no "File in Check" lines.
    EXPECT_EQ(f.engine().report(),
              (QStringList{QStringLiteral("Database Integrity Check started at: 10:15:30"),
                           QStringLiteral(" "),
                           QStringLiteral("Database Integrity Check finished at: 10:15:30"),
                           QStringLiteral(" "), QStringLiteral("No High Priority Errors found!")}));
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Passed"));
    // The counter equals the number of records walked, here 3.
    EXPECT_EQ(f.engine().counter(), 3);
    EXPECT_FALSE(f.engine().removeEnabled());
    EXPECT_TRUE(f.engine().reportVisible());
    // The tick carries the passed integrity result into the overall status.
    f.engine().tick();
    EXPECT_EQ(f.engine().labelStatus(), QStringLiteral("Passed"));
}

TEST(IntegrityCheckTest, FirstRecordMissingItsFileStopsThereWithRemoveEnabled)
{
    Checked f({item("Abba", "a"), item("Beck", "b")}, {QStringLiteral("a.mp3")});
    f.engine().checkIntegrity();
    // The report has no finish line: the walk stops at the finding and leaves the cursor on Abba's
    // record, the record removeItem would delete.
    EXPECT_EQ(f.engine().report(),
              (QStringList{QStringLiteral("Database Integrity Check started at: 10:15:30"),
                           QStringLiteral(" "), QStringLiteral("File in Check: a.mp3"),
                           kFileMissingFirst, QStringLiteral(" ")}));
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Database Error"));
    EXPECT_TRUE(f.engine().removeEnabled());
    EXPECT_EQ(f.engine().statusLine(), QStringLiteral("a.mp3"));
    EXPECT_EQ(f.engine().audioData().fieldText(QStringLiteral("ARTIST")), QStringLiteral("Abba"));
}

TEST(IntegrityCheckTest, WalkGoesOnPastRecordsSharingAFileName)
{
    // Two neighbours naming the same file once ended the walk early.
    AudioItem second = item("Beck", "a");
    // Abba and Beck both name a.mp3. The walk must still reach d, count all four records and
    // report one missing file.
    Checked f({item("Abba", "a"), second, item("Cake", "c"), item("Dido", "d")},
              {QStringLiteral("d.mp3")});
    f.engine().checkIntegrity();
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Database Error"));
    EXPECT_EQ(f.engine().statusLine(), QStringLiteral("d.mp3"));
    EXPECT_EQ(f.engine().counter(), 4);
    EXPECT_EQ(f.findingsOf(kFileMissing), 1);
}

TEST(IntegrityCheckTest, TimeFieldsEachEmptyStopTheWalkAtThatRecord)
{
    // Pointer-to-member pairs let one loop clear each time field in turn. The name only labels the
    // trace.
    const std::pair<const char*, QString AudioItem::*> fields[] = {
        {"TIME", &AudioItem::time},
        {"FADEINPOS", &AudioItem::fadeInPos},
        {"FADEOUTPOS", &AudioItem::fadeOutPos},
        {"FADEINSP", &AudioItem::fadeInSp},
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        AudioItem broken = item("Beck", "b");
        // The title is cleared as well, so a medium finding is present on the same record.
        broken.title.clear();
        (broken.*field).clear();
        Checked f({item("Abba", "a"), broken, item("Cake", "c")});
        f.engine().checkIntegrity();
        EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Database Error"));
        EXPECT_EQ(f.engine().statusLine(), QStringLiteral("b.mp3"));
        EXPECT_EQ(f.findingsOf(kInvalidTime), 1);
        // The title test still runs for the record that stops the walk.
        EXPECT_EQ(f.findingsOf(kNoTitle), 1);
        EXPECT_TRUE(f.engine().removeEnabled());
    }
}

TEST(IntegrityCheckTest, AnEmptyFadeOutLengthIsNoFinding)
{
    // The studios play such an item with a fade-out of 5 s.
    AudioItem noFadeLength = item("Beck", "b");
    // Only the fade-out length is emptied; the walk must pass and count all three records.
    noFadeLength.fadeOutSp.clear();
    Checked f({item("Abba", "a"), noFadeLength, item("Cake", "c")});
    f.engine().checkIntegrity();
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Passed"));
    EXPECT_EQ(f.findingsOf(kInvalidTime), 0);
    EXPECT_FALSE(f.engine().removeEnabled());
    EXPECT_EQ(f.engine().counter(), 3);
}

TEST(IntegrityCheckTest, MediumFindingsNeverStopTheWalkAndTheLastRecordIsListedOnce)
{
    AudioItem untitled = item("Beck", "b");
    untitled.title.clear();
    // Named z, with an empty artist, and added last.
    AudioItem last = item("", "z");
    Checked f({item("Abba", "a"), untitled, last});
    f.engine().checkIntegrity();
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Passed"));
    EXPECT_EQ(f.findingsOf(kNoTitle), 1);
    EXPECT_EQ(f.findingsOf(kNoArtist), 0); // "" sorts first: it is the first record
    EXPECT_EQ(f.engine().counter(), 3);
    // Medium findings alone still end the report with the passed line.
    EXPECT_EQ(f.engine().report().last(), QStringLiteral("No High Priority Errors found!"));
}

TEST(IntegrityCheckTest, EmptyLibraryIsReportedAsSuchWithRemoveDisabled)
{
    // The library table is written with no rows.
    Checked f({});
    f.engine().checkIntegrity();
    EXPECT_TRUE(f.engine().report().contains(QStringLiteral("The audio library holds no items.")));
    EXPECT_FALSE(f.engine().report().contains(kFileMissingFirst));
    EXPECT_FALSE(f.engine().removeEnabled());
    EXPECT_EQ(f.engine().counter(), 0);
    f.engine().removeItem(); // nothing to ask, nothing to delete
}

TEST(IntegrityCheckTest, RemoveItemDeletesTheRecordOnlyWhenConfirmed)
{
    Checked f({item("Abba", "a"), item("Beck", "b")}, {QStringLiteral("b.mp3")});
    f.engine().checkIntegrity();
    ASSERT_TRUE(f.engine().removeEnabled());

    // The first answer declines: nothing is deleted, so the table keeps 2 records and removal
    // stays enabled.
    f.dialogs().answerConfirm(false);
    f.engine().removeItem();
    EXPECT_TRUE(f.engine().removeEnabled());
    EXPECT_EQ(f.engine().audioData().recordCount(), 2u);

    // The window activates again when the confirmation closes, which reopens the table.
    f.engine().activate();
    f.dialogs().answerConfirm(true);
    f.engine().removeItem();
    EXPECT_FALSE(f.engine().removeEnabled());
    // After a deletion the label stays Database Error and the status line names the remaining
    // record until a new check passes at the next step.
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Database Error"));
    EXPECT_EQ(f.engine().statusLine(), QStringLiteral("a.mp3"));
    EXPECT_EQ(f.engine().audioData().recordCount(), 1u);

    f.engine().checkIntegrity();
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Passed"));
}

TEST(IntegrityCheckTest, DamagedLibraryIndexIsReported)
{
    Checked f({item("Abba", "a")});
    // The table is closed so its index file can be overwritten with 600 bytes of junk.
    f.engine().audioData().close();
    writeFileAtomically(QDir(f.dataFolder()).filePath(QStringLiteral("LYODAT.mdx")),
                        QByteArray(600, 'x'));
    f.engine().checkIntegrity();
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Database Error"));
    // No record became the stopping point, so removal stays off.
    EXPECT_FALSE(f.engine().removeEnabled());
    EXPECT_TRUE(std::any_of(f.engine().report().begin(), f.engine().report().end(),
                            [](const QString& line) {
                                return line.startsWith(QStringLiteral("High Priority Error: The "
                                                                      "index LYODAT.mdx"));
                            }));
}

TEST(IntegrityCheckTest, WithoutAPassedConnectionTheWalkDoesNotStart)
{
    // A bare fixture with no alias, tables or activation, so no connection has passed.
    ConnectorFixture f;
    f.engine().checkIntegrity();
    EXPECT_TRUE(f.engine().report().isEmpty());
    EXPECT_FALSE(f.engine().reportVisible());
}

} // namespace
} // namespace kelvo
