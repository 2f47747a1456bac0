#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/tests/DjFixture.h"
#include "dj_studio/ui/TCartForm.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/tests/SoxTone.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::test {

using quillon::TCartForm;
namespace {

// An MP3 file as the demo suite makes them: sox through libmp3lame, with no
// header that tells the length, so GStreamer learns it only while it plays.
void makeMp3(const QString& path, int seconds, int frequency)
{
    makeTone(path, seconds, frequency);
}

// A real player whose starts and ends the test notes on its own clock: the
// first time it is seen playing after a start, and seen idle after playing.
class WatchedPlayer final : public MediaPlayer
{
public:
    WatchedPlayer(std::unique_ptr<MediaPlayer> inner, Clock& clock)
        : m_inner(std::move(inner)), m_clock(clock)
    {
    }

    void setUrl(const QString& url) override { m_inner->setUrl(url); }
    QString url() const override { return m_inner->url(); }
    void play() override { m_inner->play(); }
    void stop() override { m_inner->stop(); }
    double position() override { return m_inner->position(); }
    void setPosition(double seconds) override { m_inner->setPosition(seconds); }
    double duration() override { return m_inner->duration(); }
    void setVolume(int volume) override { m_inner->setVolume(volume); }
    int volume() const override { return m_inner->volume(); }
    QString lastError() override { return m_inner->lastError(); }
    PlayState playState() override
    {
        const PlayState state = m_inner->playState();
        const bool nowPlaying = state == PlayState::Playing;
        if (nowPlaying && !m_playing)
            starts.push_back(m_clock.nowMs());
        if (!nowPlaying && state != PlayState::Transitioning && m_playing)
            ends.push_back(m_clock.nowMs());
        m_playing = nowPlaying;
        return state;
    }

    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;

private:
    std::unique_ptr<MediaPlayer> m_inner;
    Clock& m_clock;
    bool m_playing = false;
};

class WatchedGstPlayers final : public MediaPlayerFactory
{
public:
    explicit WatchedGstPlayers(Clock& clock) : m_clock(clock) {}
    std::unique_ptr<MediaPlayer> createPlayer() override
    {
        auto player = std::make_unique<WatchedPlayer>(m_gst.createPlayer(), m_clock);
        players.push_back(player.get());
        return player;
    }
    // Between the window's ticks, so starts and ends are noted to within 10 ms.
    void look()
    {
        for (WatchedPlayer* player : players)
            player->playState();
    }

    std::vector<WatchedPlayer*> players;

private:
    Clock& m_clock;
    GstMediaPlayerFactory m_gst{QStringLiteral("fakesink sync=true")};
};

// The main window on GStreamer players with a fake sink, in real time.
class DjGstWindow
{
public:
    explicit DjGstWindow(std::vector<AudioItem> items) : fx(std::move(items))
    {
        fx.engineClock = &clock;
        fx.playerFactory = &gst;
        fx.prepare();
        filter = std::make_unique<LibraryFilter>(*fx.data->MPDATA(), fx.dialogs);
        form = std::make_unique<TCartForm>(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data,
                                                            *filter, prompter, fx.dialogs, clock,
                                                            PositionsFile(fx.root)});
        form->show();
        form->FormActivate();
    }

    // As the keyboard does: to the control that has the focus.
    void press(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form.get(), key);
    }

    // The window's own 100 ms timer drives the engine meanwhile.
    template <typename Done> bool waitUntil(Done done, int limitMs = 20000)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < limitMs) {
            QTest::qWait(10);
            gst.look();
        }
        return done();
    }

    SystemClock clock;
    WatchedGstPlayers gst{clock};
    DjFixture fx;
    ScriptedDialogs prompter;
    std::unique_ptr<LibraryFilter> filter;
    std::unique_ptr<TCartForm> form;
};

TEST(DjGstRotation, TwoSlotsPlayInRotation)
{
    AudioItem first = DjFixture::item("Ann Arbor", "First Tone", "first.wav", 3);
    first.fadeOutPos = "00:00:02";
    first.fadeOutSp = "1";
    AudioItem second = DjFixture::item("Bob Beat", "Second Tone", "second.wav", 3);
    DjGstWindow window({first, second});
    DjFixture& fx = window.fx;
    makeTone(fx.audioFile("first.wav"), 3, 440);
    makeTone(fx.audioFile("second.wav"), 3, 660);
    fx.loadSlot(1, "First Tone");
    fx.loadSlot(2, "Second Tone");
    window.press(Qt::Key_F1);

    bool secondStarted = false;
    window.waitUntil([&] {
        secondStarted = secondStarted || fx.engine->slot(2).deck == 2;
        return fx.engine->slot(2).look == SlotLook::Played;
    });
    EXPECT_TRUE(secondStarted);
    EXPECT_EQ(fx.engine->slot(1).look, SlotLook::Played);
    EXPECT_EQ(fx.engine->slot(2).look, SlotLook::Played);
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Ann Arbor|First Tone|00:00:03|Music",
                                             "Bob Beat|Second Tone|00:00:03|Music"}));
    EXPECT_TRUE(fx.dialogs.errors.isEmpty()) << fx.dialogs.errors.join("\n").toStdString();
    window.form->close();
}

// MP3 files tell GStreamer their length only once it has read into them; a
// cue-out of "00:00:00" plays each to its end.
TEST(DjGstRotation, Mp3SlotsFollowEachOtherAtTheEndOfTheFirst)
{
    AudioItem first = DjFixture::item("Ann Arbor", "First Tone", "first.mp3", 3);
    first.fadeOutSp = "1";
    AudioItem second = DjFixture::item("Bob Beat", "Second Tone", "second.mp3", 2);
    DjGstWindow window({first, second});
    DjFixture& fx = window.fx;
    makeMp3(fx.audioFile("first.mp3"), 3, 440);
    makeMp3(fx.audioFile("second.mp3"), 2, 660);
    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->broadcasterLinkOn(); }));
    fx.loadSlot(1, "First Tone");
    fx.loadSlot(2, "Second Tone");
    window.press(Qt::Key_F1);

    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->slot(2).look == SlotLook::Played; }));
    const WatchedPlayer& deck1 = *window.gst.players.at(0);
    const WatchedPlayer& deck2 = *window.gst.players.at(1);
    ASSERT_EQ(deck1.starts.size(), 1u);
    ASSERT_EQ(deck1.ends.size(), 1u);
    ASSERT_EQ(deck2.starts.size(), 1u);
    // Slot 1 played its three seconds whole, and slot 2 came in as it ended:
    // the rotation starts it once the rounded time to cue reads zero, that is
    // from half a second before the end, and the player takes a moment more.
    EXPECT_NEAR(double(deck1.ends[0] - deck1.starts[0]), 3000.0, 300.0);
    const auto gap = deck2.starts[0] - deck1.ends[0];
    EXPECT_GE(gap, -500 - DjEngine::kTickMs);
    EXPECT_LE(gap, 300);
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Ann Arbor|First Tone|00:00:03|Music",
                                             "Bob Beat|Second Tone|00:00:02|Music"}));
    ASSERT_EQ(fx.sendrix.songChanges.size(), 2);
    EXPECT_TRUE(fx.sendrix.songChanges[1].startsWith("&artist=Bob%20Beat&title=Second%20Tone&"));
    EXPECT_TRUE(fx.dialogs.errors.isEmpty()) << fx.dialogs.errors.join("\n").toStdString();
}

TEST(DjGstRotation, MissingAndDamagedFilesAreSkippedAndTheRotationGoesOn)
{
    AudioItem first = DjFixture::item("Ann Arbor", "First Tone", "first.mp3", 2);
    first.fadeOutPos = "00:00:01";
    first.fadeOutSp = "1";
    DjGstWindow window({first, DjFixture::item("Gone", "Missing", "missing.mp3", 2),
                        DjFixture::item("Noise", "Damaged", "damaged.mp3", 2),
                        DjFixture::item("Bob Beat", "Last Tone", "last.mp3", 2)});
    DjFixture& fx = window.fx;
    makeMp3(fx.audioFile("first.mp3"), 2, 440);
    makeMp3(fx.audioFile("last.mp3"), 2, 660);
    QFile::remove(fx.audioFile("missing.mp3"));
    QFile damaged(fx.audioFile("damaged.mp3"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise.append(char((i * 7919 + 13) % 251 & 0x7F));
    damaged.write(noise);
    damaged.close();
    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->broadcasterLinkOn(); }));
    const QStringList titles{"First Tone", "Missing", "Damaged", "Last Tone"};
    for (int n = 1; n <= titles.size(); ++n)
        fx.loadSlot(n, titles[n - 1]);
    window.press(Qt::Key_F1);

    ASSERT_TRUE(window.waitUntil([&] { return fx.engine->slot(4).look == SlotLook::Played; }));
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Ann Arbor|First Tone|00:00:02|Music",
                                             "Bob Beat|Last Tone|00:00:02|Music"}));
    EXPECT_EQ(fx.sendrix.songChanges.size(), 2);
    const QString shown = window.form->findChild<QLabel*>("LabelSkipped")->text();
    const QStringList lines = shown.split('\n');
    ASSERT_EQ(lines.size(), 2) << shown.toStdString();
    EXPECT_TRUE(lines[0].contains("Skipped \"damaged.mp3\": ")) << shown.toStdString();
    EXPECT_TRUE(lines[1].contains("Skipped \"missing.mp3\": not found in the audio folders"))
        << shown.toStdString();
    for (int n : {2, 3})
        EXPECT_EQ(fx.engine->slot(n).look, SlotLook::Loaded);
    EXPECT_TRUE(fx.dialogs.errors.isEmpty()) << fx.dialogs.errors.join("\n").toStdString();
}

} // namespace
} // namespace kelvo::test
