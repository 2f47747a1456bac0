/*
 * Lists ALSA PCM hints, keeps those that can record, and maps a stored device number to a PCM
 * name, with -1 meaning "default".
 */
#include "platform/capture/CaptureDevices.h"

#include <alsa/asoundlib.h>

namespace kelvo {

namespace {

QString takeHint(const void* hint, const char* id)
{
    char* value = snd_device_name_get_hint(hint, id);
    QString text = value ? QString::fromLocal8Bit(value) : QString();
    // ALSA allocates the hint string, so the caller frees it. A missing hint yields an empty
    // string.
    free(value);
    return text;
}

} // namespace

QList<CaptureDevice> captureDevices()
{
    QList<CaptureDevice> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return devices;
    for (void** hint = hints; *hint; ++hint) {
        const QString direction = takeHint(*hint, "IOID");
        // A hint with no IOID works both ways and is kept. Only hints marked for another direction
        // are skipped.
        if (!direction.isEmpty() && direction != QLatin1String("Input"))
            continue;
        const QString name = takeHint(*hint, "NAME");
        if (!name.isEmpty())
            devices.append(
                {name, takeHint(*hint, "DESC").replace(QLatin1Char('\n'), QLatin1Char(' '))});
    }
    snd_device_name_free_hint(hints);
    return devices;
}

QString capturePcmName(int deviceId)
{
    if (deviceId == -1)
        return QStringLiteral("default");
    const QList<CaptureDevice> devices = captureDevices();
    // Any other negative number, or one past the list, yields an empty name.
    if (deviceId < 0 || deviceId >= devices.size())
        return {};
    return devices[deviceId].name;
}

} // namespace kelvo
