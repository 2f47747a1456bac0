#include "studio_common/BroadcasterLink.h"

#include "platform/core/LineFile.h"
#include "studio_common/SongInfoMini.h"
#include "studio_common/TimeText.h"

#include <QFileInfo>

namespace kelvo {

BroadcasterLink::BroadcasterLink(Settings settings) : m_settings(std::move(settings)) {}

bool BroadcasterLink::switchLineOn(const QString& switchFile, int line)
{
    if (line < 1 || !QFileInfo::exists(switchFile))
        return false;
    try {
        return linefile::read(switchFile).value(line - 1) == QStringLiteral("TRUE");
    } catch (...) {
        return false;
    }
}

void BroadcasterLink::connectBroadcaster()
{
    m_on = switchLineOn(m_settings.switchFile, m_settings.switchLine) &&
           QFileInfo(m_settings.sendrixProgram).isFile();
    if (!m_on)
        return;
    m_api = m_settings.createApi();
    // Song changes queue behind the creation and go out once it succeeded.
    m_api->create([this](bool ok, const QString& error) {
        if (!ok) {
            linkFailed(error);
            return;
        }
        if (m_settings.linkChanged)
            m_settings.linkChanged(true);
    });
}

void BroadcasterLink::linkFailed(const QString& error)
{
    if (!m_on)
        return;
    m_on = false;
    if (m_settings.linkChanged)
        m_settings.linkChanged(false);
    if (m_settings.reportError)
        m_settings.reportError(error);
}

void BroadcasterLink::sendSongChange(const QString& artist, const QString& title,
                                     const QString& type, const QString& durationText)
{
    if (!m_on || !m_api)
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
    m_announced = song;
    m_api->songChange(info.queryString(), [this, song](bool ok, const QString&) {
        // Failures are swallowed; the next start of that song announces it again.
        if (ok)
            m_confirmed = song;
        else if (m_announced == song)
            m_announced = m_confirmed;
    });
}

void BroadcasterLink::showBroadcaster()
{
    if (!m_api)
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
    m_on = false;
}

} // namespace kelvo
