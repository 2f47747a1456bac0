/*
 * Builds the scripting page: a check that shows or hides the scripting group, that group's buffer
 * window, bandwidth and caption and data template controls, and a group of stream information
 * texts. The load and save methods come in pairs that read and write the same keys. The template
 * keys go to one section, while the script and information keys go to the converter's section.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaScriptingPage.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The caption template the edit starts with before any load.
const QString kDefaultCaptionTemplate = QStringLiteral("$combine$ ($mmss$)");

} // namespace

WmaScriptingPage::WmaScriptingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsScripting"));
    m_eAllowScript =
        settingsCheck(this, "eAllowScript", QStringLiteral("Allow scripts in stream"), true);
    buildScriptingGroup();
    // The group's visibility follows only later changes of the check, including one made by
    // loadScriptKeys; it is not copied from the check at construction.
    connect(m_eAllowScript, &QCheckBox::toggled, m_gScripting, &QWidget::setVisible);
    QGroupBox* information = buildInformationGroup();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_eAllowScript);
    layout->addWidget(m_gScripting);
    layout->addWidget(information);
    layout->addStretch();
}

void WmaScriptingPage::buildScriptingGroup()
{
    m_gScripting = new QGroupBox(QStringLiteral("Scripting"), this);
    m_gScripting->setObjectName(QStringLiteral("gScripting"));
    m_eBufferWindow = settingsSpin(m_gScripting, "eBufferWindow", 200, 10000, 3000);
    m_eBitrate = settingsSpin(m_gScripting, "eBitrate", 800, 20000, 1500);
    m_eAllowCaption =
        settingsCheck(m_gScripting, "eAllowCaption",
                      QStringLiteral("Allow automatic Captioning (Title streaming)"), true);
    m_eCaptionTemplate = settingsEdit(m_gScripting, "eCaptionTemplate", kDefaultCaptionTemplate);
    m_eAllowData = settingsCheck(
        m_gScripting, "eAllowData",
        QStringLiteral("Allow automatic data streaming (Data for embedded player)"), true);
    m_eDataTemplate = settingsEdit(m_gScripting, "eDataTemplate", defaultDataTemplate());
    auto* grid = new QGridLayout(m_gScripting);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("Buffer window")), 0, 0);
    grid->addWidget(m_eBufferWindow, 0, 1);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("ms")), 0, 2);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("Bandwidth")), 1, 0);
    grid->addWidget(m_eBitrate, 1, 1);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("bits per second")), 1, 2);
    // The checks and template edits span all three columns of the grid.
    grid->addWidget(m_eAllowCaption, 2, 0, 1, 3);
    grid->addWidget(m_eCaptionTemplate, 3, 0, 1, 3);
    grid->addWidget(m_eAllowData, 4, 0, 1, 3);
    grid->addWidget(m_eDataTemplate, 5, 0, 1, 3);
}

QGroupBox* WmaScriptingPage::buildInformationGroup()
{
    auto* information = new QGroupBox(QStringLiteral("Stream information"), this);
    m_eArtist = settingsEdit(information, "eArtist", QString());
    m_eTitle = settingsEdit(information, "eTitle", QString());
    m_eCopyright = settingsEdit(information, "eCopyright", QString());
    auto* texts = new QGridLayout(information);
    // The edit labelled "Station name" is m_eArtist, saved under "Artist"; the one labelled
    // "Description" is m_eTitle, saved under "Title".
    texts->addWidget(settingsLabel(information, QStringLiteral("Station name")), 0, 0);
    texts->addWidget(m_eArtist, 0, 1);
    texts->addWidget(settingsLabel(information, QStringLiteral("Description")), 1, 0);
    texts->addWidget(m_eTitle, 1, 1);
    texts->addWidget(settingsLabel(information, QStringLiteral("Copyright")), 2, 0);
    texts->addWidget(m_eCopyright, 2, 1);
    return information;
}

void WmaScriptingPage::loadTemplateKeys(const IConfigDoc& section)
{
    // Caption and data checks and their templates live in the section given here, not in the
    // converter's section.
    loadCheck(m_eAllowCaption, section, QStringLiteral("CaptionStream"));
    loadCheck(m_eAllowData, section, QStringLiteral("DataStream"));
    loadText(m_eCaptionTemplate, section, QStringLiteral("CaptionTemplate"));
    loadText(m_eDataTemplate, section, QStringLiteral("DataTemplate"));
}

void WmaScriptingPage::saveTemplateKeys(IConfigDoc& section)
{
    saveCheck(m_eAllowCaption, section, QStringLiteral("CaptionStream"));
    saveCheck(m_eAllowData, section, QStringLiteral("DataStream"));
    saveText(m_eCaptionTemplate, section, QStringLiteral("CaptionTemplate"));
    saveText(m_eDataTemplate, section, QStringLiteral("DataTemplate"));
}

void WmaScriptingPage::loadScriptKeys(const IConfigDoc& converter)
{
    // The "Scripting" key drives m_eAllowScript, so loading it also shows or hides the scripting
    // group through the toggled connection.
    loadCheck(m_eAllowScript, converter, QStringLiteral("Scripting"));
    loadNumber(m_eBufferWindow, converter, QStringLiteral("BufferWindow"));
    loadNumber(m_eBitrate, converter, QStringLiteral("Bitrate"));
}

void WmaScriptingPage::saveScriptKeys(IConfigDoc& converter)
{
    saveCheck(m_eAllowScript, converter, QStringLiteral("Scripting"));
    saveNumber(m_eBufferWindow, converter, QStringLiteral("BufferWindow"));
    saveNumber(m_eBitrate, converter, QStringLiteral("Bitrate"));
}

void WmaScriptingPage::loadInformationKeys(const IConfigDoc& converter)
{
    // The three information texts share the converter's section with the script keys.
    loadText(m_eArtist, converter, QStringLiteral("Artist"));
    loadText(m_eTitle, converter, QStringLiteral("Title"));
    loadText(m_eCopyright, converter, QStringLiteral("Copyright"));
}

void WmaScriptingPage::saveInformationKeys(IConfigDoc& converter)
{
    saveText(m_eArtist, converter, QStringLiteral("Artist"));
    saveText(m_eTitle, converter, QStringLiteral("Title"));
    saveText(m_eCopyright, converter, QStringLiteral("Copyright"));
}

} // namespace kelvo
