/*
 * Lets the user pick the device the broadcaster captures sound from. The list holds a default
 * entry at index 0 and then the recording devices, so a list index is always the stored DeviceID
 * plus one. Init must run before Load, because Load checks the stored number against the list's
 * current count.
 */
#include "broadcaster/shell/ui/configuration/TfrmSoundCapture.h"

#include "platform/capture/CaptureDevices.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

TfrmSoundCapture::TfrmSoundCapture(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmSoundCapture1"));
    m_eDeviceID = new QComboBox(this);
    m_eDeviceID->setObjectName(QStringLiteral("eDeviceID"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Capture sound from device"), this));
    layout->addWidget(m_eDeviceID);
}

void TfrmSoundCapture::Init()
{
    m_eDeviceID->clear();
    m_eDeviceID->addItem(QStringLiteral("Default device"));
    for (const CaptureDevice& device : captureDevices()) {
        // A device with no description shows its name instead; either is cut to kLongestName
        // characters and then trimmed of surrounding spaces.
        const QString name = device.description.isEmpty() ? device.name : device.description;
        m_eDeviceID->addItem(name.left(kLongestName).trimmed());
    }
}

void TfrmSoundCapture::Load(IConfigDoc& section)
{
    const std::int64_t device = section.ReadInteger(QStringLiteral("DeviceID"), -1);
    // A device missing now (unplugged), or a number no device has, selects
    // nothing; the stored text then stays as it is.
    const bool listed = device >= -1 && device < m_eDeviceID->count() - 1;
    // Example: with two devices the count is 3, so DeviceID -1, 0 and 1 select indexes 0, 1 and 2,
    // while a stored 2 selects -1.
    m_eDeviceID->setCurrentIndex(listed ? int(device + 1) : -1);
}

void TfrmSoundCapture::Save(IConfigDoc& section)
{
    // With nothing selected the key is left as it is, so an unlisted stored device survives a
    // save; index 0 writes -1, the default device.
    const int entry = m_eDeviceID->currentIndex();
    if (entry >= 0)
        section.WriteInteger(QStringLiteral("DeviceID"), entry - 1);
}

} // namespace kelvo
