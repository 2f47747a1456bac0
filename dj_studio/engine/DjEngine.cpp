/*
 * Runs the DJ studio: a one-time activation, operator starts and Slot Rotation, and a guarded tick
 * that drives the displays, pending starts, cue countdown, fades and slot release. A start picks a
 * free deck, resolves and cues the file, puts it on air, and records a pending Start. confirmStart
 * logs and announces that Start once the player reports Playing. dropStart puts the slot back when
 * the player ends in Undefined. Play-log failures are queued in m_pendingReports and passed to the
 * notifier after activation and after each tick's guarded body. Files that cannot be played are
 * listed in displays.skipped, both for the decks and for the bed, which gets findOrSkip and
 * reportSkip as callbacks.
 */
#include "dj_studio/engine/DjEngine.h"

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/AudioItem.h"
#include "studio_common/FadeDefaults.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/SkippedItems.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace kelvo {
namespace {

constexpr int kSwitchLineWithoutPlayLog = 18;
constexpr int kSwitchLineWithPlayLog = 21;
const QString kZeroTime = QStringLiteral("00:00:00");
const QString kNotFound = QStringLiteral("not found in the audio folders");

} // namespace

DjEngine::DjEngine(Clock& clock, MediaPlayerFactory& players, LinkFactory linkFactory,
                   Notifier& notifier)
    : m_clock(clock), m_linkFactory(std::move(linkFactory)), m_notifier(notifier),
      m_guard(notifier), m_decks(players),
      m_bed(
          players, [this](const QString& fileName) { return findOrSkip(fileName); },
          [this](const QString& fileName, const QString& reason) { reportSkip(fileName, reason); }),
      m_playLog(clock)
{
}

DjEngine::~DjEngine() = default;

StudioStartup::Outcome DjEngine::activate(StudioStartup& startup, dbase::Cursor* library,
                                          dbase::Cursor* playLog)
{
    // A repeated activation returns Skipped without consulting the start-up.
    if (m_activated)
        return StudioStartup::Outcome::Skipped;
    const StudioStartup::Outcome outcome = startup.activate();
    // A non-Ready outcome stores nothing and leaves m_activated false.
    if (outcome != StudioStartup::Outcome::Ready)
        return outcome;
    m_dataFolder = startup.dataFolder();
    m_paths = startup.paths();
    m_playLogEnabled = startup.playLogPresent();
    m_library = library;
    // With the play log disabled, the writer gets no cursor.
    m_playLog.setLog(m_playLogEnabled ? playLog : nullptr);
    loadDefaults();
    // The broadcaster link is built on the next tick, not here.
    m_connectRequested = true;
    // Each player starts at the level its slider shows, so the slider, the
    // VOL% display and the player tell one level.
    for (int deck = 1; deck <= kDecks; ++deck)
        m_decks.setSlider(deck, m_decks.deck(deck).slider);
    m_bed.setSlider(m_bed.slider());
    m_activated = true;
    // Any reports already queued are shown now rather than waiting for the first tick.
    reportPending();
    return outcome;
}

QString DjEngine::defaultsPath() const
{
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kDJDefaultsFileName));
}

bool DjEngine::broadcasterLinkOn() const
{
    return m_link && m_link->broadcasterOn();
}

QString DjEngine::clockText() const
{
    const QTime now = m_clock.wallTime().time();
    // Only mode 2 gives the 12-hour form, for example 1:05:09 PM. Every other mode gives 24-hour
    // text such as 13:05:09.
    if (m_settings.clockMode != 2)
        return now.toString(QStringLiteral("HH:mm:ss"));
    // 12-hour without a leading zero, with the day half in English whatever the locale.
    return QLocale::c().toString(now, QStringLiteral("h:mm:ss AP"));
}

bool DjEngine::anyPlayerPlays()
{
    return m_decks.anyBusy() || m_bed.busy();
}

QString DjEngine::findOrSkip(const QString& fileName)
{
    const QString path = resolveAudioFile(
        QStringList(m_paths.audioFolders.begin(), m_paths.audioFolders.end()), fileName);
    // A file absent from every audio folder is listed as skipped with the "not found" reason.
    if (path.isEmpty())
        reportSkip(fileName, kNotFound);
    return path;
}

bool DjEngine::libraryHasRow() const
{
    // A row counts only when the cursor is open and non-empty and its TIME field has text.
    return m_library && m_library->isOpen() && !m_library->isEmpty() &&
           !m_library->fieldText(QStringLiteral("TIME")).isEmpty();
}

void DjEngine::setDeckSlider(int deck, int level)
{
    m_decks.setSlider(deck, level);
}

void DjEngine::setBedSlider(int level)
{
    m_bed.setSlider(level);
}

int DjEngine::startSlot(int n)
{
    // An automatic start: the other decks keep their own fade speeds. The result is 0 when nothing
    // started.
    return tryStart(n, false).deck;
}

DjEngine::StartOutcome DjEngine::tryStart(int n, bool manual)
{
    const int d = m_decks.freeDeck();
    const SlotRecord& record = slot(n).record;
    // The current slot, the displays and the fade-in change even when no deck turns out to be
    // free.
    m_currentSlot = n;
    m_displays.artist = record.artist;
    m_displays.title = record.title;
    m_displays.toCuePoint = record.fadeOutPos;
    m_displays.intro = record.intro;
    m_decks.setFadeIn(record.fadeInSp, record.fadeInPos);
    if (d == 0)
        return {};

    const QString path = findOrSkip(record.fileName);
    if (path.isEmpty())
        return {0, true};
    // The player seeks to the slot's fade-in position in seconds.
    if (!m_decks.cue(d, path, timeTextSeconds(record.fadeInPos))) {
        reportSkip(record.fileName, m_decks.player(d).lastError());
        return {0, true};
    }
    m_decks.takeAir(d, speedSeconds(record.fadeOutSp),
                    manual ? std::optional<int>(m_settings.manFade) : std::nullopt);
    const CurrentItem item{record.artist, record.shortTitle, record.time,
                           record.type,   record.comment,    record.fadeOutPos};
    // The Start holds a copy of the slot from before rotateFrom binds it, so dropStart can restore
    // the unbound state.
    m_starts.at(std::size_t(d - 1)) = Start{n, item, slot(n)};
    // A player already playing is confirmed at once; otherwise tickStarts confirms it on a later
    // tick.
    if (isPlaying(m_decks.player(d)))
        confirmStart(d);
    return {d, false};
}

void DjEngine::confirmStart(int d)
{
    // Taking the Start out of its entry ensures each start is confirmed or dropped only once.
    const Start start = *std::exchange(m_starts.at(std::size_t(d - 1)), std::nullopt);
    if (m_playLogEnabled)
        appendPlayLog(start.item);
    if (m_link)
        m_link->sendSongChange(start.item.artist, start.item.shortTitle, start.item.type,
                               start.item.fadeOutPos);
}

// The item never played: its slot goes back to how it was, and nothing is
// logged or announced.
void DjEngine::dropStart(int d)
{
    const Start start = *std::exchange(m_starts.at(std::size_t(d - 1)), std::nullopt);
    m_slots.restore(start.slot, d, start.before);
}

void DjEngine::reportSkip(const QString& fileName, const QString& reason)
{
    // The entry gets the wall-clock time of the skip.
    noteSkip(m_displays.skipped, m_clock.wallTime().time(), fileName, reason);
}

void DjEngine::appendPlayLog(const CurrentItem& item)
{
    m_playLog.writeItemOrTell({item.artist, item.shortTitle, item.time, item.type, item.comment},
                              [this](const QString& error) { playLogFailed(error); });
}

void DjEngine::playLogFailed(const QString& error)
{
    // The deck already plays: the start goes on and the operator hears of it after.
    m_pendingReports << error;
}

void DjEngine::startNextSlot()
{
    // Rotation continues after the current slot, wrapping from the last slot to 1.
    rotateFrom(m_currentSlot % kDjSlotCount + 1);
}

void DjEngine::rotateFrom(int n)
{
    // Each slot is tried once at most, so a ring of unplayable files ends.
    for (int tried = 0; tried < kDjSlotCount; ++tried, n = n % kDjSlotCount + 1) {
        if (m_slots.isEmpty(n))
            return;
        const StartOutcome outcome = tryStart(n, false);
        if (outcome.deck != 0) {
            // Only here is a started slot bound to its deck.
            m_slots.bind(n, outcome.deck);
            return;
        }
        // A skipped file moves on to the next slot; no free deck ends the attempt.
        if (!outcome.skipped)
            return;
    }
}

void DjEngine::tick()
{
    m_guard.run([&] {
        if (m_connectRequested) {
            m_connectRequested = false;
            // A null link leaves the studio without a broadcaster. The flag is already cleared, so
            // the connection is not retried.
            m_link = m_linkFactory(m_playLogEnabled ? kSwitchLineWithPlayLog
                                                    : kSwitchLineWithoutPlayLog);
            if (m_link)
                m_link->connectBroadcaster();
        }
        // Ten ticks a second: the date's text is made when the day changes.
        if (const QDate today = m_clock.wallTime().date(); today != m_shownDate) {
            m_shownDate = today;
            m_displays.date = today.toString(QStringLiteral("dddd dd MMMM"));
        }
        for (int deck = 1; deck <= kDecks; ++deck)
            m_displays.speakerOn[std::size_t(deck - 1)] = m_decks.plays(deck);
        // The playlist buttons are off while any deck or the bed is playing or still starting.
        m_displays.playlistButtonsEnabled = !anyPlayerPlays();

        m_playLog.retryOrTell([this](const QString& error) { playLogFailed(error); });
        // Starts are confirmed before the cue display and the fades use the decks.
        tickStarts();
        const int last = m_decks.lastStarted();
        if (last != 0 && m_decks.plays(last))
            tickCueDisplay();
        if (!m_decks.anyPlays()) {
            m_displays.intro = kZeroTime;
            m_displays.timeToCue = kZeroTime;
            m_displays.progress = 0;
        }
        // The fade-in runs before the fade-out steps, so on a deck doing both, stepFadeOut's
        // slider wins for this tick.
        m_decks.tickFadeIn(m_settings);
        m_bed.tick(m_settings.dropFade);
        for (int deck = 1; deck <= kDecks; ++deck)
            tickDeck(deck);
    });
    // This runs outside the guarded body, so reports queued inside it are shown after each tick.
    reportPending();
}

void DjEngine::tickStarts()
{
    for (int d = 1; d <= kDecks; ++d) {
        const std::optional<Start>& start = m_starts.at(std::size_t(d - 1));
        if (!start)
            continue;
        MediaPlayer& deckPlayer = m_decks.player(d);
        const PlayState state = deckPlayer.playState();
        if (state == PlayState::Playing) {
            confirmStart(d);
        } else if (state == PlayState::Undefined) {
            // The player gave up on the file after the start had gone out.
            const int failed = start->slot;
            reportSkip(slot(failed).record.fileName, deckPlayer.lastError());
            dropStart(d);
            m_decks.abandon(d);
            // The other decks already fade out: keep the air from going silent.
            if (m_slotRotation)
                rotateFrom(failed % kDjSlotCount + 1);
        }
    }
}

void DjEngine::tickCueDisplay()
{
    const int last = m_decks.lastStarted();
    MediaPlayer& deckPlayer = m_decks.player(last);
    // A cue-out that is not a time counts as "00:00:00": play to the end of the file.
    if (m_displays.toCuePoint == kZeroTime || !timeTextToSeconds(m_displays.toCuePoint)) {
        const double length = deckPlayer.duration();
        // A length the player does not know yet is no cue-out point that could be reached.
        if (length <= 0.0)
            return;
        // The unknown cue-out is replaced by the file length once, and later ticks count down to
        // that length.
        m_displays.toCuePoint = secondsToTimeText(length);
    }
    const int cue = timeTextSeconds(m_displays.toCuePoint);
    const double position = deckPlayer.position();
    m_displays.progressMax = cue;
    // With cue 180 s and position 42.6 s, the bar shows 43 of 180 and the remaining 137.4 s is
    // shown as time text.
    m_displays.progress = static_cast<int>(std::nearbyint(position));
    m_displays.timeToCue = secondsToTimeText(cue - position);
    // The next slot starts when the remaining time shows 00:00:00.
    if (m_displays.timeToCue == kZeroTime && m_decks.plays(last) && m_slotRotation)
        startNextSlot();
}

void DjEngine::tickDeck(int d)
{
    if (m_decks.stepFadeOut(d, m_settings, m_slotRotation))
        releaseSlots(d);
    tickBoundSlots(d);
}

// The slots the deck plays count down, light their lamps while it fades out,
// and tell the time to the end of the intro.
void DjEngine::tickBoundSlots(int d)
{
    MediaPlayer& deckPlayer = m_decks.player(d);
    for (int n = 1; n <= kDjSlotCount; ++n) {
        const Slot& bound = slot(n);
        if (bound.deck != d)
            continue;
        // The time left is shown only while the player plays and knows the file length.
        if (isPlaying(deckPlayer) && deckPlayer.duration() > 0.0)
            m_slots.showTimeLeft(n, deckPlayer.duration() - deckPlayer.position());
        m_decks.endIfFinished(d);
        // The slot's lamp stays lit while its deck fades out.
        if (m_decks.deck(d).fadingOut)
            m_slots.light(n);
        if (!m_decks.deck(d).fadingOut) {
            const int intro = timeTextSeconds(bound.record.intro);
            const double position = deckPlayer.position();
            // With an intro of 20 s at position 5 s, this shows 00:00:15. Past the intro, or with
            // no intro, it shows zeros. With several bound slots, the last one in the loop wins.
            m_displays.intro = intro > position && bound.record.intro != kZeroTime
                                   ? secondsToTimeText(intro - position)
                                   : kZeroTime;
        }
    }
}

void DjEngine::releaseSlots(int d)
{
    if (m_starts.at(std::size_t(d - 1)))
        dropStart(d);
    m_slots.release(d, m_decks.player(d));
}

void DjEngine::close()
{
    if (m_link)
        m_link->release();
    m_link.reset();
    m_decks.stopAll();
    m_bed.stop();
}

void DjEngine::reportPending()
{
    // The list is emptied before notifying, so each report is shown only once.
    const QStringList reports = std::exchange(m_pendingReports, {});
    for (const QString& text : reports)
        m_notifier.error(text);
}

} // namespace kelvo
