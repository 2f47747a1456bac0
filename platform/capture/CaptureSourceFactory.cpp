#include "platform/capture/CaptureSourceFactory.h"

#include "platform/capture/AlsaSource.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/FileSource.h"
#include "platform/capture/ToneSource.h"

#include <cerrno>

namespace kelvo {

CaptureSourceFactory::CaptureSourceFactory(Clock& clock, QString overrideSpec)
    : m_clock(clock), m_override(std::move(overrideSpec))
{
}

QString CaptureSourceFactory::overrideFromEnvironment()
{
    return qEnvironmentVariable("KELVO_CAPTURE_PCM");
}

std::unique_ptr<CaptureSource> CaptureSourceFactory::create(int deviceId) const
{
    if (m_override.startsWith(QLatin1String("tone:"))) {
        // "tone:440,1000" becomes ["440", "1000"]. "tone:" becomes a single empty part and fails
        // the size check.
        const QStringList parts = m_override.mid(5).split(QLatin1Char(','));
        bool leftOk = false;
        bool rightOk = false;
        const double left = parts.value(0).trimmed().toDouble(&leftOk);
        const double right = parts.value(1).trimmed().toDouble(&rightOk);
        if (parts.size() != 2 || !leftOk || !rightOk || left <= 0 || right <= 0)
            throw Error(QStringLiteral("Sound capture: \"%1\" is not tone:<left Hz>,<right Hz>")
                            .arg(m_override));
        return std::make_unique<ToneSource>(m_clock, left, right);
    }
    if (m_override.startsWith(QLatin1String("file:")))
        return std::make_unique<FileSource>(m_clock, m_override.mid(5));
    // With an override, the device number is ignored.
    if (!m_override.isEmpty())
        return std::make_unique<AlsaSource>(m_override);
    const QString name = capturePcmName(deviceId);
    if (name.isEmpty())
        throw openError(ENODEV, QStringLiteral("device number %1").arg(deviceId));
    return std::make_unique<AlsaSource>(name);
}

} // namespace kelvo
