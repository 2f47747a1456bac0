/*
 * Edits an encoder's Shoutcast settings: the server address and password, then the station's name,
 * genre, website, chat contacts, public listing, and title streaming with its caption template.
 * The title-streaming check enables the template field through eMetaDataClick. That happens on
 * each toggle, and is also called directly after construction and after Load. Load and Save map
 * every control to a key of one IConfigDoc section.
 */
#include "broadcaster/shell/ui/encoders/TfrmShoutCast.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/common/StationDirectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvo {

TfrmShoutCast::TfrmShoutCast(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmShoutCast1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildServer());
    layout->addWidget(buildStation());
    layout->addStretch();
    // The check box was created checked before its toggled signal was connected, so the template's
    // enabled state is set here once.
    eMetaDataClick();
}

QWidget* TfrmShoutCast::buildServer()
{
    auto* group = new QGroupBox(QStringLiteral("Server Details"), this);
    m_eHost = settingsEdit(group, "eHost", QStringLiteral("localhost"));
    m_ePort = settingsEdit(group, "ePort", QStringLiteral("8000"));
    m_ePassword = passwordEdit(group, "ePassword", QStringLiteral("plumtree"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Server IP"), m_eHost);
    form->addRow(QStringLiteral("Server Port"), m_ePort);
    form->addRow(QStringLiteral("Password"), m_ePassword);
    return group;
}

QWidget* TfrmShoutCast::buildStation()
{
    auto* group = new QGroupBox(QStringLiteral("Station Details"), this);
    m_eName = settingsEdit(group, "eName", QStringLiteral("My Station name"));
    m_eGenre = genreList(group, "eGenre", QStringLiteral("Various"));
    m_eURL = settingsEdit(group, "eURL", kDirectoryAddress);
    m_eAIM = settingsEdit(group, "eAIM", QStringLiteral("NA"));
    m_eICQ = settingsEdit(group, "eICQ", QStringLiteral("NA"));
    m_eIRC = settingsEdit(group, "eIRC", kDirectoryChat);
    m_ePublic = settingsCheck(group, "ePublic",
                              QStringLiteral("List on public station listing (recommended)"), true);
    m_eMetaData = settingsCheck(group, "eMetaData", QStringLiteral("Enable title streaming"), true);
    m_eCaptionTemplate = settingsEdit(group, "eCaptionTemplate", QStringLiteral("$combine$"));
    // toggled fires for any change of the check state, not only for clicks.
    connect(m_eMetaData, &QCheckBox::toggled, this, &TfrmShoutCast::eMetaDataClick);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Station name"), m_eName);
    form->addRow(QStringLiteral("Genre"), m_eGenre);
    form->addRow(QStringLiteral("Website URL"), m_eURL);
    form->addRow(QStringLiteral("AIM"), m_eAIM);
    form->addRow(QStringLiteral("ICQ #"), m_eICQ);
    form->addRow(QStringLiteral("IRC Channel"), m_eIRC);
    form->addRow(m_ePublic);
    // The check box takes the label column and the template the field column of the same row.
    form->addRow(m_eMetaData, m_eCaptionTemplate);
    return group;
}

void TfrmShoutCast::eMetaDataClick()
{
    // The template only matters while titles are streamed.
    m_eCaptionTemplate->setEnabled(m_eMetaData->isChecked());
}

void TfrmShoutCast::Load(IConfigDoc& section)
{
    loadText(m_eHost, section, QStringLiteral("host"));
    loadText(m_ePort, section, QStringLiteral("port"));
    loadText(m_ePassword, section, QStringLiteral("password"));
    loadText(m_eName, section, QStringLiteral("name"));
    loadText(m_eGenre, section, QStringLiteral("genre"));
    loadText(m_eURL, section, QStringLiteral("url"));
    loadText(m_eAIM, section, QStringLiteral("aim"));
    loadText(m_eICQ, section, QStringLiteral("icq"));
    loadText(m_eIRC, section, QStringLiteral("irc"));
    loadCheck(m_ePublic, section, QStringLiteral("public"));
    loadCheck(m_eMetaData, section, QStringLiteral("metadata"));
    loadText(m_eCaptionTemplate, section, QStringLiteral("captiontemplate"));
    // Covers a load that leaves the check state unchanged, when no toggled signal fires.
    eMetaDataClick();
}

void TfrmShoutCast::Save(IConfigDoc& section)
{
    saveText(m_eHost, section, QStringLiteral("host"));
    saveText(m_ePort, section, QStringLiteral("port"));
    saveText(m_ePassword, section, QStringLiteral("password"));
    saveText(m_eName, section, QStringLiteral("name"));
    saveText(m_eGenre, section, QStringLiteral("genre"));
    saveText(m_eURL, section, QStringLiteral("url"));
    saveText(m_eAIM, section, QStringLiteral("aim"));
    saveText(m_eICQ, section, QStringLiteral("icq"));
    saveText(m_eIRC, section, QStringLiteral("irc"));
    saveCheck(m_ePublic, section, QStringLiteral("public"));
    saveCheck(m_eMetaData, section, QStringLiteral("metadata"));
    // Saved even while disabled, so a template survives turning title streaming off and on again.
    saveText(m_eCaptionTemplate, section, QStringLiteral("captiontemplate"));
}

} // namespace kelvo
