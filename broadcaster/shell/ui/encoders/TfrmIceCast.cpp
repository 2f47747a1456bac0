/*
 * Edits an encoder's Icecast settings: the server version, address and password, mount, an
 * optional dump file and the station's listing details. The version radio group drives
 * eServerVersionClick, which shows the dump-file row only for version 1. The group's idClicked
 * signal does not fire on setChecked, so the constructor, FixVersion and Load each call it
 * themselves after setting the version. Load and Save map every control to a key of one IConfigDoc
 * section, with the version stored as the button id, 0 or 1.
 */
#include "broadcaster/shell/ui/encoders/TfrmIceCast.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/common/StationDirectory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo {

TfrmIceCast::TfrmIceCast(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmIceCast1"));
    m_versionBox = new QGroupBox(this);
    m_versionBox->setObjectName(QStringLiteral("eServerVersion"));
    m_eServerVersion = new QButtonGroup(this);
    auto* versions = new QHBoxLayout(m_versionBox);
    for (int v : {IceCast1, IceCast2}) {
        // Button ids equal the enum values and the caption adds one: id 0 reads IceCast 1, and id
        // 1 reads IceCast 2.
        auto* button = new QRadioButton(QStringLiteral("IceCast %1").arg(v + 1), m_versionBox);
        m_eServerVersion->addButton(button, v);
        versions->addWidget(button);
    }
    m_eServerVersion->button(IceCast2)->setChecked(true);
    connect(m_eServerVersion, &QButtonGroup::idClicked, this, &TfrmIceCast::eServerVersionClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_versionBox);
    layout->addWidget(buildServer());
    layout->addWidget(buildStation());
    layout->addStretch();
    // Runs after buildServer so that the dump-file widgets exist; with IceCast2 checked by
    // default, they start hidden.
    eServerVersionClick();
}

QWidget* TfrmIceCast::buildServer()
{
    auto* group = new QGroupBox(QStringLiteral("Server Details"), this);
    m_eHost = settingsEdit(group, "eHost", QStringLiteral("localhost"));
    m_ePort = settingsEdit(group, "ePort", QStringLiteral("8000"));
    m_ePassword = passwordEdit(group, "ePassword", QStringLiteral("plumtree"));
    m_eMount = settingsEdit(group, "eMount", QStringLiteral("/live"));
    m_eDumpFile = settingsEdit(group, "eDumpFile", QString());
    m_lbDumpfile = settingsLabel(group, QStringLiteral("Dump stream to file"), "lbDumpfile");
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Server IP"), m_eHost);
    form->addRow(QStringLiteral("Server Port"), m_ePort);
    form->addRow(QStringLiteral("Password"), m_ePassword);
    form->addRow(QStringLiteral("Mount"), m_eMount);
    form->addRow(m_lbDumpfile, m_eDumpFile);
    return group;
}

QWidget* TfrmIceCast::buildStation()
{
    auto* group = new QGroupBox(QStringLiteral("Station Details"), this);
    m_eName = settingsEdit(group, "eName", QStringLiteral("My Station name"));
    m_eDescription = settingsEdit(group, "eDescription", QStringLiteral("My station description"));
    m_eGenre = genreList(group, "eGenre", QStringLiteral("Various"));
    m_eURL = settingsEdit(group, "eURL", kDirectoryAddress);
    m_ePublic = settingsCheck(group, "ePublic",
                              QStringLiteral("List on public station listing (recommended)"), true);
    m_eMetaData = settingsCheck(group, "eMetaData", QStringLiteral("Enable title streaming"), true);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Station name"), m_eName);
    form->addRow(QStringLiteral("Station description"), m_eDescription);
    form->addRow(QStringLiteral("Genre"), m_eGenre);
    form->addRow(QStringLiteral("Website URL"), m_eURL);
    form->addRow(m_ePublic);
    form->addRow(m_eMetaData);
    return group;
}

void TfrmIceCast::setMount(const QString& mount)
{
    m_eMount->setText(mount);
}

void TfrmIceCast::FixVersion(Version version)
{
    // Disabling the box keeps the user from switching away; the visibility update is called
    // directly because setChecked does not emit idClicked.
    m_eServerVersion->button(version)->setChecked(true);
    m_versionBox->setEnabled(false);
    eServerVersionClick();
}

int TfrmIceCast::version() const
{
    // One button of the exclusive group is checked from construction on, so this is 0 or 1.
    return m_eServerVersion->checkedId();
}

void TfrmIceCast::eServerVersionClick()
{
    const bool dumps = version() == IceCast1;
    m_eDumpFile->setVisible(dumps);
    m_lbDumpfile->setVisible(dumps);
}

void TfrmIceCast::Load(IConfigDoc& section)
{
    // The shown version is the default; any stored value other than 0 or 1 keeps it.
    const std::int64_t v = section.ReadInteger(QStringLiteral("version"), version());
    if (v == IceCast1 || v == IceCast2)
        m_eServerVersion->button(int(v))->setChecked(true);
    loadText(m_eHost, section, QStringLiteral("host"));
    loadText(m_ePort, section, QStringLiteral("port"));
    loadText(m_ePassword, section, QStringLiteral("password"));
    loadText(m_eMount, section, QStringLiteral("mount"));
    loadText(m_eDumpFile, section, QStringLiteral("dumpfile"));
    loadText(m_eName, section, QStringLiteral("name"));
    loadText(m_eDescription, section, QStringLiteral("description"));
    loadText(m_eGenre, section, QStringLiteral("genre"));
    loadText(m_eURL, section, QStringLiteral("url"));
    loadCheck(m_ePublic, section, QStringLiteral("public"));
    loadCheck(m_eMetaData, section, QStringLiteral("metadata"));
    // Matches the dump-file row to the loaded version, since no click signal fired.
    eServerVersionClick();
}

void TfrmIceCast::Save(IConfigDoc& section)
{
    section.WriteInteger(QStringLiteral("version"), version());
    saveText(m_eHost, section, QStringLiteral("host"));
    saveText(m_ePort, section, QStringLiteral("port"));
    saveText(m_ePassword, section, QStringLiteral("password"));
    saveText(m_eMount, section, QStringLiteral("mount"));
    // Written whether or not the row is visible, so the dump file survives switching to version 2
    // and back.
    saveText(m_eDumpFile, section, QStringLiteral("dumpfile"));
    saveText(m_eName, section, QStringLiteral("name"));
    saveText(m_eDescription, section, QStringLiteral("description"));
    saveText(m_eGenre, section, QStringLiteral("genre"));
    saveText(m_eURL, section, QStringLiteral("url"));
    saveCheck(m_ePublic, section, QStringLiteral("public"));
    saveCheck(m_eMetaData, section, QStringLiteral("metadata"));
}

} // namespace kelvo
