#pragma once

#include <QList>
#include <QString>

namespace kelvo {

struct CaptureDevice
{
    QString name;
    QString description;
};

// The ALSA PCMs that can record, in ALSA's order; device number N of the
// settings is the N-th of them and -1 the default PCM.
QList<CaptureDevice> captureDevices();

// The PCM name for a stored device number; empty when there is no such
// device.
QString capturePcmName(int deviceId);

} // namespace kelvo
