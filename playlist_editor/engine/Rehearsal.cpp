/*
 * Drives the three rehearsal players from the working table's current row. START loads a row
 * through Mediplay. The 100 ms TimerFadeTimer then runs, per player and in order, failure
 * reporting, the jump, the fade-in, advancing to the next row and the fade-out. Advancing moves
 * the cursor and calls Mediplay, so the old player fades out while another fades in. Dynamic rows
 * are played to learn their length instead, and finishLengthMeasurement writes that length back to
 * the row kept by record number.
 */
#include "playlist_editor/engine/Rehearsal.h"

#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "playlist_editor/engine/PlaylistTime.h"
#include "studio_common/FadeStep.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <cmath>

namespace kelvo {
namespace {

const QString kZeroPosition = QStringLiteral("00:00:00");

} // namespace

// Each slot owns one player from the factory for the object's whole life.
Rehearsal::Rehearsal(MediaPlayerFactory& factory, Notifier& notifier) : m_notifier(notifier)
{
    for (Slot& s : m_slots)
        s.player = factory.createPlayer();
}

Rehearsal::~Rehearsal() = default;

void Rehearsal::attach(dbase::Cursor* working, QStringList audioFolders)
{
    m_working = working;
    m_folders = std::move(audioFolders);
}

bool Rehearsal::playing(int n) const
{
    return slot(n).player->playState() == PlayState::Playing;
}

bool Rehearsal::anyPlaying() const
{
    for (int n = 1; n <= kPlayers; ++n) {
        if (playing(n))
            return true;
    }
    return false;
}

void Rehearsal::setJump(int seconds)
{
    // Example: 25 becomes 20 and -3 becomes 0. A jump of 0 switches the jump off in jumpStep.
    m_jump = std::clamp(seconds, 0, kMaxJump);
}

void Rehearsal::setVolume(int n, int level)
{
    slot(n).level = level;
    // Levels run from 0 to 1000 and the player gets a tenth of the level: 1000 gives 100 and 35
    // gives 3.
    slot(n).player->setVolume(level / 10);
}

void Rehearsal::clearMarks()
{
    for (Slot& s : m_slots)
        s.fadeIn = s.fadeOut = false;
}

QString Rehearsal::rowText(const char* field) const
{
    // Empty unless a table is attached, open and holding rows, so callers see blank fields instead
    // of touching the cursor.
    if (!m_working || !m_working->isOpen() || m_working->isEmpty())
        return {};
    return m_working->fieldText(QString::fromLatin1(field));
}

int Rehearsal::rowSeconds(const char* field) const
{
    // A blank or unreadable time counts as 0 seconds.
    return timeTextToSeconds(rowText(field)).value_or(0);
}

QString Rehearsal::currentFile() const
{
    const QString mpname = rowText("MPNAME");
    return mpname.isEmpty() ? QString() : resolveAudioFile(m_folders, mpname);
}

void Rehearsal::tellMissing()
{
    m_notifier.notice(QStringLiteral("The audio file was not found in the audio folders: ") +
                      rowText("MPNAME"));
}

void Rehearsal::VrDemoButtonStartClick()
{
    if (!m_working || !m_working->isOpen() || m_working->isEmpty() || anyPlaying())
        return;
    // A live break row is not played: START begins at the row after it.
    if (playlistRowKind(rowText("ARTIST")) == PlaylistRowKind::LiveBreak)
        m_working->next();
    for (Slot& s : m_slots)
        s.player->stop();
    clearMarks();
    // The file is looked up before anything starts, so a missing file ends START with a notice.
    if (currentFile().isEmpty()) {
        tellMissing();
        return;
    }
    Mediplay();
    m_running = true;
    m_stopAtEnd = false;
}

void Rehearsal::VrDemoButtonStopClick()
{
    // The volume is zeroed as well, so the next fade-in starts from silence.
    for (int n = 1; n <= kPlayers; ++n) {
        slot(n).player->stop();
        setVolume(n, 0);
    }
    m_running = false;
    clearMarks();
}

void Rehearsal::stopAll()
{
    for (Slot& s : m_slots)
        s.player->stop();
}

int Rehearsal::choosePlayer() const
{
    // Picks the first idle player in the order 1, 2, 3. When 1 is busy and 2 and 3 both play,
    // player 1 is taken again.
    if (!playing(1) || (playing(2) && playing(3)))
        return 1;
    if (!playing(2))
        return 2;
    return playing(3) ? 0 : 3;
}

void Rehearsal::Mediplay()
{
    const int n = choosePlayer();
    if (n == 0)
        return;
    Slot& s = slot(n);
    const QString file = currentFile();
    if (file.isEmpty()) {
        m_running = false;
        tellMissing();
        return;
    }
    s.player->setUrl(file);
    s.loaded = file;
    const int cueIn = rowSeconds("FADEINPOS");
    // The cue-in is applied only when it lies ahead of the player's position.
    if (cueIn > s.player->position() && !s.fadeOut)
        s.player->setPosition(cueIn);
    // The player starts silent, and fadeInStep raises the level from here.
    setVolume(n, 0);
    // A Dynamic row has no known length, so it is played through the measurement instead.
    // m_playerState remembers which player measures.
    if (rowText("TYPE") != QLatin1String(library::kTypeDynamic)) {
        s.player->play();
    } else {
        m_playerState = n;
        StartLengthMeasurement(n);
    }
    s.fadeOut = false;
    s.fadeIn = true;
    const QString fadeOut = rowText("FADEOUTSP");
    // FADEOUTSP is used only when set. Otherwise the slot keeps its previous fade-out length.
    if (!fadeOut.isEmpty())
        s.fadeOutLength = fadeOut.trimmed().toInt();
}

void Rehearsal::StartLengthMeasurement(int player)
{
    if (rowText("TYPE") != QLatin1String(library::kTypeDynamic))
        return;
    m_playerState = player;
    Slot& s = slot(player);
    if (!m_running)
        setVolume(player, 0);
    const QString file = currentFile();
    if (file.isEmpty())
        return;
    // The URL is set again only when it differs, so a file that Mediplay already loaded is not
    // reset.
    if (s.player->url() != file)
        s.player->setUrl(file);
    s.loaded = file;
    s.player->play();
    m_measuring = true;
    // The record number, not the cursor, marks the row, because the cursor moves on while the
    // rehearsal plays.
    m_measuredRow = m_working->recNo();
}

bool Rehearsal::finishLengthMeasurement()
{
    if (!m_measuring || m_playerState == 0)
        return false;
    MediaPlayer& measurer = *slot(m_playerState).player;
    const bool failed =
        measurer.playState() == PlayState::Undefined && !measurer.lastError().isEmpty();
    // Nothing happens until the player fails, or plays with a known positive duration. A later
    // pump tries again.
    if (!failed && (measurer.playState() != PlayState::Playing || measurer.duration() <= 0))
        return false;
    bool changed = false;
    if (failed) {
        reportFailure(m_playerState);
    } else if (m_measuredRow != 0) {
        const dbase::Bookmark back = m_working->bookmark();
        try {
            m_working->gotoBookmark({m_measuredRow});
            const QString length = editorTimeText(measurer.duration());
            if (m_working->fieldText(QStringLiteral("TIME")) != length) {
                m_working->setFieldText(QStringLiteral("TIME"), length);
                // The cue-out is reset so that the row's length comes from the new TIME, as in
                // rowLengthSeconds.
                m_working->setFieldText(QStringLiteral("FADEOUTPOS"), kZeroPosition);
                // A row without MPNAME is not posted, and its edit is cancelled.
                if (!m_working->fieldText(QStringLiteral("MPNAME")).isEmpty())
                    m_working->post();
                else
                    m_working->cancel();
                changed = true;
            }
            // The cursor goes back to where it was, so the rehearsal or the user keeps their row.
            m_working->gotoBookmark(back);
        } catch (const NotFound&) {
            // The measured row is gone: its length has nowhere to go.
        }
    }
    // A silent measurement outside a rehearsal is stopped, and player 1 is stopped too.
    if (!m_running) {
        if (m_playerState != 1)
            measurer.stop();
        slot(1).player->stop();
    }
    m_playerState = 0;
    m_measuring = false;
    m_measuredRow = 0;
    return changed;
}

void Rehearsal::rowsExchanged(std::uint32_t a, std::uint32_t b)
{
    // Example: record 7 is being measured, and records 7 and 8 are exchanged. The measured row now
    // lives in record 8.
    if (m_measuredRow == a)
        m_measuredRow = b;
    else if (m_measuredRow == b)
        m_measuredRow = a;
}

void Rehearsal::rowDeleted(std::uint32_t recno)
{
    if (m_measuredRow == recno)
        m_measuredRow = 0;
}

QString Rehearsal::positionText(int player) const
{
    return playing(player) ? editorTimeText(slot(player).player->position()) : kZeroPosition;
}

bool Rehearsal::speakerOn(int player) const
{
    return playing(player);
}

// A file that exists but cannot be played: told once, and the chain stops
// at it as it would at a missing file.
bool Rehearsal::reportFailure(int n)
{
    Slot& s = slot(n);
    // Only a slot that loaded a file, and whose player is Undefined with an error, counts.
    // Clearing loaded below makes the notice appear once.
    if (s.loaded.isEmpty() || s.player->playState() != PlayState::Undefined ||
        s.player->lastError().isEmpty())
        return false;
    m_notifier.notice(QStringLiteral("This audio file is damaged or can't be used: ") + s.loaded);
    s.loaded.clear();
    s.fadeIn = s.fadeOut = false;
    m_running = false;
    return true;
}

void Rehearsal::TimerFadeTimer()
{
    // Set once the playlist ran out or reached a live break. The run ends, and when no player
    // still plays, all players are stopped at zero volume.
    if (m_stopAtEnd) {
        m_running = false;
        clearMarks();
        if (!anyPlaying()) {
            for (int n = 1; n <= kPlayers; ++n) {
                setVolume(n, 0);
                slot(n).player->stop();
            }
        }
    }
    // While suspended, during a playlist load or save, the players are left untouched.
    if (!m_suspended && m_working && m_working->isOpen()) {
        for (int n = 1; n <= kPlayers; ++n)
            tickPlayer(n);
    }
    // A live break reached by the user or by advancing ends the run.
    if (playlistRowKind(rowText("ARTIST")) == PlaylistRowKind::LiveBreak)
        m_running = false;
}

void Rehearsal::tickPlayer(int n)
{
    // A failed slot does no steps in this tick. Advancing runs before the fade-out, so the old
    // player starts fading in the same tick that starts the next row.
    if (reportFailure(n))
        return;
    jumpStep(n);
    fadeInStep(n);
    advanceStep(n);
    fadeOutStep(n);
}

void Rehearsal::jumpStep(int n)
{
    Slot& s = slot(n);
    // Only a lone player in a running rehearsal, not fading, ever jumps.
    if (!playing(n) || s.fadeIn || s.fadeOut || !m_running || m_jump == 0)
        return;
    for (int other = 1; other <= kPlayers; ++other) {
        if (other != n && playing(other))
            return;
    }
    const double p = s.player->position();
    // Example: cue-in 0, jump 10, TIME 00:03:00 and position 11 s give an end of 180, so play
    // resumes at 170. From 170 on, end - jump > p fails and the item plays out.
    if (p <= rowSeconds("FADEINPOS") + m_jump)
        return;
    const bool cueOutSet = rowText("FADEOUTPOS") != kZeroPosition;
    const int end = cueOutSet ? rowSeconds("FADEOUTPOS") : rowSeconds("TIME");
    if (end - m_jump > p) {
        s.player->stop();
        s.player->setPosition(end - m_jump);
        s.player->play();
    }
}

void Rehearsal::fadeInStep(int n)
{
    Slot& s = slot(n);
    if (!s.fadeIn)
        return;
    // A fade-in length below 1 means full volume at once.
    const int length = rowText("FADEINSP").trimmed().toInt();
    const int level = length < 1 ? 1000 : std::min(1000, s.level + fadeStep(length));
    setVolume(n, level);
    if (level >= 1000)
        s.fadeIn = false;
}

void Rehearsal::advanceStep(int n)
{
    Slot& s = slot(n);
    if (!m_running || s.fadeOut || s.fadeIn || m_stopAtEnd || !playing(n))
        return;
    const double p = s.player->position();
    // Rounding makes the first half second count as not started, since at is 0 there.
    const long long at = std::llround(std::nearbyint(p));
    if (p <= 0 || at == 0)
        return;
    // At or past the mark: a tick that comes late still advances.
    const int cueOut = rowSeconds("FADEOUTPOS");
    const int time = rowSeconds("TIME");
    // The cue-out counts when it is set. TIME is reached 0.2 s early, so a tick landing just short
    // still advances. Example: with TIME 180, position 179.4 gives 179.6, which rounds to 180 and
    // counts as reached.
    const bool reached =
        (cueOut > 0 && at >= cueOut) || (time > 0 && std::llround(std::nearbyint(p + 0.2)) >= time);
    if (!reached)
        return;
    m_working->next();
    // With no next row, or a live break, nothing new starts. The current item plays on and the
    // next tick ends the run.
    if (m_working->eof() || playlistRowKind(rowText("ARTIST")) == PlaylistRowKind::LiveBreak) {
        m_stopAtEnd = true;
        return;
    }
    // This slot fades out from full level while Mediplay starts the new row on the player that
    // choosePlayer picks.
    s.fadeOut = true;
    s.level = 1000;
    Mediplay();
}

void Rehearsal::fadeOutStep(int n)
{
    Slot& s = slot(n);
    if (!s.fadeOut)
        return;
    const int level = s.fadeOutLength < 1 ? 1000 : std::max(0, s.level - fadeStep(s.fadeOutLength));
    setVolume(n, level);
    // A player that stopped by itself also ends the fade-out.
    if (level == 0 || !playing(n)) {
        s.fadeOut = false;
        s.player->stop();
        setVolume(n, 0);
    }
}

} // namespace kelvo
