/*
 * Edits an encoder's Live365 settings: the member login, station name, genre, website, public
 * listing and how titles are published. The two title radio buttons share the station group box as
 * parent, so Qt's auto-exclusivity lets checking one uncheck the other. Posting song data is
 * checked by default. Load and Save map each control to a key of one IConfigDoc section, with the
 * two radio states going to separate keys, metadata and songdata.
 */
#include "broadcaster/shell/ui/encoders/TfrmLive365.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/common/StationDirectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo {

TfrmLive365::TfrmLive365(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmLive3651"));
    auto* member = new QGroupBox(QStringLiteral(" Live365 Member Details "), this);
    m_eUsername = settingsEdit(member, "eUsername", QStringLiteral("plumtree"));
    m_ePassword = passwordEdit(member, "ePassword", QStringLiteral("plumtree"));
    auto* memberForm = new QFormLayout(member);
    memberForm->addRow(QStringLiteral("Username"), m_eUsername);
    memberForm->addRow(QStringLiteral("Password"), m_ePassword);

    auto* station = new QGroupBox(QStringLiteral("Station Details"), this);
    m_eName = settingsEdit(station, "eName", QStringLiteral("My Station name"));
    m_eGenre = genreList(station, "eGenre", QStringLiteral("Various"));
    m_eURL = settingsEdit(station, "eURL", kDirectoryAddress);
    m_ePublic = settingsCheck(station, "ePublic",
                              QStringLiteral("List on public station listing (recommended)"), true);
    // Titles go one way or the other.
    m_eMetaData = new QRadioButton(QStringLiteral("Use normal title streaming"), station);
    m_eMetaData->setObjectName(QStringLiteral("eMetaData"));
    m_eAddSongData =
        new QRadioButton(QStringLiteral("Post song data directly to Live365"), station);
    m_eAddSongData->setObjectName(QStringLiteral("eAddSongData"));
    m_eAddSongData->setChecked(true);
    auto* stationForm = new QFormLayout(station);
    stationForm->addRow(QStringLiteral("Station name"), m_eName);
    stationForm->addRow(QStringLiteral("Genre"), m_eGenre);
    stationForm->addRow(QStringLiteral("Website URL"), m_eURL);
    stationForm->addRow(m_ePublic);
    // Both title choices take a full row of their own with no label, directly under the listing
    // check box.
    stationForm->addRow(m_eMetaData);
    stationForm->addRow(m_eAddSongData);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(station);
    layout->addStretch();
}

void TfrmLive365::Load(IConfigDoc& section)
{
    loadText(m_eUsername, section, QStringLiteral("username"));
    loadText(m_ePassword, section, QStringLiteral("password"));
    loadText(m_eName, section, QStringLiteral("name"));
    loadText(m_eGenre, section, QStringLiteral("genre"));
    loadText(m_eURL, section, QStringLiteral("url"));
    loadCheck(m_ePublic, section, QStringLiteral("public"));
    loadCheck(m_eMetaData, section, QStringLiteral("metadata"));
    // Loaded after metadata; each radio state comes from its own key rather than from one stored
    // choice.
    loadCheck(m_eAddSongData, section, QStringLiteral("songdata"));
}

void TfrmLive365::Save(IConfigDoc& section)
{
    saveText(m_eUsername, section, QStringLiteral("username"));
    saveText(m_ePassword, section, QStringLiteral("password"));
    saveText(m_eName, section, QStringLiteral("name"));
    saveText(m_eGenre, section, QStringLiteral("genre"));
    saveText(m_eURL, section, QStringLiteral("url"));
    saveCheck(m_ePublic, section, QStringLiteral("public"));
    saveCheck(m_eMetaData, section, QStringLiteral("metadata"));
    // Both radio states are written, so the section carries the title mode as two flags.
    saveCheck(m_eAddSongData, section, QStringLiteral("songdata"));
}

} // namespace kelvo
