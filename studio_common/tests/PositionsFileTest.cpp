/*
 * Tests that PositionsFile keeps window placements in an ini file under a key made of the saved
 * name and the screen resolution, one Left and one Top value per resolution. A load whose value is
 * missing or not a 64-bit number centres the window on that axis within the given screen
 * rectangle. A save rewrites only its own keys and leaves other keys, sections and comments in
 * place. Both calls throw when the file's folder is gone, and a file built from a suite root works
 * once that root has been created.
 */
#include "studio_common/PositionsFile.h"

#include "platform/core/Error.h"
#include "platform/core/IniFile.h"
#include "platform/core/SuiteRoot.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace kelvo {
namespace {

// The centring numbers below derive from these sizes: on XGA an 800x600 window centres at
// (1024-800)/2 = 112 and (768-600)/2 = 84.
const QRect kXga(0, 0, 1024, 768);
const QRect kSxga(0, 0, 1280, 1024);
const QSize kWindow(800, 600);

TEST(PositionsFile, KeysCarrySavedNameAndResolution)
{
    // The prefix is the name followed directly by width, "x" and height, with no separator; Left
    // or Top is appended to make each key.
    EXPECT_EQ(PositionsFile::keyPrefix("OnAirS211", QSize(1024, 768)), "OnAirS2111024x768");
}

TEST(PositionsFile, EachResolutionKeepsItsOwnPlacementAndOtherKeysStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PosSettings.ini");
    test::writeFile(path,
                    "; positions\r\n[Dialog_Positions]\r\nPomwall2111024x768Left=5\r\n"
                    "Pomwall2111024x768Top=6\r\nOnAirS211640x480Left=1\r\n[Other]\r\nx=y\r\n");

    PositionsFile file(path);
    file.save("OnAirS211", kXga.size(), QPoint(100, 50));
    file.save("OnAirS211", kSxga.size(), QPoint(300, 200));

    EXPECT_EQ(file.load("OnAirS211", kXga, kWindow), (SavedPosition{100, 50}));
    EXPECT_EQ(file.load("OnAirS211", kSxga, kWindow), (SavedPosition{300, 200}));
    EXPECT_EQ(file.load("Pomwall211", kXga, kWindow), (SavedPosition{5, 6}));

    const IniFile ini(path);
    EXPECT_EQ(ini.readString("Dialog_Positions", "OnAirS211640x480Left"), "1");
    EXPECT_FALSE(ini.hasKey("Dialog_Positions", "OnAirS211640x480Top"));
    EXPECT_EQ(ini.readString("Other", "x"), "y");
    // Existing keys keep their order and the four new keys are appended in the order they were
    // first saved; the lone 640x480 Left key is not completed with a Top.
    EXPECT_EQ(ini.keys("Dialog_Positions"),
              (QStringList{"Pomwall2111024x768Left", "Pomwall2111024x768Top",
                           "OnAirS211640x480Left", "OnAirS2111024x768Left", "OnAirS2111024x768Top",
                           "OnAirS2111280x1024Left", "OnAirS2111280x1024Top"}));
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("; positions\r\n")) << "comments survive";
}

TEST(PositionsFile, MissingOrBadKeyCentresTheWindowOnThatAxis)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PosSettings.ini");
    PositionsFile file(path);
    // With no file at all, a load reads nothing and centres on both axes rather than failing.
    EXPECT_EQ(file.load("Playlist211", kXga, kWindow), (SavedPosition{112, 84}))
        << "no file at all";

    file.save("Playlist211", kSxga.size(), QPoint(10, 20));
    EXPECT_EQ(file.load("Playlist211", kXga, kWindow), (SavedPosition{112, 84}))
        << "a resolution never seen before centres, whatever other resolutions hold";

    IniFile ini(path);
    ini.writeString("Dialog_Positions", "Playlist2111280x1024Top", "high");
    ini.save();
    // Only the unreadable Top falls back: on SXGA it centres at (1024-600)/2 = 212, while the
    // saved Left of 10 stays.
    EXPECT_EQ(file.load("Playlist211", kSxga, kWindow), (SavedPosition{10, 212}));

    const QRect secondScreen(1024, 0, 1024, 768);
    // Centring adds the screen's own origin, so on a screen starting at x 1024 the left is 1024 +
    // 112 = 1136.
    EXPECT_EQ(file.load("Other211", secondScreen, kWindow), (SavedPosition{1136, 84}));
}

// Numbers at the ends of the int range and beyond it are read as they stand,
// for the placement to take wide; only what is no 64-bit number centres.
TEST(PositionsFile, PlacesBeyondTheIntRangeAreReadAsTheyStand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PosSettings.ini");
    const struct
    {
        const char* left;
        const char* top;
        SavedPosition expected;
    } cases[] = {
        {"2147483000", "-2147483600", {2147483000, -2147483600}},
        {"5000000000", "-9223372036854775808", {5000000000, std::numeric_limits<qint64>::min()}},
        {"9223372036854775808", "12", {112, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        IniFile ini(path);
        ini.writeString("Dialog_Positions", "OnAirS2111024x768Left", c.left);
        ini.writeString("Dialog_Positions", "OnAirS2111024x768Top", c.top);
        ini.save();
        // The third left overflows qint64 by one, so only that axis centres at 112 while the top
        // of 12 is still read.
        EXPECT_EQ(PositionsFile(path).load("OnAirS211", kXga, kWindow), c.expected);
    }
}

TEST(PositionsFile, FirstStartCreatesThePrivateSuiteRootAndSaves)
{
    QTemporaryDir dir;
    const QString rootPath = dir.filePath("fresh/kelvo");
    qputenv("KELVO_ROOT", QFile::encodeName(rootPath));
    // The root is read while the variable names a path that does not exist yet; the variable is
    // then pointed back at the existing temporary folder.
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    qputenv("KELVO_ROOT", QFile::encodeName(dir.path()));

    // Masks the group and other permission bits, so the created root grants access only to its
    // owner.
    EXPECT_EQ(QFileInfo(rootPath).permissions().toInt() & 0x0077, 0)
        << "nobody else reads the root";
    PositionsFile file(root);
    file.save("DatabaseConnector211", kXga.size(), QPoint(7, 8));
    EXPECT_EQ(file.load("DatabaseConnector211", kXga, kWindow), (SavedPosition{7, 8}));
}

TEST(PositionsFile, FolderRemovedWhileRunningRaisesTheNotice)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    QDir().mkpath(folder);
    PositionsFile file(folder + "/PosSettings.ini");
    QDir(folder).removeRecursively();
    const auto expectNotice = [](const std::function<void()>& step) {
        try {
            step();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), "TSavedForm: folder for ini file does not exist");
        }
    };
    expectNotice([&] { file.save("Pomwall211", kXga.size(), QPoint(1, 2)); });
    // The load fails with the same text as the save rather than centring, and neither call
    // recreates the folder.
    expectNotice([&] { file.load("Pomwall211", kXga, kWindow); });
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing is created behind the user's back";
}

} // namespace
} // namespace kelvo
