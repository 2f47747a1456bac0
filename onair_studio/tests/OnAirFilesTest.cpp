/*
 * Checks the on-air files kept in the suite root: the four-line settings file, the three-line
 * recovery file and the rotation memory file. Lines end in CRLF. An unreadable or empty settings
 * line reads as its default. Numbers are clamped into the dialogs' ranges. Recovery resumes only
 * for an exact YES line followed by at least one exact TRUE. Rotation memory is always saved at
 * its full byte length, whatever length it was loaded from.
 */
#include "onair_studio/engine/OnAirFiles.h"

#include "platform/core/AtomicFile.h"
#include "studio_common/RotationMemory.h"
#include "testsupport/TestEnvironment.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

QString rootFile(const QString& name)
{
    return test::suiteRoot() + "/" + name;
}

TEST(OnAirSettingsFile, MissingFileGivesTheDefaultsAndWritingKeepsFourLines)
{
    // No settings file exists yet, so every field takes its default.
    EXPECT_EQ(readOnAirSettings(test::suiteRoot()), OnAirSettings{});
    writeOnAirSettings(test::suiteRoot(), {4, 5, 80, 2});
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
    writeRecoveryFileYes(rootFile("SafeRecovery.ini"), false, true);
    EXPECT_EQ(readWholeFile(rootFile("SafeRecovery.ini")), QByteArray("YES\r\nFALSE\r\nTRUE\r\n"));
    writeRecoveryFileNo(rootFile("SafeRecovery.ini"));
    EXPECT_EQ(readWholeFile(rootFile("SafeRecovery.ini")), QByteArray("NO\r\n"));
}

TEST(RotationMemoryFile, MissingFileIsCreatedShortFileFillsItsOwnLength)
{
    RotationMemory memory;
    memory.load(rootFile("rotation.dat"));
    // Loading a missing file creates it at the full kBytes length.
    EXPECT_EQ(QFileInfo(rootFile("rotation.dat")).size(), RotationMemory::kBytes);

    QByteArray shortFile(100, '\0');
    shortFile[99] = 1;
    test::writeFile(rootFile("rotation.dat"), shortFile);
    RotationMemory again;
    again.load(rootFile("rotation.dat"));
    // The pair (1,100) reads byte 99, the last byte the short file held; (1,101) lies past that
    // byte and reads 0.
    EXPECT_EQ(again.flag(1, 100), 1);
    EXPECT_EQ(again.flag(1, 101), 0);
    // The pair (100,5000) lands on the last byte, so saving writes the short file back out at
    // kBytes with both set bytes in place.
    again.setFlag(100, 5000, 1);
    again.save(rootFile("rotation.dat"));
    const QByteArray saved = readWholeFile(rootFile("rotation.dat"));
    ASSERT_EQ(saved.size(), RotationMemory::kBytes);
    EXPECT_EQ(saved.at(99), 1);
    EXPECT_EQ(saved.at(RotationMemory::kBytes - 1), 1);
}

} // namespace
} // namespace kelvo
