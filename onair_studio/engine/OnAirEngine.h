#pragma once

#include "onair_studio/engine/AirTimes.h"
#include "onair_studio/engine/CartBank.h"
#include "onair_studio/engine/DeckState.h"
#include "onair_studio/engine/KeyMap.h"
#include "onair_studio/engine/OnAirEditor.h"
#include "onair_studio/engine/OnAirFiles.h"
#include "onair_studio/engine/ShufflePlay.h"
#include "onair_studio/engine/ShuffleRotation.h"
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
// next tick goes on.
class OnAirEngine
{
public:
    static constexpr int kDecks = 3;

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
    bool started() const { return m_started; }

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

    // What the window shows.
    const OnAirSettings& settings() const { return m_settings; }
    const AirTimes& airTimes() const { return m_air; }
    const DeckState& deck(int n) const { return m_decks.at(std::size_t(n - 1)); }
    int slider(int n) const { return m_slider.at(std::size_t(n - 1)); }
    int volumeDisplay(int n) const { return m_volumeDisplay.at(std::size_t(n - 1)); }
    bool speakerOn(int n) const { return m_speaker.at(std::size_t(n - 1)); }
    MediaPlayer& player(int n) const { return *m_players.at(std::size_t(n - 1)); }
    QString tracker() const { return m_tracker; }
    QString toCue() const { return m_toCue; }
    QString intro() const { return m_intro; }
    int indicator() const { return m_indicator; }
    bool priorNextEnabled() const { return m_priorNextEnabled; }
    bool startRed() const { return m_startRed; }
    bool stopRed() const { return m_stopRed; }
    bool dropNowLed() const { return m_dropNowLed; }
    bool dropNextLed() const { return m_dropNextLed; }
    bool dynamicLed() const { return m_play.DynamicPending; }
    // What the operator is told without a box that would wait: the line
    // shown now (empty for none), and the recent lines, newest last.
    const QString& message() const { return m_message; }
    const QStringList& messages() const { return m_messages; }
    // A line for the message line from outside the engine (the broadcaster link).
    void tellOperator(const QString& text) { tell(text); }
    QString workingCueOut() const { return m_workCueOut; }
    QString workingFadeInSp() const { return m_workFadeInSp; }
    QString shufflePanelCaption() const;
    const QString& dataFolder() const;
    QString playlistFolder() const;
    // The cursor row's field; empty while no table is open.
    QString field(const char* name) const;
    // The seven grid lines: each row's ARTIST, TITLE, FADEOUTPOS, ENDTYPE,
    // INTRO1 (empty past the table's end), and the line of the cursor row.
    struct GridLine
    {
        QString artist, title, cue, endType, intro;
    };
    std::array<GridLine, AirTimes::kLines> gridLines() const;
    int cursorLine() const;

    // The play state, as the window and its dialogs may read it: only the
    // engine changes it.
    struct Flags
    {
        bool PlaylistBusy = false;
        bool PlayoutRunning = false;
        bool EndReached = false;
        bool LiveBreakPending = false;
        bool HoldOn = false;
        int CurrentDeck = 1;
        bool ManualFade = false;
        bool DropNextArmed = false;
        bool DynamicPending = false;
        bool ShuffleMode = false;
        bool PlaylistRecovery = false;
        bool ShuffleStartRequest = false;
    };
    const Flags& flags() const { return m_play; }

    const QStringList& shuffleTypes() const { return m_shuffleTypes; }
    const QStringList& itemTypes() const { return m_itemTypes; }
    RotationMemory& rotationMemory() { return m_rotation; }

    void StartPlayout();
    // START past a live break met with nothing playing, a hold with nothing
    // playing, or a hold at a deck's end: the next row starts.
    void startPastHolds();

    // The current-playlist editor, on the editor's table cursor.
    std::unique_ptr<OnAirEditor> makeEditor(OnAirEditor::ItemChooser chooseItem);
    // The editor holds the playlist from an insert until the new row is placed.
    void setEditorPlacing(bool on) { m_play.PlaylistBusy = on; }
    // After an editor change: the on-air row found again. onAirRecord is
    // where the editor's exchanges left the item on air (0: where the cursor
    // stands); only when that row no longer holds it (the table was
    // rewritten) is it looked for by its ARTIST and TITLE.
    void RelocateOnAirRow(std::uint32_t onAirRecord = 0);

private:
    // A current playlist too short to be a table (a crash or a full disk
    // while it was made) becomes an empty one; true when it was renewed.
    bool renewEmptyCurrentPlaylist();
    // The start-up's steps: a file it cannot read is told and left; the
    // type lists, settings and rotation memory; the play state of a fresh start.
    void readOrTell(const std::function<void()>& read);
    void readStartupFiles(const QString& folder);
    void resetStartState();
    // Ticks and clicks run their work through this: a failure is told once
    // per text and never leaves the engine.
    void guarded(const std::function<void()>& work) { m_guard.run(work); }

    dbase::Cursor& table() const;
    // Open, and holding at least one row.
    bool tableReady() const;
    bool tableOpen() const;
    PlaylistRowKind rowKind() const;
    // Every cursor move goes through these: the working values follow the row.
    void moveNext();
    void movePrior();
    void moveFirst();
    void moveLast();
    void afterMove();
    void reloadWorking();

    // Step 6 of the display tick: the countdowns of the current deck and
    // the advance at its cue-out.
    void followCurrentDeck();
    void Mediplay();
    // Mediplay's steps: the drop's fade-ins fade out, rows whose file no
    // audio folder holds are skipped, a free deck is chosen (0: none), the
    // row starts on it.
    void fadeOutDroppedIns();
    void skipMissingFiles();
    int freeDeck();
    void startOnDeck(int chosen);
    void AdvancePlaylist();
    // The STOP click; evenIdle: also when no main deck plays (Ctrl+keypad 0).
    void ToggleHold(bool evenIdle = false);
    KeyOutcome runKey(std::optional<KeyAction> action);
    void afterPriorNext();
    // A new list is in place: nothing plays, held or waits, the fades are
    // manual, and no time of the old list is shown.
    void resetPlayState();
    // False when the row was not found and the cursor went back where it stood.
    bool relocate(std::uint32_t onAirRecord);
    void startAirTimes();
    std::vector<AirRow> rowsFromCursor(int count) const;
    AirRow airRowAtGridCursor() const;
    int nowSeconds() const;
    int positionOf(std::uint32_t recNo) const;
    void gridVisit(int position);
    QStringList audioFolders() const;
    // Nothing while neither the row nor the player knows where the item ends.
    std::optional<int> cueOutSeconds() const;
    StartedItem startedItem() const;
    // Announces the deck's new item once it plays; reports it skipped when
    // its player gave up first.
    void followStart(int deck);
    void tell(const QString& text);
    void tellSkipped(const StartedItem& item, const QString& why);
    bool writeExitFiles();
    void writeRecoveryFile();

    // Crash recovery: playout that starts turns it on; the row of each item
    // that starts is kept so that a restart resumes there.
    void armCrashRecovery();
    QString onAirRowFile() const;
    void rememberOnAirRow(bool pastCueOut);
    // A new list: nothing of the old one is on air.
    void forgetOnAirRow();
    // False when no row holds the item; the cursor is then on the first row.
    bool findOnAirRow(const OnAirRow& row);
    void resumeAfterCrash(const Recovery& recovery);

    // Shuffle play: a new list of seven picks and the trailer, and the
    // top-up that keeps seven items from the one on air.
    void StartShuffle();
    void TopUpShuffle();
    bool ResetCurrentPlaylist();
    // A new file in the current playlist's place: every cursor on it reads
    // the new one, none goes on reading or writing the one replaced.
    void reopenCurrentPlaylist();
    // One pick, true when it added a row; a bad library row spoils that pick only.
    bool shufflePick();
    void showShuffleProgress(int value);

    void SetPlayerVolume(int deck, int value);
    void fadeIn(int deck);
    void fadeOut(int deck);
    int step(int seconds) const;
    void endDrops();

    bool playing(int deck) const;
    bool idle(int deck) const;
    bool anyPlaying() const;
    bool endedByItself(int deck) const;
    // The studio stops the deck itself: what it was starting is no fault.
    void stopDeck(int deck);

    DeckState& D(int n) { return m_decks.at(std::size_t(n - 1)); }

    Services m_s;
    Flags m_play;
    StudioStartup m_startup;
    bool m_started = false;
    bool m_connectPending = false;
    OnAirSettings m_settings;
    RotationMemory m_rotation;
    QStringList m_shuffleTypes;
    QStringList m_itemTypes;
    AirTimes m_air;
    ShufflePlay m_shuffle;
    ShuffleRotation m_shuffleRotation;
    std::function<void(int)> m_shuffleProgress;

    std::array<std::unique_ptr<MediaPlayer>, kDecks> m_players;
    std::array<DeckState, kDecks> m_decks{};
    std::array<int, kDecks> m_slider{};
    std::array<int, kDecks> m_volumeDisplay{};
    std::array<bool, kDecks> m_speaker{};
    std::array<bool, kDecks> m_wasBusy{};

    // The on-air row as the cursor last came to it: the editor's exchanges
    // may rewrite that row before the relocation finds the item again.
    QString m_onAirArtist;
    QString m_onAirTitle;
    QString m_workCueOut;
    QString m_workFadeInSp;
    QString m_fadeBuff;
    QString m_tracker = QStringLiteral("00:00:00");
    QString m_toCue = QStringLiteral("00:00:00");
    QString m_intro = QStringLiteral("00");
    int m_indicator = 0;
    bool m_priorNextEnabled = true;
    bool m_startRed = false;
    bool m_stopRed = false;
    bool m_dropNowLed = false;
    bool m_dropNextLed = false;
    bool m_mediplayRetry = false;
    bool m_onAirRowFailed = false;
    int m_dynamicDeck = 0;
    std::uint32_t m_dynamicRecNo = 0;
    int m_gridTop = 0;
    // Reads the grid's lines and looks ahead without moving the on-air row.
    mutable std::unique_ptr<dbase::Cursor> m_gridCursor;
    TickGuard m_guard;
    QString m_message;
    QStringList m_messages;
    // Made after the main decks: their players come first.
    std::unique_ptr<CartBank> m_carts;
};

} // namespace kelvo
