/*
 * Configures the WMA encoder plugin through a profile-type radio group above a tab widget. Tab 0
 * picks a single-bitrate profile, tab 1 builds a multi-bitrate one from streams; the enum values
 * double as these tab indexes, and eProfileTypeClick shows only the tab of the checked type. Both
 * profile pages share this form's profile library and status window. Load reads keys from the
 * given section, its "Converter" subsection and that subsection's "Profile" section, loading the
 * stored profile twice so each profile page has its own copy; Save writes the same keys back and
 * picks the saved profile by type.
 */
#include "broadcaster/shell/ui/encoders/wma/TfrmEncoder_wma9.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/encoders/wma/WmaAboutPage.h"
#include "broadcaster/shell/ui/encoders/wma/WmaArchivePage.h"
#include "broadcaster/shell/ui/encoders/wma/WmaOptionsPage.h"
#include "broadcaster/shell/ui/encoders/wma/WmaProfilePage.h"
#include "broadcaster/shell/ui/encoders/wma/WmaScriptingPage.h"
#include "broadcaster/shell/ui/encoders/wma/WmaStreamsPage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Names of the subsections read and written by Load and Save.
const QString kConverter = QStringLiteral("Converter");
const QString kProfile = QStringLiteral("Profile");

} // namespace

TfrmEncoder_wma9::TfrmEncoder_wma9(const QString& programFolder, QWidget* parent)
    : TfrmPluginConfig(parent), m_library(programFolder)
{
    setObjectName(QStringLiteral("frmEncoder_wma9"));
    setCaptionText(QString::fromLatin1(kCaption));
    setDesignedSize(QSize(520, 560));

    QGroupBox* typeBox = buildProfileType();
    buildPages();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(m_pageControl1);
    // Both the pages and the tab widget exist by now; with single bitrate checked this hides the
    // multi-bitrate tab.
    eProfileTypeClick();
}

TfrmEncoder_wma9::~TfrmEncoder_wma9() = default;

QGroupBox* TfrmEncoder_wma9::buildProfileType()
{
    auto* typeBox = new QGroupBox(this);
    typeBox->setObjectName(QStringLiteral("eProfileType"));
    m_eProfileType = new QButtonGroup(this);
    auto* single = new QRadioButton(QStringLiteral("Single bitrate"), typeBox);
    auto* multi = new QRadioButton(QStringLiteral("Multi bitrate"), typeBox);
    // The ids 0 and 1 are also the tab indexes that eProfileTypeClick shows and hides.
    m_eProfileType->addButton(single, SingleBitrate);
    m_eProfileType->addButton(multi, MultiBitrate);
    single->setChecked(true);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(single);
    typeLayout->addWidget(multi);
    typeLayout->addStretch();
    connect(m_eProfileType, &QButtonGroup::idClicked, this, &TfrmEncoder_wma9::eProfileTypeClick);
    return typeBox;
}

void TfrmEncoder_wma9::buildPages()
{
    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The two profile pages must be the first two tabs, in this order, to match ProfileType; both
    // carry the "Profile" caption, and only the one for the checked type is visible.
    m_tsProfile = new WmaProfilePage(m_library, m_status, this);
    m_pageControl1->addTab(m_tsProfile, kProfile);
    m_tsMBR = new WmaStreamsPage(m_library, m_status, this);
    m_pageControl1->addTab(m_tsMBR, kProfile);
    m_tsOptions = new WmaOptionsPage(this);
    m_pageControl1->addTab(m_tsOptions, QStringLiteral("Stream Options"));
    m_tsScripting = new WmaScriptingPage(this);
    m_pageControl1->addTab(m_tsScripting, QStringLiteral("Scripting"));
    m_tsFileSave = new WmaArchivePage(this);
    m_pageControl1->addTab(m_tsFileSave, QStringLiteral("Stream Archive"));
    m_pageControl1->addTab(new WmaAboutPage(this), QStringLiteral("About"));
}

void TfrmEncoder_wma9::Load(IConfigDoc& section)
{
    // The loading window stays up for the whole load and is hidden even if an exception leaves.
    StatusShown loading(m_status);
    // The general and template keys sit in the section itself; everything after the converter
    // lookup reads the "Converter" subsection.
    TfrmPluginConfig::Load(section);
    m_tsOptions->loadGeneralKeys(section);
    m_tsScripting->loadTemplateKeys(section);
    ConfigDocPtr converter = section.GetSection(kConverter);
    m_tsFileSave->Load(*converter);
    m_tsScripting->loadScriptKeys(*converter);
    m_tsOptions->loadDistributionKeys(*converter);
    m_tsScripting->loadInformationKeys(*converter);
    ConfigDocPtr profile = converter->GetSection(kProfile);
    m_current = m_library.LoadProfile(*profile);
    // A copy of its own: the streams page edits it apart from the profile
    // page's choice.
    const WmProfilePtr multiBitrate = m_library.LoadProfile(*profile);
    m_tsProfile->RefreshProfiles(m_current);
    m_tsMBR->RefreshStreams(multiBitrate);
    // setChecked emits no idClicked, so the tabs are synced by the explicit eProfileTypeClick
    // below.
    m_eProfileType->button(WMIsMultiBitrateProfile(*m_current) ? MultiBitrate : SingleBitrate)
        ->setChecked(true);
    m_pageControl1->setCurrentIndex(0);
    eProfileTypeClick();
}

void TfrmEncoder_wma9::Save(IConfigDoc& section)
{
    TfrmPluginConfig::Save(section);
    m_tsOptions->saveGeneralKeys(section);
    m_tsScripting->saveTemplateKeys(section);
    ConfigDocPtr converter = section.GetSection(kConverter);
    m_tsFileSave->Save(*converter);
    m_tsScripting->saveScriptKeys(*converter);
    m_tsOptions->saveDistributionKeys(*converter);
    m_tsScripting->saveInformationKeys(*converter);
    // A single-bitrate save with no row selected, or a multi-bitrate build returning null, keeps
    // the previous m_current, which is then saved again.
    if (profileType() == SingleBitrate) {
        if (const WmaProfileRow* row = m_tsProfile->selectedRow())
            m_current = row->profile;
    } else if (WmProfilePtr built = m_library.BuildMultiBitrateProfile(m_tsMBR->streams())) {
        m_current = built;
    }
    // With no profile at all, the "Profile" section is left untouched.
    if (m_current)
        m_library.SaveProfile(*converter->GetSection(kProfile), *m_current);
}

void TfrmEncoder_wma9::showEvent(QShowEvent* event)
{
    TfrmPluginConfig::showEvent(event);
    // Only the single-bitrate page gets focus when the form shows.
    if (profileType() == SingleBitrate)
        m_tsProfile->focusList();
}

TfrmEncoder_wma9::ProfileType TfrmEncoder_wma9::profileType() const
{
    // Any id other than MultiBitrate, including -1 for no checked button, counts as single
    // bitrate.
    return m_eProfileType->checkedId() == MultiBitrate ? MultiBitrate : SingleBitrate;
}

void TfrmEncoder_wma9::eProfileTypeClick()
{
    const ProfileType type = profileType();
    // Tab indexes equal the enum values, so exactly one of the two profile tabs stays visible.
    m_pageControl1->setTabVisible(SingleBitrate, type == SingleBitrate);
    m_pageControl1->setTabVisible(MultiBitrate, type == MultiBitrate);
    m_pageControl1->setCurrentIndex(type);
    // Both pages are told after every switch, whichever of them is visible.
    m_tsProfile->alProfileChange();
    m_tsMBR->alStreamChange();
}

} // namespace kelvo
