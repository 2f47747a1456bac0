/*
 * Tests the cart-slot files through the engine: the defaults file written on exit and read at the
 * next start, short and oversized files, cart sets saved and loaded, refusals while a player is
 * busy, and failing writes. Each test runs on a CartFixture with three library carts of 205, 60
 * and 3 seconds. fx.start() builds a fresh engine over the same suite root, which stands for the
 * next run of the program.
 */
#include "cart_machine/tests/CartFixture.h"
#include "platform/core/LineFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

std::vector<AudioItem> carts()
{
    return {CartFixture::item("Station", "Top of the Hour", "top.mp3", 205),
            CartFixture::item("Corner Bakery", "Fresh Bread", "bread.mp3", 60),
            CartFixture::item("Station", "Short Sweep", "sweep.mp3", 3)};
}

// The set the window shows at start: every caption is the empty caption of its own number and
// every other field is empty.
CartSlotSet emptySet()
{
    CartSlotSet cartSlots;
    for (int n = 1; n <= kCartSlotCount; ++n)
        cartSlots.at(std::size_t(n - 1)).caption = emptyCartCaption(n);
    return cartSlots;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CartFiles : public ::testing::Test
{
protected:
    CartFiles() { fx.start(); }
    const CartEngine::Slot& slot(int n) { return fx.engine->slot(n); }
    QString cartSet(const QString& name) { return QDir(fx.playlistFolder()).filePath(name); }

    CartFixture fx{carts()};
};

TEST_F(CartFiles, ExitWritesThe211LinesOfTheDefaultsFileThatTheNextStartReads)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    fx.fill(2, "Fresh Bread");
    engine.setFadeSpeed(8);
    engine.leftPress(1);
    fx.tick(10);
    // Declining leaves the window open, and no defaults file exists yet.
    fx.dialogs.answerConfirm(false);
    EXPECT_FALSE(engine.exit());
    EXPECT_FALSE(QFile::exists(fx.defaultsFile()));

    fx.dialogs.answerConfirm(true);
    EXPECT_TRUE(engine.exit());
    const QStringList lines = linefile::read(fx.defaultsFile());
    ASSERT_EQ(lines.size(), 211);
    // A playing slot is kept with the countdown it shows.
    EXPECT_EQ(lines.mid(0, 7), (QStringList{"Top of the Hour 00:03:24", "Top of the Hour",
                                            "00:03:25", "Station", "Jingle", "Cart", "top.mp3"}));
    EXPECT_EQ(lines[7], "Fresh Bread 00:01:00");
    EXPECT_EQ(lines[14], "Cart Slot 3 Empty");
    EXPECT_EQ(lines[210], "8");
    // The last call the simulated player 1 received was a stop, made by the exit.
    EXPECT_EQ(fx.players.log().callsOf(1).back().kind, SimulatedMediaCall::Kind::Stop);

    CartEngine& next = fx.start();
    EXPECT_EQ(next.slot(1).texts.caption, "Top of the Hour 00:03:24");
    EXPECT_EQ(next.slot(1).colour, cartcolour::kLoaded);
    EXPECT_EQ(next.slot(3).colour, cartcolour::kEmpty);
    EXPECT_EQ(next.fadeSpeed(), 8);
}

// Each case starts from no file and builds a fresh engine. Speeds 0 and 25 are clamped to 1 and
// 20, a bad speed line is reported but the slots are still taken, and a file cut after ten lines
// loads slot 1 only. Slot 2 is never checked because its caption comes from the file.
TEST_F(CartFiles, TheDefaultsFileIsReadAsItStandsAndAShortOneKeepsTheStartLookOfWhatItLacks)
{
    struct Case
    {
        const char* name;
        QStringList lines; // nothing: no file
        int speed;
        QString error;
        bool slot4Loaded;
    };
    // Slot 4 carries the empty caption of slot 3, so it counts as loaded.
    CartSlotSet stored = emptySet();
    stored[0] = {"Top of the Hour 00:03:25",
                 "Top of the Hour",
                 "00:03:25",
                 "Station",
                 "Jingle",
                 "Cart",
                 "top.mp3"};
    // Only its own number's text makes a slot empty.
    stored[3].caption = "Cart Slot 3 Empty";
    const QStringList blocks = renderCartSlots(stored);
    const std::vector<Case> cases = {
        {"no file", {}, 5, {}, false},
        {"speed 0", blocks + QStringList{"0"}, 1, {}, true},
        {"speed 25", blocks + QStringList{"25"}, 20, {}, true},
        {"speed 12", blocks + QStringList{"12"}, 12, {}, true},
        {"speed x", blocks + QStringList{"x"}, 5, "'x' is not a valid integer value", true},
        {"empty speed line", blocks + QStringList{""}, 5, "'' is not a valid integer value", true},
        // Cut off: what the file lacks stays as the window starts.
        {"no speed line", blocks, 5, {}, true},
        {"ten lines", blocks.mid(0, 10), 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(fx.defaultsFile());
        // An empty line list stands for a missing file, so nothing is written.
        if (!c.lines.isEmpty())
            linefile::write(fx.defaultsFile(), c.lines);
        if (!c.error.isEmpty())
            fx.dialogs.expectError(c.error);
        // Every case checks slot 1 loaded when a file was written, and slots 3 to 30 empty except
        // slot 4 when that case loads it.
        CartEngine& engine = fx.start();
        EXPECT_EQ(engine.fadeSpeed(), c.speed);
        EXPECT_EQ(engine.slot(1).colour,
                  c.lines.isEmpty() ? cartcolour::kEmpty : cartcolour::kLoaded);
        EXPECT_EQ(engine.slot(4).colour, c.slot4Loaded ? cartcolour::kLoaded : cartcolour::kEmpty);
        for (int n = 3; n <= kCartSlotCount; ++n) {
            if (n == 4 && c.slot4Loaded)
                continue;
            EXPECT_EQ(engine.slot(n).texts.caption, emptyCartCaption(n)) << "slot " << n;
            EXPECT_EQ(engine.slot(n).colour, cartcolour::kEmpty) << "slot " << n;
        }
        // Run at the end of each case, after any error set up with expectError.
        fx.dialogs.verifyAllUsed();
    }
}

// A ten-megabyte file (10485760 bytes) is far beyond the 65536-byte cap. Both loading it as a cart
// set and reading it as the defaults file are refused with that size in the message.
TEST_F(CartFiles, AFileTooLargeForCartSlotsIsRefusedWithItsSize)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    const QString tooLarge = cartSet("Huge.dat");
    for (const QString& path : {tooLarge, fx.defaultsFile()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Lines of ten megabytes kept the window busy for seconds.
        ASSERT_TRUE(file.resize(10 * 1024 * 1024));
    }
    const auto refusal = [](const QString& path) {
        return "Cannot read " + path +
               ": at 10485760 bytes it is too large for a cart-slot file (at most 65536 bytes).";
    };
    fx.dialogs.expectError(refusal(tooLarge));
    EXPECT_FALSE(engine.loadCartSet(tooLarge));
    // The refused load left slot 1 as it was.
    EXPECT_EQ(slot(1).texts.caption, "Top of the Hour 00:03:25");

    fx.dialogs.expectError(refusal(fx.defaultsFile()));
    // The oversized defaults file leaves the start-up look: slot 1 empty and the default speed of
    // 5.
    CartEngine& next = fx.start();
    EXPECT_EQ(next.slot(1).texts.caption, emptyCartCaption(1));
    EXPECT_EQ(next.fadeSpeed(), 5);
    fx.dialogs.verifyAllUsed();
}

// Thirty-two ticks (3.2 seconds) outlast the three-second sweep, so slot 3 turns played. The saved
// set has 210 lines with no speed line. After Remove All it loads back with slot 3 loaded and its
// texts unchanged, slot 2 empty but keeping bread.mp3, and a render identical to the file.
TEST_F(CartFiles, ACartSetKeepsEveryTextAndLoadsPlayedSlotsAsLoaded)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    fx.fill(2, "Fresh Bread");
    fx.fill(3, "Short Sweep");
    engine.leftPress(3);
    fx.tick(32);
    ASSERT_EQ(slot(3).colour, cartcolour::kPlayed);
    // An emptied slot keeps its hidden fields in the file.
    engine.rightPress(2);
    const CartEngine::Slot before3 = slot(3);
    const QString path = cartSet("Morning.dat");
    ASSERT_TRUE(engine.saveCartSet(path));
    const QStringList lines = linefile::read(path);
    ASSERT_EQ(lines.size(), 210);
    EXPECT_EQ(lines.mid(7, 7), (QStringList{"Cart Slot 2 Empty", "Fresh Bread", "00:01:00",
                                            "Corner Bakery", "Jingle", "Cart", "bread.mp3"}));

    fx.dialogs.answerConfirm(true);
    // The confirmation set just before is the answer this call consumes.
    engine.removeAll();
    ASSERT_EQ(slot(1).texts.caption, "Cart Slot 1 Empty");
    ASSERT_TRUE(engine.loadCartSet(path));
    EXPECT_EQ(slot(1).texts.caption, "Top of the Hour 00:03:25");
    EXPECT_EQ(slot(1).colour, cartcolour::kLoaded);
    EXPECT_EQ(slot(2).colour, cartcolour::kEmpty);
    EXPECT_EQ(slot(2).texts.file, "bread.mp3");
    EXPECT_EQ(slot(3).texts, before3.texts);
    EXPECT_EQ(slot(3).colour, cartcolour::kLoaded);
    EXPECT_EQ(renderCartSlots(readCartSet(path)), lines);

    // A defaults file chosen in the dialog loads its slots; its fade speed is not taken.
    linefile::write(cartSet("defaults.dat"), renderCartSlots(emptySet()) << "20");
    ASSERT_TRUE(engine.loadCartSet(cartSet("defaults.dat")));
    EXPECT_EQ(slot(1).texts.caption, "Cart Slot 1 Empty");
    EXPECT_EQ(engine.fadeSpeed(), 5);
}

// An 800 ms start latency keeps player 1 starting right after the press, so load and save are
// refused before any tick. No confirmation is set up for removeAll because the busy check returns
// before it asks. The second press on the bound slot fades player 1 rather than starting it again.
TEST_F(CartFiles, NothingIsLoadedOrSavedWhileACartPlaysOrStarts)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    const QString path = cartSet("Other.dat");
    linefile::write(path, renderCartSlots(emptySet()));
    fx.players.catalogue().setStartLatencyMs(800);
    engine.leftPress(1);
    EXPECT_FALSE(engine.loadCartSet(path));
    EXPECT_FALSE(engine.saveCartSet(cartSet("New.dat")));
    fx.tick(10);
    EXPECT_FALSE(engine.fileButtonsEnabled());
    const QString shown = slot(1).texts.caption;
    engine.unmarkAll();
    engine.removeAll();
    EXPECT_EQ(slot(1).texts.caption, shown);
    EXPECT_EQ(slot(1).colour, cartcolour::kPlaying);
    EXPECT_FALSE(QFile::exists(cartSet("New.dat")));
    engine.leftPress(1);
    fx.tick(50);
    EXPECT_FALSE(engine.fileButtonsEnabled());
    // The first tick that finds no player playing.
    fx.tick();
    EXPECT_TRUE(engine.fileButtonsEnabled());
    EXPECT_TRUE(engine.loadCartSet(path));
    EXPECT_EQ(slot(1).texts.caption, "Cart Slot 1 Empty");
}

// As on a full disk: the file being written cannot grow.
TEST_F(CartFiles, AFailedSaveKeepsTheOldFileWholeAndTellsTheOperator)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    const QString cartSetPath = cartSet("Morning.dat");
    for (const QString& path : {fx.defaultsFile(), cartSetPath})
        linefile::write(path, QStringList{"the old file"});
    const QByteArray oldBytes = bytesOf(cartSetPath);
    {
        const FileSizeLimit full(100);
        fx.dialogs.expectError("Cannot write " + cartSetPath + ": File too large");
        EXPECT_FALSE(engine.saveCartSet(cartSetPath));
        fx.dialogs.answerConfirm(true).expectError("Cannot write " + fx.defaultsFile() +
                                                   ": File too large");
        // Exit still returns true after a failed defaults write.
        EXPECT_TRUE(engine.exit());
    }
    EXPECT_EQ(bytesOf(cartSetPath), oldBytes);
    EXPECT_EQ(bytesOf(fx.defaultsFile()), oldBytes);
    // No half-written file is left beside them.
    EXPECT_EQ(QDir(fx.playlistFolder()).entryList(QDir::Files), QStringList{"Morning.dat"});
    EXPECT_EQ(QDir(fx.dataFolder()).entryList({"vcdefaults*"}, QDir::Files),
              QStringList{"vcdefaults.ini"});
}

// A missing file is reported with the open error, and slot 1 keeps its cart.
TEST_F(CartFiles, ACartSetThatCannotBeReadChangesNothing)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    const QString missing = cartSet("Gone.dat");
    fx.dialogs.expectError("Cannot open " + missing + ": No such file or directory");
    EXPECT_FALSE(engine.loadCartSet(missing));
    EXPECT_EQ(slot(1).texts.caption, "Top of the Hour 00:03:25");
}

} // namespace
} // namespace kelvo::test
