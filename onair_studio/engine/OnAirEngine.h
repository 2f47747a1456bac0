#pragma once

#include "onair_studio/engine/carts_keys/CartBank.h"
#include "onair_studio/engine/carts_keys/KeyMap.h"
#include "onair_studio/engine/editing/OnAirEditor.h"
#include "onair_studio/engine/playout/AirTimes.h"
#include "onair_studio/engine/playout/DeckState.h"
#include "onair_studio/engine/playout/MainDecks.h"
#include "onair_studio/engine/playout/OnAirCursor.h"
#include "onair_studio/engine/playout/OnAirPlayout.h"
#include "onair_studio/engine/shuffle/ShufflePlay.h"
#include "onair_studio/engine/shuffle/ShuffleRotation.h"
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
// next tick goes on. Its parts: the start-up and its files, the decks, the
// on-air row and grid, the playout state machine, carts, keys, fades and
// shuffle play.
class OnAirEngine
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
    enum class KeyOutcome
    {
        None,
        ChooseCartItem, // show the search form for the marked cart
        OpenEditor,     // as the button "On Air Editor (F6)"
    };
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
        m_shuffleProgress = std::move(observer);
    }
    // The moments between the file changes of a reclaim (reclaimDeletedRows()),
    // each one a kill could come at.
    enum class ReclaimStep
    {
        ListWritten,  // the new list beside the old one
        RowStaged,    // the recovery row names the on-air row in either list
        ListReplaced, // the new list in the old one's place
        RowFollowed,  // the recovery row names the new list's row only
    };
    void setReclaimObserver(std::function<void(ReclaimStep)> observer)
    {
        m_reclaimObserver = std::move(observer);
    }

    // What the window shows.
    const OnAirSettings& settings() const { return m_startup.settings(); }
    const AirTimes& airTimes() const { return m_air; }
    const DeckState& deck(int n) const { return m_decks.deck(n); }
    int slider(int n) const { return m_decks.slider(n); }
    int volumeDisplay(int n) const { return m_decks.volumeDisplay(n); }
    bool speakerOn(int n) const { return m_decks.speakerOn(n); }
    MediaPlayer& player(int n) const { return m_decks.player(n); }
    QString tracker() const { return m_playout.tracker(); }
    QString toCue() const { return m_playout.toCue(); }
    QString intro() const { return m_playout.intro(); }
    int indicator() const { return m_playout.indicator(); }
    bool priorNextEnabled() const { return m_playout.priorNextEnabled(); }
    bool startRed() const { return m_playout.startRed(); }
    bool stopRed() const { return m_playout.stopRed(); }
    bool dropNowLed() const { return m_dropNowLed; }
    bool dropNextLed() const { return m_dropNextLed; }
    bool dynamicLed() const { return m_playout.flags().DynamicPending; }
    // What the operator is told without a box that would wait: the line
    // shown now (empty for none), and the recent lines, newest last.
    const QString& message() const { return m_message; }
    const QStringList& messages() const { return m_messages; }
    // A line for the message line from outside the engine (the broadcaster link).
    void tellOperator(const QString& text) { tell(text); }
    QString workingCueOut() const { return m_rows.workCueOut(); }
    QString shufflePanelCaption() const;
    const QString& dataFolder() const { return m_startup.dataFolder(); }
    QString playlistFolder() const { return m_startup.playlistFolder(); }
    // The cursor row's field; empty while no table is open.
    QString field(const char* name) const { return m_rows.field(name); }
    // The seven grid lines and the line of the cursor row.
    using GridLine = OnAirCursor::GridLine;
    std::array<GridLine, AirTimes::kLines> gridLines() const { return m_rows.gridLines(); }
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
    void setEditorPlacing(bool on) { play().PlaylistBusy = on; }
    // After an editor change: the on-air row found again. onAirRecord is
    // where the editor's exchanges left the item on air (0: where the cursor
    // stands); only when that row no longer holds it (the table was
    // rewritten) is it looked for by its ARTIST and TITLE.
    void RelocateOnAirRow(std::uint32_t onAirRecord = 0);
    // The item on air left the list with a file another program put in its
    // place: no row of the list is on air, the first row comes next.
    bool onAirItemOffList() const { return m_rows.holding(); }

    // What the windows do with the studio beyond its clicks and ticks (above
    // all, reading it to show it): a failure is told once on the message
    // line and never leaves the window's handler. False when the work failed.
    bool runForWindow(const std::function<void()>& work) { return m_windowGuard.run(work); }

private:
    // Ticks and clicks run their work through this: a failure is told once
    // per text and never leaves the engine. A list another program put in
    // the current playlist's place is followed first.
    void guarded(const std::function<void()>& work);
    // The item on air plays on to its end: found in the new list, it goes on
    // as that row; not found, it is held and the new list follows from its
    // first row. With nothing on air the new list is as if loaded.
    void followReplacedPlaylist();
    void followNewList();
    void followReplacedWhileOnAir(const AudioItem& item, int position);
    PlayFlags& play() { return m_playout.flags(); }
    DeckState& D(int n) { return m_decks.D(n); }
    dbase::Cursor& table() const { return m_rows.table(); }

    KeyOutcome runKey(std::optional<KeyAction> action);
    void tell(const QString& text);
    void tellSkipped(const StartedItem& item, const QString& why);
    bool writeExitFiles();

    // Shuffle play: a new list of seven picks and the trailer, and the
    // top-up that keeps seven items from the one on air.
    void StartShuffle();
    void TopUpShuffle();
    // Rows the top-ups marked deleted, once they outnumber the live ones,
    // leave the working playlist while no other program has it open; every
    // record number the studio keeps follows its row.
    void reclaimDeletedRows();
    void reclaimStep(ReclaimStep step);
    bool ResetCurrentPlaylist();
    // A new file in the current playlist's place: every cursor on it reads
    // the new one, none goes on reading or writing the one replaced.
    void reopenCurrentPlaylist();
    // One pick, true when it added a row; a bad library row spoils that pick only.
    bool shufflePick();
    void showShuffleProgress(int value);

    void fadeIn(int deck);
    void fadeOut(int deck);
    int step(int seconds) const;
    void endDrops();

    Services m_s;
    TickGuard m_guard;
    TickGuard m_windowGuard{[this](const QString& text) { tell(text); }};
    OnAirStartup m_startup;
    AirTimes m_air;
    ShufflePlay m_shuffle;
    ShuffleRotation m_shuffleRotation;
    std::function<void(int)> m_shuffleProgress;
    std::function<void(ReclaimStep)> m_reclaimObserver;
    MainDecks m_decks;
    OnAirCursor m_rows;
    OnAirPlayout m_playout;
    bool m_dropNowLed = false;
    bool m_dropNextLed = false;
    QString m_message;
    QStringList m_messages;
    // Shared with each open editor (Services::openMark).
    std::shared_ptr<const void> m_editorMark = std::make_shared<int>();
    // Made after the main decks: their players come first.
    std::unique_ptr<CartBank> m_carts;
};

} // namespace kelvo
