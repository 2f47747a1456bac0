#include "dj_studio/engine/DjEngine.h"

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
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
      m_guard(notifier), m_playLog(clock)
{
    for (auto& player : m_players)
        player = players.createPlayer();
    for (int n = 1; n <= kDjSlotCount; ++n)
        slotState(n).record.caption = emptySlotCaption(n);
    m_bed.record.caption = emptyBedCaption();
}

DjEngine::~DjEngine() = default;

StudioStartup::Outcome DjEngine::activate(StudioStartup& startup, dbase::Cursor* library,
                                          dbase::Cursor* playLog)
{
    if (m_activated)
        return StudioStartup::Outcome::Skipped;
    const StudioStartup::Outcome outcome = startup.activate();
    if (outcome != StudioStartup::Outcome::Ready)
        return outcome;
    m_dataFolder = startup.dataFolder();
    m_paths = startup.paths();
    m_playLogEnabled = startup.playLogPresent();
    m_library = library;
    m_playLog.setLog(m_playLogEnabled ? playLog : nullptr);
    loadDefaults();
    m_connectRequested = true;
    // Each player starts at the level its slider shows, so the slider, the
    // VOL% display and the player tell one level.
    for (int deck = 1; deck <= kDecks; ++deck)
        setDeckLevel(deck, deckState(deck).slider);
    setBedLevel(m_bedSlider);
    m_activated = true;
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
    if (m_settings.clockMode != 2)
        return now.toString(QStringLiteral("HH:mm:ss"));
    // 12-hour without a leading zero, with the day half in English whatever the locale.
    return QLocale::c().toString(now, QStringLiteral("h:mm:ss AP"));
}

bool DjEngine::deckPlays(int deck)
{
    return isPlaying(player(deck));
}

int DjEngine::freeDeck()
{
    for (int deck = 1; deck <= kDecks; ++deck) {
        const PlayState state = player(deck).playState();
        if (state == PlayState::Stopped || state == PlayState::Undefined)
            return deck;
    }
    return 0;
}

bool DjEngine::anyPlayerPlays()
{
    return std::any_of(m_players.begin(), m_players.end(),
                       [](const auto& player) { return isBusy(*player); });
}

bool DjEngine::isEmpty(int slot) const
{
    return this->slot(slot).record.caption == emptySlotCaption(slot);
}

bool DjEngine::bedEmpty() const
{
    return m_bed.record.caption == emptyBedCaption();
}

QString DjEngine::resolve(const QString& fileName) const
{
    return resolveAudioFile(QStringList(m_paths.audioFolders.begin(), m_paths.audioFolders.end()),
                            fileName);
}

bool DjEngine::libraryHasRow() const
{
    return m_library && m_library->isOpen() && !m_library->isEmpty() &&
           !m_library->fieldText(QStringLiteral("TIME")).isEmpty();
}

void DjEngine::setPlayerVolume(int player, int level)
{
    m_players.at(std::size_t(player - 1))->setVolume(level / 10);
}

void DjEngine::setDeckLevel(int deck, int level)
{
    deckState(deck).slider = std::clamp(level, 0, kMaxLevel);
    setPlayerVolume(deck, deckState(deck).slider);
}

void DjEngine::setBedLevel(int level)
{
    m_bedSlider = std::clamp(level, 0, kMaxLevel);
    setPlayerVolume(kDecks + 1, m_bedSlider);
}

void DjEngine::setDeckSlider(int deck, int level)
{
    setDeckLevel(deck, level);
}

void DjEngine::setBedSlider(int level)
{
    setBedLevel(level);
}

int DjEngine::startSlot(int n)
{
    return tryStart(n).deck;
}

DjEngine::StartOutcome DjEngine::tryStart(int n)
{
    const int d = freeDeck();
    const SlotRecord& record = slot(n).record;
    m_currentSlot = n;
    m_displays.artist = record.artist;
    m_displays.title = record.title;
    m_displays.toCuePoint = record.fadeOutPos;
    m_displays.intro = record.intro;
    m_current = {record.fadeInSp, record.fadeInPos, record.artist,  record.shortTitle,
                 record.time,     record.type,      record.comment, record.fadeOutPos};
    if (d == 0)
        return {};

    const QString path = resolve(record.fileName);
    if (path.isEmpty()) {
        reportSkip(record.fileName, kNotFound);
        return {0, true};
    }
    MediaPlayer& deckPlayer = player(d);
    Deck& state = deckState(d);
    deckPlayer.setUrl(path);
    const int cueIn = timeTextSeconds(m_current.fadeInPos);
    if (cueIn > deckPlayer.position()) {
        deckPlayer.setPosition(cueIn);
        state.pastCueIn = false;
    }
    deckPlayer.play();
    if (!isBusy(deckPlayer)) {
        reportSkip(record.fileName, deckPlayer.lastError());
        return {0, true};
    }
    state.fadeInArmed = true;
    state.fadeSpeed = speedSeconds(record.fadeOutSp);
    state.level = 0;
    setDeckLevel(d, 0);
    state.fadingOut = false;
    m_lastStartedDeck = d;
    for (int other = 1; other <= kDecks; ++other)
        if (other != d)
            deckState(other).ducked = false;
    m_dropNowLed = false;
    m_starts.at(std::size_t(d - 1)) = Start{n, m_current, slot(n)};
    if (isPlaying(deckPlayer))
        confirmStart(d);

    if (m_manualStart) {
        for (int other = 1; other <= kDecks; ++other)
            if (other != d)
                deckState(other).fadeSpeed = m_settings.manFade;
        m_manualStart = false;
    }
    for (int other = 1; other <= kDecks; ++other) {
        if (other == d)
            continue;
        deckState(other).fadingOut = true;
        deckState(other).level = deckState(other).slider;
    }
    return {d, false};
}

void DjEngine::confirmStart(int d)
{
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
    Slot& target = slotState(start.slot);
    if (target.deck == d)
        target = start.before;
}

void DjEngine::reportSkip(const QString& fileName, const QString& reason)
{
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
    rotateFrom(m_currentSlot % kDjSlotCount + 1);
}

void DjEngine::rotateFrom(int n)
{
    // Each slot is tried once at most, so a ring of unplayable files ends.
    for (int tried = 0; tried < kDjSlotCount; ++tried, n = n % kDjSlotCount + 1) {
        if (isEmpty(n))
            return;
        Slot& target = slotState(n);
        const StartOutcome outcome = tryStart(n);
        if (outcome.deck != 0) {
            target.deck = outcome.deck;
            target.look = SlotLook::Playing;
            target.whiteFont = true;
            return;
        }
        if (!outcome.skipped)
            return;
    }
}

void DjEngine::tick()
{
    m_guard.run([&] {
        if (m_connectRequested) {
            m_connectRequested = false;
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
            m_displays.speakerOn[std::size_t(deck - 1)] = deckPlays(deck);
        m_displays.playlistButtonsEnabled = !anyPlayerPlays();

        m_playLog.retryOrTell([this](const QString& error) { playLogFailed(error); });
        tickStarts();
        if (m_lastStartedDeck != 0 && deckPlays(m_lastStartedDeck))
            tickCueDisplay();
        if (!deckPlays(1) && !deckPlays(2) && !deckPlays(3)) {
            m_displays.intro = kZeroTime;
            m_displays.timeToCue = kZeroTime;
            m_displays.progress = 0;
        }
        tickFadeIn();
        tickBed();
        for (int deck = 1; deck <= kDecks; ++deck)
            tickDeck(deck);
    });
    reportPending();
}

void DjEngine::tickStarts()
{
    for (int d = 1; d <= kDecks; ++d) {
        const std::optional<Start>& start = m_starts.at(std::size_t(d - 1));
        if (!start)
            continue;
        MediaPlayer& deckPlayer = player(d);
        const PlayState state = deckPlayer.playState();
        if (state == PlayState::Playing) {
            confirmStart(d);
        } else if (state == PlayState::Undefined) {
            // The player gave up on the file after the start had gone out.
            const int failed = start->slot;
            reportSkip(slot(failed).record.fileName, deckPlayer.lastError());
            dropStart(d);
            Deck& deck = deckState(d);
            deck.fadeInArmed = false;
            deck.fadingOut = false;
            setDeckLevel(d, 0);
            // The other decks already fade out: keep the air from going silent.
            if (m_slotRotation)
                rotateFrom(failed % kDjSlotCount + 1);
        }
    }
}

void DjEngine::tickCueDisplay()
{
    MediaPlayer& deckPlayer = player(m_lastStartedDeck);
    // A cue-out that is not a time counts as "00:00:00": play to the end of the file.
    if (m_displays.toCuePoint == kZeroTime || !timeTextToSeconds(m_displays.toCuePoint)) {
        const double length = deckPlayer.duration();
        // A length the player does not know yet is no cue-out point that could be reached.
        if (length <= 0.0)
            return;
        m_displays.toCuePoint = secondsToTimeText(length);
    }
    const int cue = timeTextSeconds(m_displays.toCuePoint);
    const double position = deckPlayer.position();
    m_displays.progressMax = cue;
    m_displays.progress = static_cast<int>(std::nearbyint(position));
    m_displays.timeToCue = secondsToTimeText(cue - position);
    if (m_displays.timeToCue == kZeroTime && deckPlays(m_lastStartedDeck) && m_slotRotation)
        startNextSlot();
}

void DjEngine::tickFadeIn()
{
    const int cueIn = timeTextSeconds(m_current.fadeInPos);
    const int fadeIn = speedSeconds(m_current.fadeInSp);
    const int dropLevel = m_settings.drop * 10;
    for (int d = 1; d <= kDecks; ++d) {
        Deck& state = deckState(d);
        if (!state.fadeInArmed)
            continue;
        if (cueIn < player(d).position())
            state.pastCueIn = true;
        int level = state.slider;
        // A step below 1 would keep a long fade-in silent for ever.
        if (!m_dropNextArmed) {
            level = fadeIn > 0 ? level + std::max(1, rampStep(fadeIn)) : kMaxLevel;
            level = std::min(level, kMaxLevel);
        } else {
            level = fadeIn > 0 ? level + rampStep(m_settings.dropFade) : dropLevel;
            level = std::min(level, dropLevel);
        }
        setDeckLevel(d, level);
        if (level >= kMaxLevel && state.pastCueIn) {
            state.fadeInArmed = false;
            state.pastCueIn = false;
        }
    }
}

void DjEngine::tickBed()
{
    MediaPlayer& bed = bedPlayer();
    if (m_bedFadingOut) {
        m_bedLevel = isPlaying(bed) ? std::max(0, m_bedSlider - rampStep(m_settings.dropFade)) : 0;
        setBedLevel(m_bedLevel);
        if (m_bedLevel == 0) {
            bed.stop();
            m_bedFadingOut = false;
            m_bed.look = SlotLook::Played;
            m_bed.whiteFont = false;
            m_bed.record.caption =
                m_bed.record.shortTitle + QLatin1Char(' ') + secondsToTimeText(bed.duration());
            m_bedRunning = false;
        }
    }
    if (m_bedRunning && bed.playState() == PlayState::Undefined) {
        // The player gave up on the file after the start.
        reportSkip(m_bed.record.fileName, bed.lastError());
        m_bedRunning = false;
        m_bed.look = SlotLook::Loaded;
        m_bed.whiteFont = false;
    }
    if (m_bedRunning) {
        if (bed.duration() > 0.0)
            m_bed.record.caption = m_bed.record.shortTitle + QLatin1Char(' ') +
                                   secondsToTimeText(bed.duration() - bed.position());
        if (bed.playState() == PlayState::Stopped) {
            m_bedFadingOut = true;
            m_bedLevel = 0;
        }
    }
    m_bed.led = m_bedFadingOut;
}

void DjEngine::tickDeck(int d)
{
    Deck& state = deckState(d);
    MediaPlayer& deckPlayer = player(d);
    const int dropLevel = m_settings.drop * 10;
    if (state.fadingOut) {
        state.fadeInArmed = false;
        if (!m_slotRotation)
            state.fadeSpeed = m_settings.manFade;
        if (!state.ducked) {
            if (state.fadeSpeed != 0)
                state.level -= rampStep(state.fadeSpeed);
        } else if (!isPlaying(deckPlayer)) {
            // A ducked item that reached its end is released, not held at the drop level.
            state.level = 0;
            state.ducked = false;
        } else {
            state.level = state.slider - rampStep(m_settings.dropFade);
            if (state.level <= dropLevel)
                state.level = dropLevel;
        }
        state.level = std::clamp(state.level, 0, kMaxLevel);
        setDeckLevel(d, state.level);
        if (state.level == 0) {
            deckPlayer.stop();
            setPlayerVolume(d, 0);
            state.fadingOut = false;
            releaseSlots(d);
        }
        if (state.ducked && state.level <= dropLevel)
            state.fadingOut = false;
    }
    for (int n = 1; n <= kDjSlotCount; ++n) {
        Slot& bound = slotState(n);
        if (bound.deck != d)
            continue;
        if (isPlaying(deckPlayer) && deckPlayer.duration() > 0.0)
            bound.record.caption = bound.record.shortTitle + QLatin1Char(' ') +
                                   secondsToTimeText(deckPlayer.duration() - deckPlayer.position());
        if (hasEnded(deckPlayer)) {
            state.fadingOut = true;
            state.level = 0;
        }
        if (state.fadingOut)
            bound.led = true;
        if (!state.fadingOut) {
            const int intro = timeTextSeconds(bound.record.intro);
            const double position = deckPlayer.position();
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
    MediaPlayer& deckPlayer = player(d);
    for (int n = 1; n <= kDjSlotCount; ++n) {
        Slot& bound = slotState(n);
        if (bound.deck != d)
            continue;
        bound.deck = 0;
        bound.look = SlotLook::Played;
        bound.whiteFont = false;
        bound.led = false;
        bound.record.caption =
            bound.record.shortTitle + QLatin1Char(' ') + secondsToTimeText(deckPlayer.duration());
    }
}

void DjEngine::startBed()
{
    const QString path = resolve(m_bed.record.fileName);
    if (path.isEmpty()) {
        reportSkip(m_bed.record.fileName, kNotFound);
        return;
    }
    MediaPlayer& bed = bedPlayer();
    bed.setUrl(path);
    bed.play();
    if (!isBusy(bed)) {
        reportSkip(m_bed.record.fileName, bed.lastError());
        return;
    }
    m_bedRunning = true;
    m_bed.look = SlotLook::Playing;
    m_bed.whiteFont = true;
    m_bedLevel = m_settings.drop * 10;
    setBedLevel(m_bedLevel);
}

void DjEngine::close()
{
    if (m_link)
        m_link->release();
    m_link.reset();
    for (auto& player : m_players)
        player->stop();
}

void DjEngine::reportPending()
{
    const QStringList reports = std::exchange(m_pendingReports, {});
    for (const QString& text : reports)
        m_notifier.error(text);
}

} // namespace kelvo
