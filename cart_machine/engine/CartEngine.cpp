/*
 * Plays carts: slots that hold library items, played on a pool of media players numbered from 1.
 * startSlot takes the first idle player, finds the slot's file in the audio folders and starts it.
 * The start stays pending until a later check finds the player Playing, or gives it up when the
 * player reports Undefined. Only a confirmed start is written to the play log, sent over the
 * broadcaster link and, with automatic fade, fades the carts started before it. tick, run inside
 * m_guard, makes the link once after activate, retries the play log, settles pending starts, steps
 * fades and refreshes the captions of slots bound to each player.
 */
#include "cart_machine/engine/CartEngine.h"

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "studio_common/FadeStep.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/SkippedItems.h"
#include "studio_common/TimeText.h"

#include <algorithm>

namespace kelvo {
namespace {

constexpr int kSwitchLineWithoutPlayLog = 17;
constexpr int kSwitchLineWithPlayLog = 20;
// The reason recorded for a skip when no audio folder holds the slot's file.
const QString kNotFound = QStringLiteral("not found in the audio folders");

// The caption of a played slot: its title and the length of its file, or
// the library's length where the player never learnt it.
QString playedCaption(const CartEngine::Slot& slot, double duration)
{
    // A duration of zero or less means the player never learnt the length.
    const QString time = duration > 0.0 ? secondsToTimeText(duration) : slot.texts.time;
    return slot.texts.title + QLatin1Char(' ') + time;
}

} // namespace

// Every slot starts with its empty caption, which is what isEmpty compares against.
CartEngine::CartEngine(Clock& clock, MediaPlayerFactory& players, LinkFactory linkFactory,
                       Prompter& prompter, Notifier& notifier)
    : m_clock(clock), m_linkFactory(std::move(linkFactory)), m_prompter(prompter),
      m_notifier(notifier), m_playLog(clock), m_guard(notifier)
{
    for (auto& player : m_media)
        player = players.createPlayer();
    for (int n = 1; n <= kCartSlotCount; ++n)
        slotState(n).texts.caption = emptyCartCaption(n);
}

CartEngine::~CartEngine() = default;

// A second call returns Skipped and changes nothing. A startup that is not Ready leaves the engine
// inactive, so a later call can try again. The cursor is used only when startup reports a play
// log, and the link is made on the next tick.
StudioStartup::Outcome CartEngine::activate(StudioStartup& startup, dbase::Cursor* playLog)
{
    if (m_activated)
        return StudioStartup::Outcome::Skipped;
    const StudioStartup::Outcome outcome = startup.activate();
    if (outcome != StudioStartup::Outcome::Ready)
        return outcome;
    m_dataFolder = startup.dataFolder();
    m_paths = startup.paths();
    m_playLogEnabled = startup.playLogPresent();
    m_playLog.setLog(m_playLogEnabled ? playLog : nullptr);
    m_activated = true;
    m_connectPending = true;
    loadDefaults();
    for (int p = 1; p <= kPlayers; ++p)
        setPlayerVolume(p, kMaxLevel);
    return outcome;
}

bool CartEngine::broadcasterLinkOn() const
{
    return m_link && m_link->broadcasterOn();
}

bool CartEngine::isEmpty(int n) const
{
    return slot(n).texts.caption == emptyCartCaption(n);
}

int CartEngine::freePlayer()
{
    // Returns 0 when every player is busy; startSlot treats 0 as no start.
    for (int p = 1; p <= kPlayers; ++p)
        if (!isBusy(mediaPlayer(p)))
            return p;
    return 0;
}

bool CartEngine::anyPlayerBusy()
{
    return std::any_of(m_media.begin(), m_media.end(),
                       [](const auto& player) { return isBusy(*player); });
}

void CartEngine::setPlayerVolume(int p, int level)
{
    // Integer division: levels 0 to 9 all give volume 0.
    mediaPlayer(p).setVolume(level / 10);
}

void CartEngine::readCurrent(const Slot& slot)
{
    m_current = {slot.texts.artist, slot.texts.title, slot.texts.time, slot.texts.type,
                 slot.texts.comment};
}

// Returns the player number, or 0 when no player is free, the file is missing or the player will
// not start. m_current is read from the slot before any of these checks, so it changes even when
// the start fails.
int CartEngine::startSlot(int n)
{
    const int p = freePlayer();
    const Slot& target = slot(n);
    readCurrent(target);
    if (p == 0)
        return 0;
    const QString path = resolveAudioFile(
        QStringList(m_paths.audioFolders.begin(), m_paths.audioFolders.end()), target.texts.file);
    if (path.isEmpty()) {
        reportSkip(target.texts.file, kNotFound);
        return 0;
    }
    // Whatever the player still held is over: a start that never played is
    // forgotten, and slots still bound to the player are released before
    // its file changes.
    settleStart(p);
    if (m_starts.at(std::size_t(p - 1)))
        dropStart(p);
    releaseSlots(p);

    MediaPlayer& player = mediaPlayer(p);
    player.setUrl(path);
    player.play();
    // Not busy straight after play means the player refused the file; the slot and the player's
    // state are left as they were.
    if (!isBusy(player)) {
        reportSkip(target.texts.file, player.lastError());
        return 0;
    }
    Player& state = playerState(p);
    state.level = kMaxLevel;
    state.fading = false;
    // A fade cut short by this start must not leave the new cart quiet.
    setPlayerVolume(p, kMaxLevel);
    // The slot as it was is kept so that dropStart can restore it. The rising counter gives
    // fadeOthers the order in which the starts were made.
    m_starts.at(std::size_t(p - 1)) = PendingStart{n, m_current, target};
    m_startOrder.at(std::size_t(p - 1)) = ++m_startsMade;
    // Otherwise tick's settleStart confirms or fails the start later.
    if (isPlaying(player))
        confirmStart(p);
    return p;
}

void CartEngine::settleStart(int p)
{
    if (!m_starts.at(std::size_t(p - 1)))
        return;
    // Any other play state leaves the start pending for the next check.
    const PlayState state = mediaPlayer(p).playState();
    if (state == PlayState::Playing)
        confirmStart(p);
    else if (state == PlayState::Undefined)
        failStart(p);
}

void CartEngine::confirmStart(int p)
{
    // Taking the start out of m_starts first means it can never be confirmed or dropped twice.
    const PendingStart start = *std::exchange(m_starts.at(std::size_t(p - 1)), std::nullopt);
    if (m_playLogEnabled)
        appendPlayLog(start.item);
    if (m_link)
        m_link->sendSongChange(start.item.artist, start.item.title, start.item.type,
                               start.item.time);
    if (m_autoFade)
        fadeOthers(p);
}

// Automatic fade: a cart that plays takes over from the carts started
// before it. Waiting for it to play keeps the others on air when its file
// turns out to be unplayable.
void CartEngine::fadeOthers(int p)
{
    const std::uint64_t order = m_startOrder.at(std::size_t(p - 1));
    for (int other = 1; other <= kPlayers; ++other)
        if (other != p && m_startOrder.at(std::size_t(other - 1)) < order)
            playerState(other).fading = true;
}

void CartEngine::failStart(int p)
{
    // The skip is reported before dropStart, which empties the entry this reference points into.
    const PendingStart& start = *m_starts.at(std::size_t(p - 1));
    reportSkip(slot(start.slot).texts.file, mediaPlayer(p).lastError());
    dropStart(p);
    Player& state = playerState(p);
    state.fading = false;
    state.level = 0;
}

// The cart never played: its slot goes back to how it was, and nothing is
// logged or announced.
void CartEngine::dropStart(int p)
{
    const PendingStart start = *std::exchange(m_starts.at(std::size_t(p - 1)), std::nullopt);
    Slot& target = slotState(start.slot);
    // If another start has taken the slot since, the slot is left alone.
    if (target.player == p)
        target = start.before;
}

void CartEngine::appendPlayLog(const CurrentItem& item)
{
    m_playLog.writeItemOrTell({item.artist, item.title, item.time, item.type, item.comment},
                              [this](const QString& error) { playLogFailed(error); });
}

void CartEngine::playLogFailed(const QString& error)
{
    // The cart plays on and is announced; the operator hears of the log
    // once, not at every start while it keeps failing.
    m_notifier.notice(QStringLiteral("The play log could not be written: ") + error);
}

void CartEngine::reportSkip(const QString& fileName, const QString& reason)
{
    noteSkip(m_skipped, m_clock.wallTime().time(), fileName, reason);
}

// A first request starts the fade from full level, and a repeat while fading keeps the current
// level, so the fade does not jump back up.
void CartEngine::requestFade(int p)
{
    Player& state = playerState(p);
    if (!state.fading)
        state.level = kMaxLevel;
    state.fading = true;
}

void CartEngine::tick()
{
    m_guard.run([&] {
        if (m_connectPending) {
            m_connectPending = false;
            // m_connectPending is cleared before the factory is called, so the link is requested
            // once, even when the factory returns null.
            m_link = m_linkFactory(m_playLogEnabled ? kSwitchLineWithPlayLog
                                                    : kSwitchLineWithoutPlayLog);
            if (m_link)
                m_link->connectBroadcaster();
        }
        m_fileButtonsEnabled = !anyPlayerBusy();
        m_playLog.retryOrTell([this](const QString& error) { playLogFailed(error); });
        // Starts are settled before fading, so a cart that has just begun playing marks older
        // players as fading in the same tick.
        for (int p = 1; p <= kPlayers; ++p)
            settleStart(p);
        for (int p = 1; p <= kPlayers; ++p) {
            fadeStep(p);
            showSlots(p);
        }
    });
}

void CartEngine::fadeStep(int p)
{
    Player& state = playerState(p);
    if (!state.fading)
        return;
    // The level drops by the step for the clamped speed and stops at 0.
    state.level = std::max(0, state.level - kelvo::fadeStep(clampFadeSpeed(m_fadeSpeed)));
    setPlayerVolume(p, state.level);
    if (state.level > 0)
        return;
    // At zero the player stops and is reset to full volume for its next cart. A start still
    // pending there is forgotten, and the bound slots are released.
    mediaPlayer(p).stop();
    setPlayerVolume(p, kMaxLevel);
    state.fading = false;
    if (m_starts.at(std::size_t(p - 1)))
        dropStart(p);
    releaseSlots(p);
}

void CartEngine::releaseSlots(int p)
{
    // The duration is read once, so every slot bound to p gets the same played caption.
    const double duration = mediaPlayer(p).duration();
    for (Slot& bound : m_slots) {
        if (bound.player != p)
            continue;
        bound.player = 0;
        bound.colour = cartcolour::kPlayed;
        bound.fontColour = cartcolour::kBlackText;
        bound.led = false;
        bound.texts.caption = playedCaption(bound, duration);
    }
}

void CartEngine::showSlots(int p)
{
    MediaPlayer& player = mediaPlayer(p);
    Player& state = playerState(p);
    for (Slot& bound : m_slots) {
        if (bound.player != p)
            continue;
        const PlayState playState = player.playState();
        // A length the player does not know yet counts down nothing.
        if (playState == PlayState::Playing && player.duration() > 0.0) {
            // The caption counts down the remaining time: a duration of 180 s at position 45 s
            // shows the title with 135 s as time text.
            const QString text = bound.texts.title + QLatin1Char(' ') +
                                 secondsToTimeText(player.duration() - player.position());
            // The comparison is with the caption last shown, so a caption set elsewhere since then
            // stays unless the countdown text has changed.
            if (text != bound.shownCaption)
                bound.texts.caption = text;
        }
        // Played to its end, stopped from outside, or given up on while playing.
        if (playState == PlayState::Stopped || playState == PlayState::Undefined) {
            // Level 0 with fading set makes the next fadeStep stop the player, restore its volume
            // and release its slots. That happens on the next tick, since fadeStep runs before
            // showSlots.
            state.fading = true;
            state.level = 0;
        }
        bound.shownCaption = bound.texts.caption;
        // The LED stays lit for as long as the player is fading.
        if (state.fading)
            bound.led = true;
    }
}

void CartEngine::stopPlayers()
{
    for (auto& player : m_media)
        player->stop();
}

void CartEngine::close()
{
    // The link is released before it is dropped, and the players are stopped after that.
    if (m_link)
        m_link->release();
    m_link.reset();
    stopPlayers();
}

} // namespace kelvo
