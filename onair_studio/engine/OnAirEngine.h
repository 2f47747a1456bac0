#pragma once

#include "onair_studio/engine/carts/CartBank.h"
#include "onair_studio/engine/editing/ListFollower.h"
#include "onair_studio/engine/editing/OnAirEditor.h"
#include "onair_studio/engine/keys/KeyDispatch.h"
#include "onair_studio/engine/onair_rows/AirTimes.h"
#include "onair_studio/engine/onair_rows/OnAirCursor.h"
#include "onair_studio/engine/playout/DeckFades.h"
#include "onair_studio/engine/playout/DeckState.h"
#include "onair_studio/engine/playout/MainDecks.h"
#include "onair_studio/engine/playout/OnAirPlayout.h"
#include "onair_studio/engine/shuffle/ShufflePlay.h"
#include "onair_studio/engine/shuffle/ShuffleRotation.h"
#include "onair_studio/engine/shuffle/ShuffleRun.h"
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"
#include "onair_studio/engine/startup_recovery/OnAirStartup.h"
#include "studio_common/RotationMemory.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TickGuard.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class Clock;
class IBroadcasterLink;
class MediaPlayer;
class MediaPlayerFactory;
class Notifier;
class Prompter;
class Random;
class SuiteRoot;
class TMP3Data;
namespace dbase {
class Cursor;
class Session;
} // namespace dbase

// The on-air studio: everything the main window decides. It plays the
// current playlist on three main decks, driven by three 100 ms ticks that
// the window's timers (or a test) call in any order. It never stops playout
// by itself: an error inside a tick is reported once per cause and the
// next tick goes on. It holds its families (the on-air rows, the start-up
// and recovery, playout and fades, editing, shuffle play, carts, keys),
// wires them together and forwards the window's calls to them.
class OnAirEngine : public OnAirEditor::Studio
{
public:
    static constexpr int kDecks = MainDecks::kDecks;

    struct Services
    {
        Clock& clock;
        MediaPlayerFactory& players;
        IBroadcasterLink& broadcaster;
        Prompter& prompter;
        Notifier& notifier;
        const SuiteRoot& root;
        dbase::Session& session;
        TMP3Data& data;
        // The program's one generator, seeded once: shuffle play draws from it.
        Random& random;
    };

    explicit OnAirEngine(Services services);
    ~OnAirEngine();

    // Start-up at the main window's activation; EndProgram when the data
    // folder failed its check.
    StudioStartup::Outcome FormActivate();
    bool started() const { return m_startup.started(); }

    // The three timers.
    void TimerDisplaysTimer();
    void TimerOperationsTimer();
    void TimerFadeTimer();

    // Buttons.
    void VrDemoButtonStartClick();
    void VrDemoButtonStopClick();
    void CancelHold();
    void VrDemoButtonPriorClick();
    void VrDemoButtonNextClick();
    // The file chosen in the open dialog.
    void loadPlaylist(const QString& path);
    void PanelDropNowClick();
    void PanelDropNextClick();
    void setClockMode(int mode);
    // "On Air Setup" closed: the dialog's values, then the file.
    void applyFadeDefaults(int manFade, int dropFade, int dropPercent);
    // "Exit": true when confirmed and the files are written; the window closes.
    bool VrDemoButtonExitClick();
    // The window system closes the window (a close button, Alt+F4, logging
    // out): the way of Exit, asking only while a deck plays. True when the
    // window may close.
    bool closeRequested();
    // The program ends with nobody to ask (a signal, the session's end):
    // what Exit writes, but the recovery file stays as it is, so the next
    // start resumes the item on air. What fails is told and the rest written.
    void closeWithoutAsking();
    // The window closes: players stopped, the broadcaster released.
    void FormClose();
    // A deck slider moved by hand (0 to 1000).
    void setDeckSlider(int deck, int value);
    // A cart's face pressed (F1 to F3 too): true when the search form is
    // to fill the cart.
    bool PanelCartMouseDown(int cart, Qt::MouseButton button);
    void VrScrollBarCartChange(int cart, int value);
    const CartBank& carts() const { return *m_carts; }
    // The search form fills the carts as their host.
    CartSlotHost& cartHost() { return *m_carts; }

    // The keys the window previews: what the window must still do itself.
    using KeyOutcome = kelvo::KeyOutcome;
    KeyOutcome FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    KeyOutcome FormKeyPress(const QString& text, Qt::KeyboardModifiers modifiers);
    // "Shuffle On/Off".
    void VrDemoButtonShuffleNowClick();
    // "Shuffle Manager" closed: start asks for a new shuffle list, which the
    // next operations tick builds; the rotation is kept either way.
    void shuffleManagerClosed(bool start);
    // What the options dialog edits.
    ShuffleRotation& shuffleRotation() { return m_shuffleRotation; }
    // Told the shuffle start's progress (0 to 7) while it runs, -1 at its end.
    void setShuffleProgressObserver(std::function<void(int)> observer)
    {
        m_shuffleRun.setProgressObserver(std::move(observer));
    }
    // The moments between the file changes of a reclaim, each one a kill could come at.
    using ReclaimStep = ShuffleRun::ReclaimStep;
    void setReclaimObserver(std::function<void(ReclaimStep)> observer)
    {
        m_shuffleRun.setReclaimObserver(std::move(observer));
    }

    // What the window shows.
    const OnAirSettings& settings() const { return m_startup.settings(); }
    const AirTimes& airTimes() const { return m_air; }
    const DeckState& deck(int n) const { return m_decks.deck(n); }
    int slider(int n) const { return m_decks.slider(n); }
    int volumeDisplay(int n) const { return m_decks.volumeDisplay(n); }
    bool speakerOn(int n) const { return m_decks.speakerOn(n); }
    MediaPlayer& player(int n) const { return m_decks.player(n); }
    QString tracker() const override { return m_playout.tracker(); }
    QString toCue() const override { return m_playout.toCue(); }
    QString intro() const { return m_playout.intro(); }
    int indicator() const { return m_playout.indicator(); }
    bool priorNextEnabled() const { return m_playout.priorNextEnabled(); }
    bool startRed() const { return m_playout.startRed(); }
    bool stopRed() const { return m_playout.stopRed(); }
    bool dropNowLed() const { return m_fades.dropNowLed(); }
    bool dropNextLed() const { return m_fades.dropNextLed(); }
    bool dynamicLed() const { return m_playout.flags().DynamicPending; }
    // What the operator is told without a box that would wait: the line
    // shown now (empty for none), and the recent lines, newest last.
    const QString& message() const { return m_message; }
    const QStringList& messages() const { return m_messages; }
    // A line for the message line from outside the engine (the broadcaster link).
    void tellOperator(const QString& text) override { tell(text); }
    QString workingCueOut() const { return m_rows.workCueOut(); }
    QString shufflePanelCaption() const;
    const QString& dataFolder() const { return m_startup.dataFolder(); }
    QString playlistFolder() const { return m_startup.playlistFolder(); }
    // The cursor row's field; empty while no table is open.
    QString field(const char* name) const override { return m_rows.field(name); }
    // The seven grid lines and the line of the cursor row.
    using GridLine = OnAirCursor::GridLine;
    std::array<GridLine, AirTimes::kLines> gridLines() const { return m_rows.gridLines(); }
    // The air time beside each grid line: each row's own, however other
    // programs changed the rows.
    std::array<QString, AirTimes::kLines> airTimeTexts() const
    {
        return m_air.texts(m_rows.gridAirRows(), m_rows.cursorRowLine() - 1, m_rows.heldAirRow());
    }
    int cursorLine() const { return m_rows.cursorLine(); }

    using Flags = PlayFlags;
    const Flags& flags() const { return m_playout.flags(); }

    const QStringList& shuffleTypes() const { return m_startup.shuffleTypes(); }
    const QStringList& itemTypes() const { return m_startup.itemTypes(); }

    void StartPlayout() { m_playout.StartPlayout(); }
    // START past a live break met with nothing playing, a hold with nothing
    // playing, or a hold at a deck's end: the next row starts.
    void startPastHolds() { m_playout.startPastHolds(); }

    // The current-playlist editor, on the editor's table cursor.
    std::unique_ptr<OnAirEditor> makeEditor(OnAirEditor::ItemChooser chooseItem);
    // The editor holds the playlist from an insert until the new row is placed.
    void setEditorPlacing(bool on) override { play().PlaylistBusy = on; }
    // After an editor change: the on-air row found again. onAirRecord is
    // where the editor's exchanges left the item on air (0: where the cursor
    // stands); only when that row no longer holds it (the table was
    // rewritten) is it looked for by its ARTIST and TITLE.
    void RelocateOnAirRow(std::uint32_t onAirRecord = 0) override
    {
        m_following.RelocateOnAirRow(onAirRecord);
    }
    // The item on air left the list with a file another program put in its
    // place: no row of the list is on air, the first row comes next.
    bool onAirItemOffList() const override { return m_rows.holding(); }

    // What the windows do with the studio beyond its clicks and ticks (above
    // all, reading it to show it): a failure is told once on the message
    // line and never leaves the window's handler. False when the work failed.
    bool runForWindow(const std::function<void()>& work) override
    {
        return m_windowGuard.run(work);
    }

private:
    // Ticks and clicks run their work through this: a failure is told once
    // per text and never leaves the engine. A list another program put in
    // the current playlist's place is followed first.
    void guarded(const std::function<void()>& work);
    PlayFlags& play() { return m_playout.flags(); }
    dbase::Cursor& table() const { return m_rows.table(); }

    KeyTargets keyTargets();
    void tell(const QString& text);
    void tellSkipped(const StartedItem& item, const QString& why);
    bool writeExitFiles();

    Services m_s;
    TickGuard m_guard;
    TickGuard m_windowGuard{[this](const QString& text) { tell(text); }};
    OnAirStartup m_startup;
    AirTimes m_air;
    ShufflePlay m_shuffle;
    ShuffleRotation m_shuffleRotation;
    MainDecks m_decks;
    OnAirCursor m_rows;
    OnAirPlayout m_playout;
    DeckFades m_fades;
    ShuffleRun m_shuffleRun;
    ListFollower m_following;
    QString m_message;
    QStringList m_messages;
    // Made after the main decks: their players come first.
    std::unique_ptr<CartBank> m_carts;
};

} // namespace kelvo
