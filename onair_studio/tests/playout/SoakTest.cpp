/*
 * Runs a simulated day of playout with random button presses and faulty rows, checking after every
 * tick that decks neither overlap wrongly nor fall silent without a reason. RandomOperator turns
 * one random number per tick into at most one press and sets flags for the silences or overlaps
 * that press permits. The main loop also presses START for live breaks that have waited long and
 * for held items that ended, and reloads the saved list at each end. It then asserts at most two
 * audible decks, two only during a fade or a held segue, and no more than two consecutive silent
 * ticks that no flag explains.
 */
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>

namespace kelvo {
namespace {

using test::item;
using test::Studio;

// The operator's random presses; the flags tell which silences they allow.
struct RandomOperator
{
    Studio& studio;
    bool operatorSilence = false; // STOP pressed twice
    bool heldSegue = false;       // a held item plays out under the next one

    // Action ranges: 0–4 START, 5–6 STOP, 7–8 CancelHold, 9–10 drop now, 11 drop next, 12–13 Next
    // or Prior then START while nothing plays, 14 and up nothing. An action under 5 that fails the
    // START condition falls through to the STOP branch.
    void press(int action, int audibleCount, bool fading)
    {
        OnAirEngine& engine = studio.engine();
        if (action < 5 && audibleCount <= 1 && !fading) {
            // Read before START: a red START means the held item plays on under the next one,
            // which allows two audible decks.
            heldSegue = engine.startRed();
            engine.VrDemoButtonStartClick();
            operatorSilence = false;
        } else if (action < 7) {
            // STOP while held, or twice, fades everything out.
            if (engine.flags().HoldOn && studio.playingCount() > 0)
                operatorSilence = true;
            engine.VrDemoButtonStopClick();
            // Action 6 presses STOP again if hold is still on after the first press, and the two
            // presses fade everything out.
            if (action == 6 && engine.flags().HoldOn) {
                engine.VrDemoButtonStopClick();
                operatorSilence = true;
            }
        } else if (action < 9) {
            engine.CancelHold();
        } else if (action < 11) {
            engine.PanelDropNowClick();
        } else if (action < 12) {
            engine.PanelDropNextClick();
        } else if (action < 14 && studio.playingCount() == 0) {
            action % 2 ? engine.VrDemoButtonPriorClick() : engine.VrDemoButtonNextClick();
            engine.VrDemoButtonStartClick();
            operatorSilence = false;
        }
    }
};

// A day on air: a long list loaded again at each end, with an operator who
// presses buttons at random and rows that are wrong in every way we know.
TEST(Soak, TwentyFourHoursWithRandomButtonsAndBadRows)
{
    Studio studio;
    // A fixed seed gives the same rows and presses on every run.
    std::mt19937 random(20261214);
    std::vector<test::Row> rows;
    for (int i = 0; i < 30; ++i) {
        // Lengths run from 35 to 94 s; two rows in three cue out 4 s before their end, with
        // fade-in speeds 0–3 and fade-out speeds 0–5.
        const int seconds = 35 + int(random() % 60);
        rows.push_back(item(QStringLiteral("Song%1").arg(i), seconds,
                            i % 3 ? secondsToTimeText(seconds - 4) : QStringLiteral("00:00:00"),
                            QString::number(random() % 4), QString::number(random() % 6)));
    }
    rows[4].fileSeconds.reset();  // a missing file
    rows[9].fileSeconds = 12;     // shorter than its TIME
    rows[13].item.fadeInSp = "x"; // bad fade fields
    rows[13].item.fadeOutSp = "?";
    rows[17] = test::liveBreak("00:00:40");
    studio.writePlaylist(rows);
    const QString saved = studio.writeSavedPlaylist("Day", rows);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();

    OnAirEngine& engine = studio.engine();
    const auto audible = [&](int n) { return studio.playing(n) && engine.player(n).volume() > 0; };
    const auto fading = [&] {
        for (int n = 1; n <= 3; ++n)
            if (engine.deck(n).FadeIn || engine.deck(n).FadeOut)
                return true;
        return false;
    };
    RandomOperator presenter{studio};
    int silentTicks = 0;
    int loads = 0;
    int endWait = 0;
    constexpr int kTicks = 24 * 3600 * 10;
    for (int t = 0; t < kTicks; ++t) {
        const int count = int(audible(1)) + int(audible(2)) + int(audible(3));
        presenter.press(int(random() % 20000), count, fading());
        // endWait grows only while a live break is pending; after 300 ticks, thirty seconds, the
        // loop presses START itself.
        if (engine.flags().LiveBreakPending && ++endWait > 300) {
            engine.VrDemoButtonStartClick();
            endWait = 0;
        }
        if (engine.flags().EndReached && studio.playingCount() == 0) {
            engine.loadPlaylist(saved);
            engine.VrDemoButtonStartClick();
            presenter.operatorSilence = false;
            ++loads;
        }
        // A held item that has ended waits for START, so the loop presses it.
        if (engine.flags().HoldOn && studio.playingCount() == 0)
            engine.VrDemoButtonStartClick();
        studio.tick();

        const int nowAudible = int(audible(1)) + int(audible(2)) + int(audible(3));
        ASSERT_LE(nowAudible, 2) << "tick " << t;
        if (nowAudible <= 1)
            presenter.heldSegue = false;
        if (nowAudible == 2) {
            ASSERT_TRUE(fading() || presenter.heldSegue) << "tick " << t;
        }
        const bool silenceAllowed = presenter.operatorSilence || engine.flags().EndReached ||
                                    engine.flags().LiveBreakPending || engine.flags().HoldOn ||
                                    !engine.flags().PlayoutRunning;
        // Any audible or allowed tick resets the count of silent ticks.
        silentTicks = (nowAudible == 0 && !silenceAllowed) ? silentTicks + 1 : 0;
        // A start shows at the next fade tick; nothing longer is dead air.
        ASSERT_LE(silentTicks, 2) << "tick " << t << " row " << engine.field("TITLE").toStdString()
                                  << " deck " << engine.flags().CurrentDeck << " playing "
                                  << studio.playingCount() << " sliders " << engine.slider(1) << ","
                                  << engine.slider(2) << "," << engine.slider(3) << " drop next "
                                  << engine.flags().DropNextArmed << " manual "
                                  << engine.flags().ManualFade;
    }
    EXPECT_GT(loads, 10);
    EXPECT_GT(studio.link.songs.size(), 1000);
}

} // namespace
} // namespace kelvo
