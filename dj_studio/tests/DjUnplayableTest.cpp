#include "dj_studio/tests/DjFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

constexpr std::int64_t kUnplayableStartLatencyMs = 300;
const QString kDamaged = QStringLiteral("Could not determine type of stream.");

// Slots 2 to 4 cannot be played: a file that is gone, one the player gives
// up on while it starts, one it refuses at once.
std::vector<AudioItem> unplayableLibrary()
{
    AudioItem first = DjFixture::item("Ann Arbor", "First Song", "first.mp3", 6);
    first.fadeOutPos = "00:00:04";
    first.fadeOutSp = "2";
    return {first, DjFixture::item("Gone", "Missing Song", "missing.mp3", 5),
            DjFixture::item("Late", "Late Damage", "late.mp3", 5),
            DjFixture::item("Now", "Damaged Song", "damaged.mp3", 5),
            DjFixture::item("Eve End", "Last Song", "last.mp3", 7)};
}

class DjUnplayable : public ::testing::Test
{
protected:
    DjUnplayable()
    {
        QFile::remove(fx.audioFile("missing.mp3"));
        fx.damage("late.mp3", kUnplayableStartLatencyMs);
        fx.damage("damaged.mp3");
        fx.players.catalogue().setStartLatencyMs(kUnplayableStartLatencyMs);
        fx.start();
        fx.tick();
        const QStringList titles{"First Song", "Missing Song", "Late Damage", "Damaged Song",
                                 "Last Song"};
        for (int n = 1; n <= titles.size(); ++n)
            fx.loadSlot(n, titles[n - 1]);
    }

    DjFixture fx{unplayableLibrary()};
};

TEST_F(DjUnplayable, RotationSkipsEveryUnplayableSlotAndStartsTheNextThatPlays)
{
    DjEngine& engine = *fx.engine;
    engine.functionKey(1);
    fx.tick(60);
    // The first song passed its cue-out long ago: the last one took over.
    EXPECT_EQ(engine.slot(5).look, SlotLook::Playing);
    EXPECT_NE(engine.slot(5).deck, 0);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Played);
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(engine.slot(n).deck, 0);
        EXPECT_EQ(engine.slot(n).look, SlotLook::Loaded);
        EXPECT_FALSE(engine.slot(n).whiteFont);
    }
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Ann Arbor|First Song|00:00:06|Music",
                                             "Eve End|Last Song|00:00:07|Music"}));
    ASSERT_EQ(fx.sendrix.songChanges.size(), 2);
    EXPECT_TRUE(fx.sendrix.songChanges[1].startsWith("&artist=Eve%20End&"));

    // Newest first; each names its file and the reason. No box held up the ticks.
    const QStringList skipped = engine.displays().skipped;
    ASSERT_EQ(skipped.size(), 3);
    EXPECT_TRUE(skipped[0].endsWith("Skipped \"damaged.mp3\": " + kDamaged))
        << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].endsWith("Skipped \"late.mp3\": " + kDamaged))
        << skipped[1].toStdString();
    EXPECT_TRUE(skipped[2].endsWith("Skipped \"missing.mp3\": not found in the audio folders"))
        << skipped[2].toStdString();
    EXPECT_TRUE(fx.dialogs.errors.isEmpty());
}

TEST_F(DjUnplayable, AnOperatorStartOfAnUnplayableSlotIsReportedAndNeverLogged)
{
    struct Case
    {
        int slot;
        QString file;
        bool startWentOut; // the other deck began its fade before the player gave up
    };
    const Case cases[] = {
        {2, "missing.mp3", false}, {3, "late.mp3", true}, {4, "damaged.mp3", false}};
    DjEngine& engine = *fx.engine;
    engine.setSlotRotation(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        engine.functionKey(1);
        fx.tick(5);
        ASSERT_EQ(engine.slot(1).deck, 1);
        engine.functionKey(c.slot);
        fx.tick(5);
        EXPECT_EQ(engine.slot(c.slot).deck, 0);
        EXPECT_EQ(engine.slot(c.slot).look, SlotLook::Loaded);
        EXPECT_TRUE(engine.displays().skipped.value(0).contains("\"" + c.file + "\""));
        EXPECT_EQ(engine.deck(1).fadingOut, c.startWentOut);
        // Manual mode: nothing else starts by itself.
        EXPECT_EQ(engine.slot(5).deck, 0);
        engine.functionKey(1); // fade slot 1 out for the next case
        fx.tick(40);
        ASSERT_EQ(engine.slot(1).deck, 0);
    }
    EXPECT_EQ(fx.playLogRows(), QStringList(3, "Ann Arbor|First Song|00:00:06|Music"));
    EXPECT_EQ(fx.sendrix.songChanges.size(), 1); // the same song thrice is announced once
}

TEST_F(DjUnplayable, AMusicBedThatCannotPlayIsReportedAndStaysLoaded)
{
    DjEngine& engine = *fx.engine;
    for (const QString& title : {QStringLiteral("Missing Song"), QStringLiteral("Late Damage")}) {
        SCOPED_TRACE(title.toStdString());
        engine.bedRightClick();
        fx.selectLibraryRow(title);
        engine.bedLeftClick();
        engine.functionKey(11);
        fx.tick(5);
        EXPECT_FALSE(engine.bedRunning());
        EXPECT_EQ(engine.bed().look, SlotLook::Loaded);
    }
    EXPECT_EQ(engine.displays().skipped.size(), 2);
}

} // namespace
} // namespace kelvo::test
