/*
 * Sets auto start, auto reconnect and whether the stream is pushed to a media server or pulled by
 * listeners. Two radio buttons pick the distribution, and ePull1Click shows only the group of the
 * picked one: pull for port, client limit and address, push for server, publishing points,
 * credentials and reconnect. Keys are split over two sections: loadGeneralKeys and saveGeneralKeys
 * use the encoder's section, while loadDistributionKeys and saveDistributionKeys use its converter
 * section, so the caller calls both pairs. The reconnect controls sit in the push group but are
 * stored with the general keys.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaOptionsPage.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Upper limit of both waiting times, in seconds.
constexpr int kLongestWait = 999999;
// Text of the host field until a stored key replaces it.
const QString kDefaultPushHost = QStringLiteral("http://wms.example.org/");
// Stored as the key's default and shown masked only.
const QString kDefaultPushPassword = QStringLiteral("plumtree");

} // namespace

WmaOptionsPage::WmaOptionsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsOptions"));
    buildAutoStart();

    m_ePush = new QRadioButton(QStringLiteral("Use PUSH distribution "), this);
    m_ePush->setObjectName(QStringLiteral("ePush"));
    m_ePull = new QRadioButton(QStringLiteral("Use PULL distribution"), this);
    m_ePull->setObjectName(QStringLiteral("ePull"));
    m_distribution = new QButtonGroup(this);
    m_distribution->addButton(m_ePush);
    m_distribution->addButton(m_ePull);
    // Pull is the default; it is checked before the connections below, so the handler, which also
    // needs the push group made later, does not run yet.
    m_ePull->setChecked(true);
    // Switching fires toggled on both buttons; the handler reads both states, so the repeated call
    // gives the same result.
    connect(m_ePush, &QRadioButton::toggled, this, &WmaOptionsPage::ePull1Click);
    connect(m_ePull, &QRadioButton::toggled, this, &WmaOptionsPage::ePull1Click);
    buildPullGroup();

    auto* distribution = new QHBoxLayout;
    distribution->addWidget(m_ePull);
    distribution->addWidget(m_ePush);
    distribution->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_eAutoStart);
    layout->addWidget(m_gAutoStart);
    layout->addLayout(distribution);
    layout->addWidget(m_gPull);
    layout->addWidget(buildPushGroup());
    layout->addStretch();
    // The first sync shows the pull group and hides the push group.
    ePull1Click();
}

void WmaOptionsPage::buildAutoStart()
{
    m_eAutoStart = settingsCheck(this, "eAutoStart", QStringLiteral("Auto start encoder"), false);
    m_gAutoStart = new QGroupBox(QStringLiteral("General options"), this);
    m_gAutoStart->setObjectName(QStringLiteral("gAutoStart"));
    m_eAutoStartTime = settingsSpin(m_gAutoStart, "eAutoStartTime", 1, kLongestWait, 5);
    auto* wait = new QHBoxLayout(m_gAutoStart);
    wait->addWidget(settingsLabel(m_gAutoStart, QStringLiteral("wait")));
    wait->addWidget(m_eAutoStartTime);
    wait->addWidget(settingsLabel(m_gAutoStart, QStringLiteral("seconds")));
    wait->addStretch();
    // The general options group shows only while auto start is ticked.
    connect(m_eAutoStart, &QCheckBox::toggled, m_gAutoStart, &QWidget::setVisible);
    // Hidden at first to match the unticked box.
    m_gAutoStart->setVisible(false);
}

void WmaOptionsPage::buildPullGroup()
{
    m_gPull = new QGroupBox(QStringLiteral("Stream"), this);
    m_gPull->setObjectName(QStringLiteral("gPull"));
    m_ePort = settingsSpin(m_gPull, "ePort", 10, 65535, 3690);
    m_eMaxClients = settingsSpin(m_gPull, "eMaxClients", 1, 1000, 10);
    // Where listeners may come from: one address of this computer, or every
    // interface when empty.
    m_ePullAddress = settingsEdit(m_gPull, "ePullAddress", QString());
    m_ePullAddress->setPlaceholderText(QStringLiteral("every interface"));
    auto* pull = new QGridLayout(m_gPull);
    pull->addWidget(settingsLabel(m_gPull, QStringLiteral("Port")), 0, 0);
    pull->addWidget(m_ePort, 0, 1);
    pull->addWidget(settingsLabel(m_gPull, QStringLiteral("Max clients")), 1, 0);
    pull->addWidget(m_eMaxClients, 1, 1);
    pull->addWidget(settingsLabel(m_gPull, QStringLiteral("Address")), 2, 0);
    pull->addWidget(m_ePullAddress, 2, 1);
    // Column 2 holds nothing and takes the spare width, so the fields keep their natural size.
    pull->setColumnStretch(2, 1);
}

QWidget* WmaOptionsPage::buildPushGroup()
{
    m_gPush = new QGroupBox(QStringLiteral("Stream"), this);
    m_gPush->setObjectName(QStringLiteral("gPush"));
    m_ePush_Host = settingsEdit(m_gPush, "ePush_Host", kDefaultPushHost);
    m_ePush_Mount = settingsEdit(m_gPush, "ePush_Mount", QStringLiteral("live"));
    m_ePush_AutoDestroy = settingsCheck(
        m_gPush, "ePush_AutoDestroy",
        QStringLiteral("Automatically destroy publishing point after disconnect"), false);
    // Optional; left empty unless a template publishing point is used.
    m_ePush_AliasClone = settingsEdit(m_gPush, "ePush_AliasClone", QString());
    m_ePush_Username = settingsEdit(m_gPush, "ePush_Username", QStringLiteral("Administrator"));
    m_ePush_Password = passwordEdit(m_gPush, "ePush_Password", kDefaultPushPassword);
    m_eAutoReconnect = settingsCheck(m_gPush, "eAutoReconnect",
                                     QStringLiteral("Auto reconnect encoder after"), true);
    m_eAutoReconnectTime = settingsSpin(m_gPush, "eAutoReconnectTime", 1, kLongestWait, 15);
    layoutPushGroup();
    // Returned for the constructor's layout and also kept in m_gPush, which ePull1Click shows and
    // hides.
    return m_gPush;
}

void WmaOptionsPage::layoutPushGroup()
{
    auto* grid = new QGridLayout(m_gPush);
    // The counter advances on each row's last widget: host 0, publishing point 1, auto destroy 2,
    // template 3, authentication 4, username 5, password 6, error recovery 7.
    int line = 0;
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Media server host/ IP")), line, 0);
    grid->addWidget(m_ePush_Host, line++, 1, 1, 2);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Publishing point")), line, 0);
    grid->addWidget(m_ePush_Mount, line++, 1, 1, 2);
    grid->addWidget(m_ePush_AutoDestroy, line++, 0, 1, 3);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Template publishing point")), line, 0);
    grid->addWidget(m_ePush_AliasClone, line, 1);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("(optional)")), line++, 2);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Authentication")), line, 0);
    // A heading row for the two credential rows below, with no field of its own.
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("(optional)")), line++, 2);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Username")), line, 0);
    grid->addWidget(m_ePush_Username, line++, 1);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Password")), line, 0);
    grid->addWidget(m_ePush_Password, line++, 1);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Error recovery")), line, 0);
    auto* reconnect = new QHBoxLayout;
    reconnect->addWidget(m_eAutoReconnect);
    reconnect->addWidget(m_eAutoReconnectTime);
    reconnect->addWidget(settingsLabel(m_gPush, QStringLiteral("seconds")));
    reconnect->addStretch();
    // The reconnect row spans both field columns.
    grid->addLayout(reconnect, line++, 1, 1, 2);
    grid->setColumnStretch(1, 1);
}

void WmaOptionsPage::ePull1Click()
{
    // With push picked, the push group shows and the pull group hides; with neither picked, both
    // hide.
    m_gPush->setVisible(m_ePush->isChecked());
    m_gPull->setVisible(m_ePull->isChecked());
}

// The reconnect pair belongs here, in the encoder's section, although its controls sit in the push
// group.
void WmaOptionsPage::loadGeneralKeys(const IConfigDoc& section)
{
    loadCheck(m_eAutoStart, section, QStringLiteral("AutoStart"));
    loadNumber(m_eAutoStartTime, section, QStringLiteral("AutoStartTime"));
    loadCheck(m_eAutoReconnect, section, QStringLiteral("AutoReconnect"));
    loadNumber(m_eAutoReconnectTime, section, QStringLiteral("AutoReconnectTime"));
}

void WmaOptionsPage::saveGeneralKeys(IConfigDoc& section)
{
    saveCheck(m_eAutoStart, section, QStringLiteral("AutoStart"));
    saveNumber(m_eAutoStartTime, section, QStringLiteral("AutoStartTime"));
    saveCheck(m_eAutoReconnect, section, QStringLiteral("AutoReconnect"));
    saveNumber(m_eAutoReconnectTime, section, QStringLiteral("AutoReconnectTime"));
}

void WmaOptionsPage::loadDistributionKeys(const IConfigDoc& converter)
{
    // Both stored as ticked: push, read last, wins; neither: both unticked.
    const bool pull = converter.ReadBool(QStringLiteral("UsePull"), m_ePull->isChecked());
    const bool push = converter.ReadBool(QStringLiteral("UsePush"), m_ePush->isChecked());
    // Without exclusivity both buttons may end unticked, and ticking one does not untick the other
    // halfway; for example, both keys false unticks pull, fires the handler and hides both groups.
    m_distribution->setExclusive(false);
    m_ePull->setChecked(pull && !push);
    m_ePush->setChecked(push);
    // Turning exclusivity back on leaves the loaded states as they are.
    m_distribution->setExclusive(true);
    loadNumber(m_ePort, converter, QStringLiteral("Pull_Port"));
    loadNumber(m_eMaxClients, converter, QStringLiteral("Pull_MaxClients"));
    loadText(m_ePullAddress, converter, QStringLiteral("Pull_Address"));
    loadText(m_ePush_Host, converter, QStringLiteral("Push_Host"));
    loadText(m_ePush_Mount, converter, QStringLiteral("Push_Mount"));
    loadCheck(m_ePush_AutoDestroy, converter, QStringLiteral("Push_AutoDestroy"));
    loadText(m_ePush_AliasClone, converter, QStringLiteral("Push_AliasClone"));
    loadText(m_ePush_Username, converter, QStringLiteral("Push_Username"));
    loadText(m_ePush_Password, converter, QStringLiteral("Push_Password"));
}

void WmaOptionsPage::saveDistributionKeys(IConfigDoc& converter)
{
    // Both states are written as they stand, so unticked buttons after a load are saved as false
    // for both.
    converter.WriteBool(QStringLiteral("UsePull"), m_ePull->isChecked());
    saveNumber(m_ePort, converter, QStringLiteral("Pull_Port"));
    saveNumber(m_eMaxClients, converter, QStringLiteral("Pull_MaxClients"));
    saveText(m_ePullAddress, converter, QStringLiteral("Pull_Address"));
    converter.WriteBool(QStringLiteral("UsePush"), m_ePush->isChecked());
    saveText(m_ePush_Host, converter, QStringLiteral("Push_Host"));
    saveText(m_ePush_Mount, converter, QStringLiteral("Push_Mount"));
    saveCheck(m_ePush_AutoDestroy, converter, QStringLiteral("Push_AutoDestroy"));
    saveText(m_ePush_AliasClone, converter, QStringLiteral("Push_AliasClone"));
    saveText(m_ePush_Username, converter, QStringLiteral("Push_Username"));
    // The password is written as the plain text of its masked field.
    saveText(m_ePush_Password, converter, QStringLiteral("Push_Password"));
}

} // namespace kelvo
