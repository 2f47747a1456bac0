/*
 * Simulates a player whose state is worked out lazily from the injected clock: commands write to
 * the log, and each query first calls catchUp, which turns a start into playing after its latency,
 * stops a file at its length, or shows a delayed failure. While running, the position is the
 * anchor position plus the clock time since the anchor. setUrl resets all per-file state and takes
 * the length or the error from the catalogue, otherwise from the file on disk.
 */
#include "testsupport/media/SimulatedMediaPlayer.h"

#include "platform/core/Clock.h"
#include "platform/media/AudioFileDuration.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace kelvo {

SimulatedMediaPlayer::SimulatedMediaPlayer(Clock& clock, const SimulatedMediaCatalogue& catalogue,
                                           SimulatedMediaLog& log, int number)
    : m_clock(clock), m_catalogue(catalogue), m_log(log), m_number(number)
{
}

void SimulatedMediaPlayer::setUrl(const QString& url)
{
    record(SimulatedMediaCall::Kind::SetUrl, url);
    m_url = url;
    m_error.clear();
    m_motion = Motion::Still;
    m_anchorPosition = 0.0;
    m_length = 0.0;
    // By default the length is known at once; a scripted delay moves this later.
    m_lengthKnownAtMs = m_clock.nowMs();
    m_scriptedStartLatencyMs.reset();
    m_lateError.clear();
    if (url.isEmpty())
        return;

    const std::optional<SimulatedMedia> scripted = m_catalogue.find(url);
    if (scripted) {
        // The length stays 0 here and no error is set, so the player counts as usable and can
        // start until the failure's time.
        if (!scripted->openError.isEmpty() && scripted->openErrorDelayMs > 0) {
            m_lateError = scripted->openError;
            m_lateErrorAtMs = m_clock.nowMs() + scripted->openErrorDelayMs;
            m_scriptedStartLatencyMs = scripted->startLatencyMs;
            return;
        }
        if (!scripted->openError.isEmpty()) {
            m_error = scripted->openError;
            return;
        }
        // Example: a URL set at 1000 ms with a delay of 500 ms reads a length of 0 until 1500 ms.
        m_lengthKnownAtMs += scripted->durationDelayMs;
        m_scriptedStartLatencyMs = scripted->startLatencyMs;
    }
    // A listed URL without a duration goes on to read the file, like an unlisted one.
    if (scripted && scripted->durationSeconds) {
        m_length = *scripted->durationSeconds;
        return;
    }
    // A URL with a scheme becomes a local path; anything else is taken as a path already.
    const QString path = url.contains(QLatin1String("://")) ? QUrl(url).toLocalFile() : url;
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Resource not found: %1").arg(url);
        return;
    }
    const std::optional<double> length = readAudioFileDuration(path);
    if (!length || *length <= 0.0) {
        m_error = QStringLiteral("Could not determine type of stream: %1").arg(url);
        return;
    }
    m_length = *length;
}

void SimulatedMediaPlayer::play()
{
    record(SimulatedMediaCall::Kind::Play);
    // Catching up first lets a due failure or an ended file show before deciding; play() while
    // starting or running changes nothing.
    catchUp();
    if (!usable() || m_motion != Motion::Still)
        return;
    m_motion = Motion::Starting;
    m_playCalledAtMs = m_clock.nowMs();
    m_startLatencyMs = m_scriptedStartLatencyMs.value_or(m_catalogue.startLatencyMs());
    // With a latency of 0 this second catch-up starts playing at once, anchored at the current
    // time.
    catchUp();
}

void SimulatedMediaPlayer::stop()
{
    record(SimulatedMediaCall::Kind::Stop);
    // Rewinds to 0 and stands still without catching up first.
    m_motion = Motion::Still;
    m_anchorPosition = 0.0;
}

double SimulatedMediaPlayer::position()
{
    catchUp();
    if (!usable())
        return 0.0;
    if (m_motion != Motion::Running)
        return m_anchorPosition;
    // Example: anchored at 2.0 s at 10000 ms, read at 11500 ms, gives 3.5 s.
    return m_anchorPosition + double(m_clock.nowMs() - m_anchorMs) / 1000.0;
}

void SimulatedMediaPlayer::setPosition(double seconds)
{
    record(SimulatedMediaCall::Kind::SetPosition, {}, seconds);
    catchUp();
    if (!usable())
        return;
    // Negative positions become 0; a still or starting player stays put, a running one continues
    // from here, and the second catch-up stops it when the seek passes the length.
    m_anchorPosition = std::max(0.0, seconds);
    m_anchorMs = m_clock.nowMs();
    catchUp();
}

double SimulatedMediaPlayer::duration()
{
    // No catch-up here; while a delayed failure is pending the player is usable with length 0, so
    // this reads 0.
    if (!usable() || m_clock.nowMs() < m_lengthKnownAtMs)
        return 0.0;
    return m_length;
}

void SimulatedMediaPlayer::setVolume(int volume)
{
    // The log records the clamped value, so 130 is logged as 100.
    m_volume = std::clamp(volume, 0, 100);
    record(SimulatedMediaCall::Kind::SetVolume, {}, m_volume);
}

PlayState SimulatedMediaPlayer::playState()
{
    catchUp();
    if (!usable())
        return PlayState::Undefined;
    switch (m_motion) {
    case Motion::Starting:
        return PlayState::Transitioning;
    case Motion::Running:
        return PlayState::Playing;
    case Motion::Still:
        break;
    }
    return PlayState::Stopped;
}

QString SimulatedMediaPlayer::lastError()
{
    catchUp();
    return m_error;
}

void SimulatedMediaPlayer::catchUp()
{
    const std::int64_t now = m_clock.nowMs();
    // While a failure is pending nothing else advances: a start never turns into playing.
    if (!m_lateError.isEmpty()) {
        // The file never gets past its start.
        if (now < m_lateErrorAtMs)
            return;
        m_error = std::exchange(m_lateError, QString());
        m_motion = Motion::Still;
        m_anchorPosition = 0.0;
        return;
    }
    // Anchored when the latency ran out, not at the current time: play at 1000 ms with 200 ms
    // latency, read at 1500 ms, anchors at 1200 ms and gives 0.3 s.
    if (m_motion == Motion::Starting && now >= m_playCalledAtMs + m_startLatencyMs) {
        m_motion = Motion::Running;
        m_anchorMs = m_playCalledAtMs + m_startLatencyMs;
    }
    // Playing to the length stops the file and rewinds it to 0, so it reports Stopped.
    if (m_motion == Motion::Running &&
        m_anchorPosition + double(now - m_anchorMs) / 1000.0 >= m_length) {
        m_motion = Motion::Still;
        m_anchorPosition = 0.0;
    }
}

void SimulatedMediaPlayer::record(SimulatedMediaCall::Kind kind, const QString& url, double value)
{
    // Stamped with this player's number and the clock's current time.
    m_log.record({m_number, m_clock.nowMs(), kind, url, value});
}

} // namespace kelvo
