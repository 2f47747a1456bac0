/*
 * Wires the studio's parts together and forwards the window's ticks, clicks and keys to them. Most
 * entry points run their work through guarded(), which first follows a playlist another program
 * put in place and then runs the work under the tick guard, so a throw is told and the window's
 * handler goes on. The parts share the play flags held by the playout and the settings held by the
 * start-up. Loading a playlist, closing and the fade defaults also write the studio's files,
 * reporting what fails through the notifier; operator messages get a clock time and the last
 * twenty are kept.
 */
#include "onair_studio/engine/OnAirEngine.h"

#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/TableCopy.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"
#include "studio_common/TMP3Data.h"

#include <functional>

namespace kelvo {
namespace {

// Clears a busy flag however the work that set it ends.
class FlagGuard
{
public:
    // Copying is deleted: a copy's destructor would clear the flag while the original still holds
    // it.
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Members are built in their header order, not this list's order: each part gets references to
// parts declared above it, and reaches those declared below it (fades, shuffle run) only through
// lambdas on this, which must not run before the constructor ends.
OnAirEngine::OnAirEngine(Services services)
    : m_s(std::move(services)), m_guard(m_s.notifier),
      m_startup(m_s.root, m_s.session, m_s.data, m_s.notifier),
      m_shuffle(m_s.session, m_startup.rotation(), m_startup.shuffleTypes(), m_s.random,
                [this](const QString& text) { tell(text); }),
      m_shuffleRotation(m_startup.shuffleTypes(),
                        [this](const QString& type) { return m_shuffle.titlesOfType(type); }),
      m_decks(m_s.players), m_rows(m_s.session, m_s.data),
      m_playout({m_decks, m_rows, m_air, m_startup.settings(), m_s.broadcaster, m_s.clock, m_s.root,
                 m_guard, [this] { return m_startup.audioFolders(); },
                 [this](const QString& text) { tell(text); },
                 [this](const StartedItem& item, const QString& why) { tellSkipped(item, why); },
                 [this] { m_fades.endDrops(); }, [this] { m_shuffle.requestTopUp(); },
                 [this] { return m_shuffleRun.pickPastEnd(); }}),
      m_fades({m_decks, m_rows, m_startup.settings(), m_playout}),
      m_shuffleRun({m_shuffle, m_shuffleRotation, m_rows, m_playout, m_startup, m_s.data,
                    m_s.notifier, [this](const QString& text) { tell(text); }}),
      m_following({m_rows, m_playout, m_shuffle, m_startup, m_s.session, m_s.clock,
                   [this](const QString& text) { tell(text); },
                   [this](const std::function<void()>& work) { guarded(work); }})
{
    m_carts = std::make_unique<CartBank>(
        m_s.players, [this] { return m_startup.audioFolders(); },
        [this](const StartedItem& item, const QString& why) { tellSkipped(item, why); });
}

OnAirEngine::~OnAirEngine() = default;

StudioStartup::Outcome OnAirEngine::FormActivate()
{
    // A second activation does nothing and reports Skipped.
    if (m_startup.started())
        return StudioStartup::Outcome::Skipped;
    // PlaylistBusy is raised before activation; the open callback resets playout's start state
    // only after the rows and the shuffle folder are open, and the recovery callback resumes what
    // a crash interrupted.
    play().PlaylistBusy = true;
    return m_startup.activate(
        {[this](const QString& folder) {
             m_rows.open();
             m_shuffle.open(folder);
             m_playout.resetStartState();
         },
         [this](const Recovery& recovery) { m_playout.resumeAfterCrash(recovery); }});
}

// The follower runs first, so the work already sees a playlist replaced from outside.
void OnAirEngine::guarded(const std::function<void()>& work)
{
    // Apart from the work: a new file that cannot be read holds up nothing.
    m_guard.run([this] { m_following.followReplacedPlaylist(); });
    m_guard.run(work);
}

void OnAirEngine::TimerDisplaysTimer()
{
    guarded([&] {
        // Connects the broadcaster on a tick where takeConnect() is true, then follows the decks;
        // a throw from the connect skips following for that tick.
        if (m_startup.takeConnect())
            m_s.broadcaster.connectBroadcaster();
        m_playout.followDecks();
    });
}

void OnAirEngine::VrDemoButtonStartClick()
{
    guarded([&] {
        m_playout.start();
        // Without a rotation no top-up adds anything: an endless list ends,
        // and START finds nothing left to start.
        if (play().ShuffleMode && !m_decks.anyPlaying() && m_rows.tableOpen() &&
            !m_shuffle.hasRotation())
            tell(QStringLiteral("No rotation is composed for shuffle play: choose the types in "
                                "the Shuffle Manager."));
    });
}

void OnAirEngine::VrDemoButtonStopClick()
{
    guarded([&] { m_playout.ToggleHold(); });
}

void OnAirEngine::CancelHold()
{
    guarded([&] { m_playout.CancelHold(); });
}

void OnAirEngine::VrDemoButtonPriorClick()
{
    guarded([&] { m_playout.prior(); });
}

void OnAirEngine::VrDemoButtonNextClick()
{
    guarded([&] { m_playout.next(); });
}

void OnAirEngine::loadPlaylist(const QString& path)
{
    // An empty current playlist is how a station begins: it loads like any other.
    if (path.isEmpty() || !m_rows.tableOpen())
        return;
    // PlaylistBusy stays raised until every return below, the failed copy's included.
    const FlagGuard busy(play().PlaylistBusy);
    try {
        // The chosen file is copied over the open table's own file and the current playlist
        // reopened from it; a throw from either returns before any play state is reset.
        dbase::copyTableFile(path, table().table()->path());
        m_shuffleRun.reopenCurrentPlaylist();
    } catch (const std::exception& e) {
        // The tables still hold the playlist that was shown; nothing else changed.
        m_s.notifier.error(QStringLiteral("The playlist could not be loaded: %1")
                               .arg(QString::fromUtf8(e.what())));
        return;
    }
    m_message.clear();
    // The remembered on-air row belongs to the old list: dropped so a crash resumes the new list
    // at its first row rather than looking for the old item in it.
    m_playout.recovery().forgetOnAirRow();
    // A list cut short plays with its whole rows; the operator learns it once.
    if (!table().damageReport().isEmpty())
        m_s.notifier.notice(
            QStringLiteral("%1 It was loaded from %2.").arg(table().damageReport(), path));
    // A planned show ends shuffle mode, and the recovery file says so at
    // once: a crash before START never turns it into shuffle music.
    m_playout.endShuffleMode(false);
    m_playout.beginNewList();
    guarded([&] {
        // A failure moving the cursor is told, and the play state is still reset after it.
        m_rows.moveLast();
        m_rows.moveFirst();
    });
    m_playout.resetPlayState();
}

void OnAirEngine::TimerOperationsTimer()
{
    guarded([&] {
        // One guarded run for the five steps in this order: a throw in one skips the rest of this
        // tick, and the next tick starts again from measuring.
        m_playout.measureDynamic();
        m_playout.followExclusiveDeck();
        m_shuffleRun.topUpWhenDue();
        m_playout.releaseExclusive();
        m_shuffleRun.startWhenRequested();
    });
}

void OnAirEngine::TimerFadeTimer()
{
    m_fades.tick([this](const std::function<void()>& work) { guarded(work); });
    // Each cart steps under its own guard at the manual fade speed, so one failing cart leaves the
    // others fading.
    for (int n = 1; n <= CartBank::kCarts; ++n)
        guarded([&] { m_carts->step(n, DeckFades::step(m_startup.settings().manFadeSecs)); });
}

void OnAirEngine::setDeckSlider(int deck, int value)
{
    guarded([&] { m_fades.setDeckSlider(deck, value); });
}

void OnAirEngine::PanelDropNowClick()
{
    guarded([&] { m_fades.dropNow(); });
}

void OnAirEngine::PanelDropNextClick()
{
    guarded([&] { m_fades.dropNext(); });
}

bool OnAirEngine::PanelCartMouseDown(int cart, Qt::MouseButton button)
{
    bool choose = false;
    // choose stays false when the press throws.
    guarded([&] { choose = m_carts->press(cart, button); });
    return choose;
}

void OnAirEngine::VrScrollBarCartChange(int cart, int value)
{
    guarded([&] { m_carts->setSlider(cart, value); });
}

OnAirEngine::KeyOutcome OnAirEngine::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The key is mapped to an action, which runKey carries out on keyTargets(), the same handlers
    // the buttons use.
    return runKey(KeyMap::keyDown(key, modifiers), keyTargets());
}

OnAirEngine::KeyOutcome OnAirEngine::FormKeyPress(const QString& text,
                                                  Qt::KeyboardModifiers modifiers)
{
    return runKey(KeyMap::keyPress(text, modifiers), keyTargets());
}

KeyTargets OnAirEngine::keyTargets()
{
    // The targets are positional in KeyTargets: START, a hold toggle passing true, Stop, a cart,
    // Prior, Drop Next, Next, Drop Now.
    return {[this] { VrDemoButtonStartClick(); },
            [this] { guarded([&] { m_playout.ToggleHold(true); }); },
            [this] { VrDemoButtonStopClick(); },
            [this](int cart) { return PanelCartMouseDown(cart, Qt::LeftButton); },
            [this] { VrDemoButtonPriorClick(); },
            [this] { PanelDropNextClick(); },
            [this] { VrDemoButtonNextClick(); },
            [this] { PanelDropNowClick(); }};
}

void OnAirEngine::VrDemoButtonShuffleNowClick()
{
    guarded([&] { m_shuffleRun.toggleMode(); });
}

void OnAirEngine::shuffleManagerClosed(bool start)
{
    m_shuffleRun.managerClosed(start);
}

std::unique_ptr<OnAirEditor> OnAirEngine::makeEditor(OnAirEditor::ItemChooser chooseItem)
{
    return std::make_unique<OnAirEditor>(OnAirEditor::Services{
        *this, *m_s.data.CPlaylistTableEd(), *m_s.data.CPlaylistTable(), m_s.prompter, m_s.notifier,
        std::move(chooseItem), m_shuffleRun.editorMark()});
}

bool OnAirEngine::VrDemoButtonExitClick()
{
    // Files are written only after the operator confirms; false keeps the window open.
    return m_s.prompter.confirm() && writeExitFiles();
}

bool OnAirEngine::closeRequested()
{
    // A studio that never started has nothing of its own to write.
    if (!m_startup.started())
        return true;
    // Confirmation is asked only while one of the three decks is not idle.
    const bool busy = !m_decks.idle(1) || !m_decks.idle(2) || !m_decks.idle(3);
    if (busy && !m_s.prompter.confirm())
        return false;
    return writeExitFiles();
}

bool OnAirEngine::writeExitFiles()
{
    // A throw from any write skips those after it: the rotation, then the recovery file's closed
    // state, then the settings.
    try {
        m_startup.saveRotation();
        m_playout.recovery().writeClosed();
        m_startup.saveSettings();
    } catch (const std::exception& e) {
        // The studio stays on air rather than closing with its files half written.
        m_s.notifier.error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void OnAirEngine::closeWithoutAsking()
{
    if (!m_startup.started())
        return;
    // Each write is tried on its own, so a failed rotation save still lets the settings be saved.
    const auto tryWrite = [this](const auto& write) {
        try {
            write();
        } catch (const std::exception& e) {
            m_s.notifier.error(QString::fromUtf8(e.what()));
        }
    };
    tryWrite([this] { m_startup.saveRotation(); });
    tryWrite([this] { m_startup.saveSettings(); });
}

void OnAirEngine::FormClose()
{
    // Each deck and the carts stop under separate guards, so one failure leaves the rest stopped;
    // the broadcaster is released only after the short sleep.
    for (int n = 1; n <= kDecks; ++n)
        guarded([&] { m_decks.player(n).stop(); });
    guarded([&] { m_carts->stopAll(); });
    m_s.clock.sleepFor(150);
    m_s.broadcaster.release();
}

void OnAirEngine::setClockMode(int mode)
{
    // Modes outside 1 to 3 are ignored.
    if (mode >= 1 && mode <= 3)
        m_startup.settings().clockMode = mode;
}

void OnAirEngine::applyFadeDefaults(int manFade, int dropFade, int dropPercent)
{
    OnAirSettings& settings = m_startup.settings();
    // Out-of-range values are pulled in: a manual fade of 0 s becomes 1, 15 s becomes 10;
    // dropPercent 1 to 100 gives a drop level of 10 to 1000. The values stay in effect even when
    // saving fails.
    settings.manFadeSecs = std::clamp(manFade, 1, 10);
    settings.dropFadeSecs = std::clamp(dropFade, 1, 10);
    settings.dropPercent = std::clamp(dropPercent, 1, 100);
    try {
        m_startup.saveSettings();
    } catch (const std::exception& e) {
        m_s.notifier.error(QString::fromUtf8(e.what()));
    }
}

QString OnAirEngine::shufflePanelCaption() const
{
    return flags().ShuffleMode ? QStringLiteral("Shuffle Mode") : QStringLiteral("Playlist Mode");
}

void OnAirEngine::tell(const QString& text)
{
    constexpr qsizetype kKept = 20;
    // Each line starts with the wall clock time as HH:mm:ss and a space.
    m_message = m_s.clock.wallTime().time().toString(QStringLiteral("HH:mm:ss ")) + text;
    m_messages.append(m_message);
    // Only the last 20 lines are kept: appending the 21st drops the oldest.
    if (m_messages.size() > kKept)
        m_messages.removeFirst();
}

void OnAirEngine::tellSkipped(const StartedItem& item, const QString& why)
{
    // Reads as Skipped "file" (artist - title): reason.
    tell(QStringLiteral("Skipped \"%1\" (%2 - %3): %4")
             .arg(item.mpname, item.artist, item.title, why));
}

} // namespace kelvo
