#include "studio_common/BroadcasterLink.h"

#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "studio_common/SongInfoMini.h"
#include "studio_common/TimeText.h"

#include <QFileInfo>
#include <utility>

namespace kelvo {

BroadcasterLink::BroadcasterLink(Settings settings) : m_settings(std::move(settings)) {}

bool BroadcasterLink::switchLineOn(const QString& switchFile, int line)
{
    if (line < 1 || !QFileInfo::exists(switchFile))
        return false;
    return linefile::read(switchFile, linefile::kSettingsFileCap).value(line - 1) ==
           QStringLiteral("TRUE");
}

void BroadcasterLink::connectBroadcaster()
{
    bool switchedOn = false;
    try {
        switchedOn = switchLineOn(m_settings.switchFile, m_settings.switchLine);
    } catch (const Error& error) {
        // The studio runs on without the link; the operator learns why.
        if (m_settings.reportError)
            m_settings.reportError(error.text() +
                                   QStringLiteral(" Song titles do not reach the broadcaster."));
    }
    if (switchedOn && QFileInfo(m_settings.sendrixProgram).isFile())
        link();
}

void BroadcasterLink::link()
{
    ++m_attempts;
    m_state = State::Linking;
    // Each attempt has a client of its own: one whose creation failed is done with.
    m_api = m_settings.createApi();
    m_api->whenGone([this] { lost(); });
    m_api->create([this](bool ok, const QString& error) {
        if (m_state != State::Linking)
            return;
        if (ok)
            linked();
        else
            linkFailed(error);
    });
}

void BroadcasterLink::linked()
{
    m_state = State::Linked;
    m_retired.reset();
    if (m_settings.linkChanged)
        m_settings.linkChanged(true);
    if (std::exchange(m_relinking, false) && m_settings.reportRestart)
        m_settings.reportRestart(
            QStringLiteral("The Internet broadcaster Sendrix had ended; it was started again."));
    for (const Announcement& announcement : std::exchange(m_waiting, {}))
        send(announcement);
}

void BroadcasterLink::lost()
{
    if (m_state != State::Linked)
        return;
    // This runs inside the old client's own notice: it is dropped later.
    m_retired = std::move(m_api);
    m_relinking = true;
    m_waiting.clear();
    if (m_onAir) {
        m_waiting.push_back(*m_onAir);
        m_announced = m_onAir->song;
    }
    if (m_attempts >= kLinkAttempts) {
        m_state = State::Failed;
        return;
    }
    link();
}

void BroadcasterLink::linkFailed(const QString& error)
{
    m_state = State::Failed;
    m_waiting.clear();
    m_announced = m_confirmed;
    // One notice a run: the studio goes on, and a box at every song would
    // keep the operator from working.
    if (m_failureReported)
        return;
    m_failureReported = true;
    if (m_settings.linkChanged)
        m_settings.linkChanged(false);
    if (m_settings.reportError)
        m_settings.reportError(
            error + QStringLiteral(" Song titles do not reach the broadcaster until the link is "
                                   "made; it is tried again as the next songs start."));
}

void BroadcasterLink::sendSongChange(const QString& artist, const QString& title,
                                     const QString& type, const QString& durationText)
{
    if (m_state == State::Off || !m_api)
        return;
    const Song song{artist, title, type};
    // A song already on its way counts as announced: a second start before
    // the broadcaster answers sends nothing more.
    if (song == m_announced)
        return;
    const std::optional<int> seconds = timeTextToSeconds(durationText);
    if (!seconds)
        return; // an unreadable cue-out point sends nothing; playout goes on
    SongInfoMini info;
    info.setValue(QStringLiteral("artist"), artist);
    info.setValue(QStringLiteral("title"), title);
    info.setValue(QStringLiteral("album"), type);
    info.setValue(QStringLiteral("duration"), static_cast<qlonglong>(*seconds) * 1000);
    info.setValue(QStringLiteral("filename"), QStringLiteral("n/a"));
    if (m_state == State::Failed) {
        if (m_attempts >= kLinkAttempts)
            return;
        link();
    }
    const Announcement announcement{song, info.queryString()};
    m_announced = song;
    m_onAir = announcement;
    if (m_state == State::Linked)
        send(announcement);
    else
        m_waiting.push_back(announcement);
}

void BroadcasterLink::send(const Announcement& announcement)
{
    const Song song = announcement.song;
    m_api->songChange(announcement.text, [this, song](bool ok, const QString&) {
        // Failures are swallowed; the next start of that song announces it again.
        if (ok) {
            m_confirmed = song;
            m_attempts = 0;
        } else if (m_announced == song)
            m_announced = m_confirmed;
    });
}

void BroadcasterLink::showBroadcaster()
{
    if (m_state != State::Linked)
        return;
    m_api->setVisible(true, [this](bool ok, const QString& error) {
        if (!ok && m_settings.reportError)
            m_settings.reportError(error);
    });
}

void BroadcasterLink::release()
{
    if (m_api)
        m_api->release();
    m_api.reset();
    m_retired.reset();
    m_state = State::Off;
    m_waiting.clear();
}

} // namespace kelvo
