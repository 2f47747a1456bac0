#include "dj_studio/engine/DjSettingsFile.h"

#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

QString file(const QStringList& lines)
{
    const QString path = QDir(suiteRoot()).filePath("djdefaults.ini");
    linefile::write(path, lines);
    return path;
}

TEST(DjSettingsFile, SettingsLinesAreClampedOrReportedAndTakeTheirDefaults)
{
    struct Case
    {
        QStringList lines;
        DjSettings expected;
        bool reported;
    };
    const Case cases[] = {
        {{"5", "7", "65", "2"}, {5, 7, 65, 2}, false},
        // Out of range: clamped to the dialog's ranges, never a division by zero.
        {{"0", "-4", "250", "1"}, {1, 1, 100, 1}, false},
        {{"11", "99", "0", "3"}, {10, 10, 1, 1}, false},
        // Not numbers: reported once, defaults taken.
        {{"fast", "3", "x", ""}, {3, 3, 80, 1}, true},
        // Missing lines take their defaults without a word; an empty one is reported.
        {{"4"}, {4, 3, 80, 1}, false},
        {{"4", "", "50"}, {4, 3, 50, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(",").toStdString());
        const DjDefaultsRead read = readDjDefaults(file(c.lines));
        EXPECT_EQ(read.settings.manFade, c.expected.manFade);
        EXPECT_EQ(read.settings.dropFade, c.expected.dropFade);
        EXPECT_EQ(read.settings.drop, c.expected.drop);
        EXPECT_EQ(read.settings.clockMode, c.expected.clockMode);
        EXPECT_EQ(!read.problems.isEmpty(), c.reported);
        EXPECT_FALSE(read.hasSlots);
    }
}

TEST(DjSettingsFile, SlotBlocksFollowOnlyAFilledFifthLineAndRotationNeedsExactTRUE)
{
    DjSlots cart;
    for (int n = 1; n <= kDjSlotCount; ++n)
        cart.cart[std::size_t(n - 1)].caption = emptySlotCaption(n);
    cart.cart[1] = {"Song 00:03:00",  "Song", "00:03:00", "Art", "Song",  "00:00:05",
                    "00:02:50",       "4",    "00:00:01", "2",   "Music", "Note",
                    "music\\song.mp3"};
    cart.bed.caption = emptyBedCaption();
    QStringList lines = renderDjDefaults({}, cart, true);
    ASSERT_EQ(lines.size(), kDjDefaultsLines);
    lines[145] = "true";
    DjDefaultsRead read = readDjDefaults(file(lines));
    ASSERT_TRUE(read.hasSlots);
    EXPECT_EQ(read.cart.cart[1], cart.cart[1]);
    EXPECT_FALSE(read.slotRotation);

    lines[4] = "";
    read = readDjDefaults(file(lines));
    EXPECT_FALSE(read.hasSlots);
    EXPECT_TRUE(read.slotRotation);
}

TEST(DjSettingsFile, AShortFileLeavesTheSlotsItLacksEmptyAndSlotRotationOn)
{
    DjSlots cart;
    for (int n = 1; n <= kDjSlotCount; ++n)
        cart.cart[std::size_t(n - 1)].caption = emptySlotCaption(n);
    cart.cart[0] = {"Song 00:03:00",  "Song", "00:03:00", "Art", "Song",  "00:00:05",
                    "00:02:50",       "4",    "00:00:01", "2",   "Music", "Note",
                    "music\\song.mp3"};
    cart.bed.caption = "Bed 00:04:00";
    const QStringList full = renderDjDefaults({}, cart, false);
    // Cut in slot 2's block: slot 1 whole, slot 2 its caption and two fields.
    const DjDefaultsRead read = readDjDefaults(file(full.mid(0, 4 + 13 + 3)));
    ASSERT_TRUE(read.hasSlots);
    EXPECT_TRUE(read.problems.isEmpty());
    EXPECT_EQ(read.cart.cart[0], cart.cart[0]);
    EXPECT_EQ(read.cart.cart[1].caption, emptySlotCaption(2));
    for (int n = 3; n <= kDjSlotCount; ++n)
        EXPECT_EQ(read.cart.cart[std::size_t(n - 1)].caption, emptySlotCaption(n));
    EXPECT_EQ(read.cart.bed.caption, emptyBedCaption());
    EXPECT_TRUE(read.slotRotation) << "a missing line 146 keeps Slot Rotation";

    const QString playlist = QDir(suiteRoot()).filePath("cut.djp");
    linefile::write(playlist, full.mid(4, 13));
    const DjSlots loaded = readDjPlaylist(playlist);
    EXPECT_EQ(loaded.cart[0], cart.cart[0]);
    EXPECT_EQ(loaded.cart[9].caption, emptySlotCaption(10));
    EXPECT_EQ(loaded.bed.caption, emptyBedCaption());
}

TEST(DjSettingsFile, AFileTooLargeForItsKindIsRefusedWithItsSize)
{
    const QString path = QDir(suiteRoot()).filePath("huge.ini");
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(huge.resize(kDjFileCap.maxBytes + 1));
    huge.close();
    const QString refusal = "Cannot read " + path +
                            ": at 65537 bytes it is too large for a DJ settings or playlist file "
                            "(at most 65536 bytes).";
    for (const auto& read : {std::function<void()>([&] { readDjDefaults(path); }),
                             std::function<void()>([&] { readDjPlaylist(path); })}) {
        try {
            read();
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), refusal);
        }
    }
}

} // namespace
} // namespace kelvo::test
