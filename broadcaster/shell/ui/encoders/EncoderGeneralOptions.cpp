/*
 * Lays out two rows, auto start and auto reconnect, each made of a check box, a delay spin box and
 * a seconds label. The four values move to and from the encoder's section under fixed keys, and
 * Load reads the same keys that Save writes.
 */
#include "broadcaster/shell/ui/encoders/EncoderGeneralOptions.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace kelvo {
namespace {

// Upper bound of both delay spin boxes, in seconds; the lower bound is 1, so a delay of zero
// cannot be entered.
constexpr int kLongestWait = 999999;

} // namespace

EncoderGeneralOptions::EncoderGeneralOptions(QWidget* parent)
    : QGroupBox(QStringLiteral("General options"), parent)
{
    setObjectName(QStringLiteral("gGeneral"));
    // Defaults before Load: auto start is off with a delay of 5 seconds, and auto reconnect is on
    // with a delay of 15 seconds.
    m_eAutoStart =
        settingsCheck(this, "eAutoStart", QStringLiteral("Auto start encoder after"), false);
    m_eAutoStartTime = settingsSpin(this, "eAutoStartTime", 1, kLongestWait, 5);
    m_eAutoReconnect =
        settingsCheck(this, "eAutoReconnect", QStringLiteral("Auto reconnect encoder after"), true);
    m_eAutoReconnectTime = settingsSpin(this, "eAutoReconnectTime", 1, kLongestWait, 15);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_eAutoStart, 0, 0);
    grid->addWidget(m_eAutoStartTime, 0, 1);
    grid->addWidget(settingsLabel(this, QStringLiteral("seconds")), 0, 2);
    grid->addWidget(m_eAutoReconnect, 1, 0);
    grid->addWidget(m_eAutoReconnectTime, 1, 1);
    grid->addWidget(settingsLabel(this, QStringLiteral("seconds")), 1, 2);
}

void EncoderGeneralOptions::Load(IConfigDoc& section)
{
    loadCheck(m_eAutoStart, section, QStringLiteral("AutoStart"));
    loadNumber(m_eAutoStartTime, section, QStringLiteral("AutoStartTime"));
    loadCheck(m_eAutoReconnect, section, QStringLiteral("AutoReconnect"));
    loadNumber(m_eAutoReconnectTime, section, QStringLiteral("AutoReconnectTime"));
}

void EncoderGeneralOptions::Save(IConfigDoc& section)
{
    saveCheck(m_eAutoStart, section, QStringLiteral("AutoStart"));
    saveNumber(m_eAutoStartTime, section, QStringLiteral("AutoStartTime"));
    saveCheck(m_eAutoReconnect, section, QStringLiteral("AutoReconnect"));
    saveNumber(m_eAutoReconnectTime, section, QStringLiteral("AutoReconnectTime"));
}

} // namespace kelvo
