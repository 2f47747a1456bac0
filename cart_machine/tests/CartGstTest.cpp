/*
 * Drives the cart machine's main window in real time on GStreamer players whose output goes to a
 * fake sink, with tone files made on disk for each test. CartGstWindow points a CartFixture at the
 * system clock and the GStreamer factory before prepare() builds the engine, then builds, shows
 * and activates the form, whose own timer then ticks the engine. The tests fill slots through the
 * fixture, press function keys as the keyboard does, and poll the form's panels and the engine's
 * slots until the expected state arrives or a time limit passes.
 */
#include "cart_machine/tests/CartFixture.h"
#include "cart_machine/ui/TCartForm.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/tests/SoxTone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace kelvo::test {

using pomwall::TCartForm;
namespace {

// An MP3 file as lame makes it from a WAV file.
void makeLameMp3(const QString& path, int seconds, int frequency)
{
    // The WAV is written beside the target under the same name plus .wav and encoded at 128
    // kbit/s, then removed so only the MP3 is left in the audio folder.
    const QString wav = path + ".wav";
    makeTone(wav, seconds, frequency);
    runProgram("lame", {"--quiet", "-b", "128", wav, path});
    QFile::remove(wav);
}

// Writes 20000 bytes from a fixed formula, each masked to seven bits, so every run produces the
// same file; the test that uses it expects the cart to be skipped.
void makeNoise(const QString& path)
{
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise.append(char((i * 7919 + 13) % 251 & 0x7F));
    damaged.write(noise);
}

// The main window on GStreamer players with a fake sink, in real time: its
// own 100 ms timer drives the engine.
class CartGstWindow
{
public:
    explicit CartGstWindow(std::vector<AudioItem> items) : fx(std::move(items))
    {
        // Both pointers are set before prepare(), so the engine it builds gets the real clock and
        // the GStreamer players in place of the fixture's manual clock and simulated players.
        fx.engineClock = &clock;
        fx.playerFactory = &gst;
        fx.prepare();
        form = std::make_unique<TCartForm>(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data,
                                                            *fx.session, fx.dialogs, clock,
                                                            PositionsFile(fx.root)});
        form->show();
        // FormActivate stands in for the window's activation, which starts the prepared engine;
        // the tests then wait for the broadcaster link before filling slots.
        form->FormActivate();
    }
    ~CartGstWindow() { form->close(); }

    // Polls every 10 ms, and qWait processes events meanwhile, so the form's timer keeps ticking
    // the engine. The condition is checked once more after the loop, so a result reached right at
    // the limit still counts.
    template <typename Done> bool waitUntil(Done done, int limitMs = 20000)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < limitMs)
            QTest::qWait(10);
        return done();
    }
    // As the keyboard does: to the control that has the focus.
    void press(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        // Falls back to the form when nothing has focus or the focus is in another window, so the
        // key always reaches the cart window.
        QTest::keyClick(focus && focus->window() == form.get() ? focus : form.get(), key);
    }
    // Panels are found by object name, PanelCart1 for slot 1 and so on.
    QLabel* panel(int n) { return form->findChild<QLabel*>(QStringLiteral("PanelCart%1").arg(n)); }

    SystemClock clock;
    // sync=true makes the fake sink take the audio at playback speed, so each cart lasts its real
    // length.
    GstMediaPlayerFactory gst{QStringLiteral("fakesink sync=true")};
    CartFixture fx;
    std::unique_ptr<TCartForm> form;
};

TEST(CartGst, FiveCartsPlayAtOnceEachCountingDownAndTurningGreyAtItsOwnEnd)
{
    struct Cart
    {
        const char* title;
        const char* file;
        int seconds;
    };
    // Every length stays under ten seconds because the caption checks below build the time as
    // 00:00:0 followed by a single digit.
    const std::vector<Cart> carts = {{"Sox Mp3", "sox.mp3", 4},
                                     {"Lame Mp3", "lame.mp3", 3},
                                     {"Wave", "wave.wav", 2},
                                     {"Long Lame", "long.mp3", 5},
                                     {"Short Sox", "short.mp3", 2}};
    std::vector<AudioItem> items;
    for (const Cart& cart : carts)
        items.push_back(CartFixture::item("Tone", cart.title, cart.file, cart.seconds));
    CartGstWindow window(items);
    CartFixture& fx = window.fx;
    // Raised by 110 before each use, so the five tones are 440, 550, 660, 770 and 880 Hz.
    int frequency = 330;
    for (const Cart& cart : carts) {
        const QString path = fx.audioFile(cart.file);
        // Files whose names start with lame or long are encoded by lame; the others are made by
        // makeTone, so both kinds of MP3 and a WAV play side by side.
        if (QString(cart.file).startsWith("lame") || QString(cart.file).startsWith("long"))
            makeLameMp3(path, cart.seconds, frequency += 110);
        else
            makeTone(path, cart.seconds, frequency += 110);
    }
    // Waits for the form's timer to have run the activation far enough for the broadcaster link to
    // be on, so each start below is announced.
    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->broadcasterLinkOn(); }));
    for (std::size_t n = 1; n <= carts.size(); ++n)
        fx.fill(int(n), carts[n - 1].title);
    // With the fade off, no later start takes the earlier carts off the air, so each cart must run
    // its own full length as checked below.
    QTest::mouseClick(window.form->findChild<QAbstractButton*>("NoFade"), Qt::LeftButton);
    // F1 to F5 start slots 1 to 5, one key after another.
    for (int key = Qt::Key_F1; key <= Qt::Key_F5; ++key)
        window.press(Qt::Key(key));
    // End times are measured from here on the same system clock the engine uses.
    const std::int64_t started = window.clock.nowMs();

    std::map<int, std::set<QString>> captions;
    std::map<int, std::int64_t> ended;
    // Each poll adds every panel's caption to its set, so the set holds each countdown value seen,
    // and records the time a slot first turns kPlayed.
    window.waitUntil([&] {
        for (int n = 1; n <= 5; ++n) {
            captions[n].insert(window.panel(n)->text());
            if (!ended.count(n) && fx.engine->slot(n).colour == cartcolour::kPlayed)
                ended[n] = window.clock.nowMs() - started;
        }
        return ended.size() == 5;
    });
    ASSERT_EQ(ended.size(), 5u);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(carts[std::size_t(n - 1)].title);
        const Cart& cart = carts[std::size_t(n - 1)];
        const QString title = QString::fromLatin1(cart.title);
        // Its whole length, then one or two ticks to turn grey.
        EXPECT_GE(ended[n], cart.seconds * 1000);
        EXPECT_LE(ended[n], cart.seconds * 1000 + 2000);
        // Once ended the caption shows the full length again, e.g. "Wave 00:00:02" for the
        // two-second WAV.
        EXPECT_EQ(window.panel(n)->text(), title + QStringLiteral(" 00:00:0%1").arg(cart.seconds));
        // Counted down through every second on the way.
        for (int left = cart.seconds - 1; left >= 1; --left)
            EXPECT_TRUE(captions[n].count(title + QStringLiteral(" 00:00:0%1").arg(left))) << left;
    }
    // One log row and one announcement for each of the five carts.
    EXPECT_EQ(fx.playLogRows().size(), 5);
    EXPECT_EQ(fx.songChanges.size(), 5);
}

TEST(CartGst, AMissingAndADamagedCartAreSkippedWhileTheCartOnAirPlaysOn)
{
    CartGstWindow window({CartFixture::item("Ann Arbor", "First Tone", "first.mp3", 4),
                          CartFixture::item("Gone", "Missing", "missing.mp3", 2),
                          CartFixture::item("Noise", "Damaged", "damaged.mp3", 2),
                          CartFixture::item("Bob Beat", "Last Tone", "last.mp3", 2)});
    CartFixture& fx = window.fx;
    makeTone(fx.audioFile("first.mp3"), 4, 440);
    makeLameMp3(fx.audioFile("last.mp3"), 2, 660);
    // The missing cart's file is removed in case it exists; the damaged one gets noise under an
    // .mp3 name.
    QFile::remove(fx.audioFile("missing.mp3"));
    makeNoise(fx.audioFile("damaged.mp3"));
    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->broadcasterLinkOn(); }));
    const QStringList titles{"First Tone", "Missing", "Damaged", "Last Tone"};
    for (int n = 1; n <= titles.size(); ++n)
        fx.fill(n, titles[n - 1]);

    window.press(Qt::Key_F1);
    // Waits for the first cart's log row, which shows it really started, before the two bad carts
    // are pressed.
    ASSERT_TRUE(window.waitUntil([&] { return fx.playLogRows().size() == 1; }));
    window.press(Qt::Key_F2);
    window.press(Qt::Key_F3);
    // Both skips are reported while the first cart is still on the air and before the last cart is
    // pressed.
    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->skipped().size() == 2; }));
    // Automatic fade waits for a cart that plays: the first one is still on air.
    EXPECT_EQ(fx.engine->slot(1).colour, cartcolour::kPlaying);
    EXPECT_FALSE(fx.engine->player(1).fading);
    window.press(Qt::Key_F4);
    ASSERT_TRUE(window.waitUntil([&] {
        return fx.engine->slot(4).colour == cartcolour::kPlayed &&
               fx.engine->slot(1).colour == cartcolour::kPlayed;
    }));

    // Read by another dBASE reader than ours.
    QProcess reader;
    // dbfread reads the table without the studio's dBASE code; the script prints artist, title,
    // time and type joined by bars, one row per line, leaving out the comment column.
    reader.start("/usr/bin/python3",
                 {"-c",
                  "import sys, dbfread\n"
                  "for r in dbfread.DBF(sys.argv[1]):\n"
                  "    print('|'.join([r['ARTIST'], r['TITLE'], r['TIME'], r['TYPE']]))",
                  QDir(fx.dataFolder()).filePath("Analyzer.dbf")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    // Only the two carts that played are logged, in the order they started; the skipped ones leave
    // no row.
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()),
              "Ann Arbor|First Tone|00:00:04|Jingle\nBob Beat|Last Tone|00:00:02|Jingle\n")
        << reader.readAllStandardError().toStdString();
    EXPECT_EQ(fx.songChanges.size(), 2);
    const QStringList skipped = fx.engine->skipped();
    // The damaged file's reason comes from the player, so only the prefix with the file name is
    // checked.
    EXPECT_TRUE(skipped[0].contains("Skipped \"damaged.mp3\": ")) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].contains("Skipped \"missing.mp3\": not found in the audio folders"));
    // The form's label shows the first entry of skipped().
    EXPECT_EQ(window.form->findChild<QLabel*>("LabelSkipped")->text(), skipped[0]);
    // Skipped carts stay loaded rather than played.
    for (int n : {2, 3})
        EXPECT_EQ(fx.engine->slot(n).colour, cartcolour::kLoaded) << n;
}

} // namespace
} // namespace kelvo::test
