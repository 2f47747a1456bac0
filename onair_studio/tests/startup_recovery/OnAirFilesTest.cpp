/*
 * Tests for the studio's on-air files: the four-line settings file, the recovery file, the file of
 * the row on air, the rotation memory and the size cap each reader enforces. Each test writes a
 * file into the suite root with CRLF line ends, calls the engine's reader or writer, and compares
 * the parsed value or the exact bytes. Bad or missing lines fall back per field rather than
 * failing the whole file. An oversized file throws an Error with one fixed text, and at start-up
 * that text reaches the operator while playout still runs.
 */
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"

#include "onair_studio/engine/shuffle/ShuffleRotation.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/OwnedTempFile.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The readers and writers below look in the suite root, so every file is named under it.
QString rootFile(const QString& name)
{
    return test::suiteRoot() + "/" + name;
}

TEST(OnAirSettingsFile, MissingFileGivesTheDefaultsAndWritingKeepsFourLines)
{
    EXPECT_EQ(readOnAirSettings(test::suiteRoot()), OnAirSettings{});
    writeOnAirSettings(test::suiteRoot(), {4, 5, 80, 2});
    // One integer per line, CRLF-ended, in the order of OnAirSettings's fields.
    EXPECT_EQ(readWholeFile(rootFile("defaultsh.ini")), QByteArray("4\r\n5\r\n80\r\n2\r\n"));
    EXPECT_EQ(readOnAirSettings(test::suiteRoot()), (OnAirSettings{4, 5, 80, 2}));
}

TEST(OnAirSettingsFile, BadLinesReadAsDefaultsAndNumbersStayInTheDialogsRanges)
{
    struct Case
    {
        QByteArray file;
        OnAirSettings expected;
    };
    // Worked cases: "x", "2.5" and an empty line each fall back on their own; 0 and -4 clamp up to
    // 1; 11, 99 and 250 clamp down to 10, 10 and 100. The fourth value keeps 3 but turns 4, "x" or
    // a missing line into 1 instead of clamping it.
    const Case cases[] = {
        {"x\r\n2.5\r\n\r\n1\r\n", {3, 3, 65, 1}},
        {"0\r\n-4\r\n0\r\n3\r\n", {1, 1, 1, 3}},
        {"11\r\n99\r\n250\r\n4\r\n", {10, 10, 100, 1}},
        {"2\r\n2\r\n50\r\nx\r\n", {2, 2, 50, 1}},
        {"2\r\n2\r\n50\r\n", {2, 2, 50, 1}},
    };
    for (const Case& c : cases) {
        test::writeFile(rootFile("defaultsh.ini"), c.file);
        EXPECT_EQ(readOnAirSettings(test::suiteRoot()), c.expected) << c.file.toStdString();
    }
}

TEST(RecoveryFile, OnlyTheExactYesRowsResume)
{
    struct Case
    {
        QByteArray file;
        Recovery expected;
    };
    // Resuming needs the exact "YES" and at least one of the next two lines "TRUE". A lowercase
    // "yes", a trailing space, a missing third line or "NO" each give the empty Recovery.
    const Case cases[] = {
        {"YES\r\nTRUE\r\nFALSE\r\n", {true, true, false}},
        {"YES\r\nFALSE\r\nTRUE\r\n", {true, false, true}},
        {"YES\r\nTRUE\r\nTRUE\r\n", {true, true, true}},
        {"YES\r\nFALSE\r\nFALSE\r\n", {}},
        {"yes\r\nTRUE\r\nTRUE\r\n", {}},
        {"YES\r\nTRUE \r\nFALSE\r\n", {}},
        {"YES\r\nTRUE\r\n", {}},
        {"NO\r\n", {}},
    };
    for (const Case& c : cases) {
        test::writeFile(rootFile("SafeRecovery.ini"), c.file);
        const Recovery r = readRecoveryFile(rootFile("SafeRecovery.ini"));
        EXPECT_EQ(r.resume, c.expected.resume) << c.file.toStdString();
        EXPECT_EQ(r.playlistRecovery, c.expected.playlistRecovery) << c.file.toStdString();
        EXPECT_EQ(r.shuffleMode, c.expected.shuffleMode) << c.file.toStdString();
    }
    // The two flags become the second and third lines, in the order they are passed.
    writeRecoveryFileYes(rootFile("SafeRecovery.ini"), false, true);
    EXPECT_EQ(readWholeFile(rootFile("SafeRecovery.ini")), QByteArray("YES\r\nFALSE\r\nTRUE\r\n"));
    writeRecoveryFileNo(rootFile("SafeRecovery.ini"));
    EXPECT_EQ(readWholeFile(rootFile("SafeRecovery.ini")), QByteArray("NO\r\n"));
}

// The row on air, and while rows are reclaimed the new list's inode and
// the row's number there; a file of the four lines reads as before.
TEST(OnAirRowFile, TheReclaimedListsRowIsKeptBesideTheRowAndFourLinesStillRead)
{
    const QString path = rootFile("SafeRecoveryRow.ini");
    writeOnAirRow(path, {12, "Artist", "Title", false, 4242, 7});
    // The fourth line is "ON AIR" for a row before its cue-out. The inode and the row's number in
    // the reclaimed list follow as lines five and six.
    EXPECT_EQ(readWholeFile(path), QByteArray("12\r\nArtist\r\nTitle\r\nON AIR\r\n4242\r\n7\r\n"));
    EXPECT_EQ(readOnAirRow(path), (OnAirRow{12, "Artist", "Title", false, 4242, 7}));
    test::writeFile(path, "12\r\nArtist\r\nTitle\r\nPAST CUE-OUT\r\n");
    // "PAST CUE-OUT" sets the flag, and a four-line file leaves the inode and row number at their
    // defaults.
    EXPECT_EQ(readOnAirRow(path), (OnAirRow{12, "Artist", "Title", true}));
    test::writeFile(path, "12\r\nArtist\r\nTitle\r\nON AIR\r\nx\r\n7\r\n");
    // A bad inode line drops both trailing values, so the row reads as the four-line form.
    EXPECT_EQ(readOnAirRow(path), (OnAirRow{12, "Artist", "Title", false}));
}

// A studio killed while writing the row leaves its temporary file: the next
// write removes it, but never one that a live studio is writing.
TEST(OnAirRowFile, ATemporaryFileOfAKilledWriterGoesOneBeingWrittenStays)
{
    const QString path = rootFile("SafeRecoveryRow.ini");
    // A leftover temporary name beside the row file, holding a cut-off write.
    const QString killed = path + ".tmp-999999-Ab12Cd";
    test::writeFile(killed, "12\r\nArt");
    // Held open for the whole test, so writeOnAirRow sees a temporary file that is still being
    // written.
    const OwnedTempFile live(path, 0644);
    writeOnAirRow(path, {3, "Artist", "Title", false});
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(live.path()));
    EXPECT_EQ(readOnAirRow(path), (OnAirRow{3, "Artist", "Title", false}));
}

TEST(RotationMemoryFile, MissingFileIsCreatedShortFileFillsItsOwnLength)
{
    RotationMemory memory;
    memory.load(rootFile("rotation.dat"));
    // Loading a missing file creates it at the full kBytes.
    EXPECT_EQ(QFileInfo(rootFile("rotation.dat")).size(), RotationMemory::kBytes);

    QByteArray shortFile(100, '\0');
    shortFile[99] = 1;
    // A 100-byte file: the bytes it holds are kept, and the rest of the memory reads as 0.
    test::writeFile(rootFile("rotation.dat"), shortFile);
    RotationMemory again;
    again.load(rootFile("rotation.dat"));
    EXPECT_EQ(again.flag(1, 100), 1);
    EXPECT_EQ(again.flag(1, 101), 0);
    // This flag lands on the last byte of the saved file, as the check below shows; saving also
    // pads the file back to kBytes.
    again.setFlag(100, 5000, 1);
    again.save(rootFile("rotation.dat"));
    const QByteArray saved = readWholeFile(rootFile("rotation.dat"));
    ASSERT_EQ(saved.size(), RotationMemory::kBytes);
    EXPECT_EQ(saved.at(99), 1);
    EXPECT_EQ(saved.at(RotationMemory::kBytes - 1), 1);
}

// A sparse file of the given size: a refused file is never read.
void makeFileOfSize(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // resize extends the file without writing data. A failed ASSERT returns only from this helper.
    ASSERT_TRUE(file.resize(size));
}

QString refusal(const QString& path, qint64 size, const FileSizeCap& cap)
{
    // The exact text of the Error each reader throws for a file over its cap.
    return QString("Cannot read %1: at %2 bytes it is too large for %3 (at most %4 bytes).")
        .arg(path)
        .arg(size)
        .arg(cap.kind)
        .arg(cap.maxBytes);
}

TEST(OnAirFileSizes, EachFileIsReadUpToItsCapAndRefusedAboveIt)
{
    const FileSizeCap rotationCap{RotationMemory::kBytes, "a rotation memory"};
    QStringList rotation;
    struct Case
    {
        const char* file;
        FileSizeCap cap;
        std::function<void(const QString& path)> read;
    };
    const Case cases[] = {
        {"defaultsh.ini", linefile::kSettingsFileCap,
         [](const QString&) { readOnAirSettings(test::suiteRoot()); }},
        {"SafeRecovery.ini", linefile::kSettingsFileCap,
         [](const QString& path) { readRecoveryFile(path); }},
        {"SafeRecoveryRow.ini", linefile::kSettingsFileCap,
         [](const QString& path) { readOnAirRow(path); }},
        {"rotation.dat", rotationCap, [](const QString& path) { RotationMemory().load(path); }},
        {"Morning.rot", library::kTypeListCap,
         [&rotation](const QString& path) {
             ShuffleRotation(rotation, [](const QString&) { return 2; }).load(path);
         }},
    };
    // A file of exactly maxBytes must read without throwing; one byte more must throw this text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = rootFile(c.file);
        makeFileOfSize(path, c.cap.maxBytes);
        EXPECT_NO_THROW(c.read(path));
        makeFileOfSize(path, c.cap.maxBytes + 1);
        try {
            c.read(path);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), refusal(path, c.cap.maxBytes + 1, c.cap));
        }
        // Removed so the suite root holds no oversized file for the next case.
        QFile::remove(path);
    }
}

TEST(OnAirFileSizes, FilesTooLargeAtStartUpAreToldAndTheStudioStillPlays)
{
    test::Studio studio;
    studio.writePlaylist({test::item("A", 5)});
    const QString folder = studio.dataFolder;
    const QString recovery = studio.root.file("SafeRecovery.ini");
    // Types.ini of a million lines, and each of the others far above its cap.
    const struct
    {
        QString path;
        qint64 size;
        FileSizeCap cap;
    } files[] = {
        {QDir(folder).filePath("ShuffleTypes.ini"), 1 << 20, library::kTypeListCap},
        {QDir(folder).filePath("Types.ini"), 12 << 20, library::kTypeListCap},
        {QDir(folder).filePath("defaultsh.ini"), 1 << 20, linefile::kSettingsFileCap},
        {QDir(folder).filePath("rotation.dat"),
         100 << 20,
         {RotationMemory::kBytes, "a rotation memory"}},
        {recovery, 1 << 20, linefile::kSettingsFileCap},
    };
    // The suite root serves the next tests, however this one ends.
    struct RemovedAtEnd
    {
        // The destructor runs even when an ASSERT ends the test early.
        QStringList paths;
        ~RemovedAtEnd()
        {
            for (const QString& path : paths)
                QFile::remove(path);
        }
    } removed;
    for (const auto& f : files) {
        removed.paths << f.path;
        makeFileOfSize(f.path, f.size);
        // Each refusal is expected as an error dialog during activate.
        studio.dialogs.expectError(refusal(f.path, f.size, f.cap));
    }
    studio.activate();
    // Fails if any expected refusal was never shown.
    studio.dialogs.verifyAllUsed();
    // A refused settings file leaves the settings at their defaults.
    EXPECT_EQ(studio.engine().settings(), OnAirSettings{});
    studio.engine().VrDemoButtonStartClick();
    // The single playlist item still plays within 50 ticks.
    EXPECT_TRUE(studio.tickUntil([&] { return studio.playing(1); }, 50));
}

} // namespace
} // namespace kelvo
