/*
 * Builds the shared MP3 encoder settings dialog with three tabs: converter options, server details
 * and the stream archive. The server type buttons select a stacked page. Subclasses hold the
 * format records. The base's format list holds the current format, a separator, then the available
 * formats, and eFormatChange passes the chosen index to ChooseFormat and shows the returned
 * Details. Load reads the main section, then the "Converter" subsection, the server pages and the
 * archive, and calls FillFormats last so the first item shows the loaded format. Save writes the
 * same keys, but only the chosen server's section.
 */
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_base.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/encoders/EncoderArchivePage.h"
#include "broadcaster/shell/ui/encoders/EncoderGeneralOptions.h"
#include "broadcaster/shell/ui/encoders/TfrmIceCast.h"
#include "broadcaster/shell/ui/encoders/TfrmLive365.h"
#include "broadcaster/shell/ui/encoders/TfrmShoutCast.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

const QString kSeparator = QStringLiteral("-----------------------");
const QString kNoServerText = QStringLiteral(
    "With this option selected, the data will not be streamed to any streaming server. This is "
    "usually used  with the \"Stream Archive\" so that the audio is simply saved to disk without "
    "having the need to stream the content.");

// Server type 2 (IceCast) gives "Streamer2".
QString streamerSection(int serverType)
{
    return QStringLiteral("Streamer%1").arg(serverType);
}

} // namespace

// The format list stays empty here; subclasses fill it with FillFormats once their own members
// exist.
TfrmEncoder_mp3_base::TfrmEncoder_mp3_base(const QString& caption, const QString& notice,
                                           const QStringList& qualities, int defaultQuality,
                                           QWidget* parent)
    : TfrmPluginConfig(parent), m_defaultQuality(defaultQuality)
{
    setCaptionText(caption);
    setDesignedSize(QSize(480, 600));
    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_archive = new EncoderArchivePage(m_pageControl1);
    m_pageControl1->addTab(buildConverterPage(notice, qualities), QStringLiteral("Converter"));
    m_pageControl1->addTab(buildServerPage(), QStringLiteral("Server Details"));
    m_pageControl1->addTab(m_archive, QStringLiteral("Stream Archive"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageControl1);
    // Both handlers are called directly, so the scripting group, the warning and the server page
    // match the initial states: scripting off (group hidden) and ShoutCast shown.
    eAllowScriptClick();
    eServerTypeClick();
}

QWidget* TfrmEncoder_mp3_base::buildConverterPage(const QString& notice,
                                                  const QStringList& qualities)
{
    auto* page = new QWidget(m_pageControl1);
    auto* noticeLabel = settingsLabel(page, notice, "lbNotice");
    noticeLabel->setWordWrap(true);
    m_lbWarning = settingsLabel(page,
                                QStringLiteral("Warning: Stream will sound garbled on song change "
                                               "in players that do not support in-stream tags!"),
                                "lbWarning");
    m_lbWarning->setWordWrap(true);
    m_general = new EncoderGeneralOptions(page);
    m_eAllowScript =
        settingsCheck(page, "eAllowScript", QStringLiteral("Allow scripts in stream"), false);
    connect(m_eAllowScript, &QCheckBox::toggled, this, &TfrmEncoder_mp3_base::eAllowScriptClick);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(noticeLabel);
    layout->addWidget(m_lbWarning);
    layout->addWidget(m_general);
    layout->addWidget(buildSettings(qualities));
    layout->addWidget(m_eAllowScript);
    layout->addWidget(buildScripting());
    layout->addStretch();
    return page;
}

QWidget* TfrmEncoder_mp3_base::buildSettings(const QStringList& qualities)
{
    m_gSettings = new QGroupBox(QStringLiteral("Output format settings"), this);
    m_gSettings->setObjectName(QStringLiteral("gSettings"));
    m_eFormat = settingsList(m_gSettings, "eFormat", {});
    m_eQuality = settingsList(m_gSettings, "eQuality", qualities);
    // The default quality is set before the currentIndexChanged connection, so building the frame
    // does not call eQualityChange.
    m_eQuality->setCurrentIndex(m_defaultQuality);
    // activated fires only on a user's pick; FillFormats calls eFormatChange itself.
    connect(m_eFormat, &QComboBox::activated, this, &TfrmEncoder_mp3_base::eFormatChange);
    connect(m_eQuality, &QComboBox::currentIndexChanged, this, [this] { eQualityChange(); });
    auto* details = new QGroupBox(QStringLiteral("Output format details"), m_gSettings);
    m_lbCodec = settingsLabel(details, QString(), "lbCodec");
    m_lbSamplerate = settingsLabel(details, QString(), "lbSamplerate");
    m_lbBitrate = settingsLabel(details, QString(), "lbBitrate");
    m_lbChannels = settingsLabel(details, QString(), "lbChannels");
    auto* detailsForm = new QFormLayout(details);
    detailsForm->addRow(QStringLiteral("Codec"), m_lbCodec);
    detailsForm->addRow(QStringLiteral("Samplerate"), m_lbSamplerate);
    detailsForm->addRow(QStringLiteral("Bitrate"), m_lbBitrate);
    detailsForm->addRow(QStringLiteral("Channels"), m_lbChannels);
    auto* form = new QFormLayout(m_gSettings);
    form->addRow(QStringLiteral("Format"), m_eFormat);
    form->addRow(QStringLiteral("Quality"), m_eQuality);
    form->addRow(details);
    return m_gSettings;
}

QWidget* TfrmEncoder_mp3_base::buildScripting()
{
    m_gScripting = new QGroupBox(QStringLiteral("Scripting"), this);
    m_gScripting->setObjectName(QStringLiteral("gScripting"));
    m_eDataTemplate = settingsEdit(m_gScripting, "eDataTemplate", defaultDataTemplate());
    m_eAllowData = new QRadioButton(QStringLiteral("Automatic data streaming"), m_gScripting);
    m_eAllowData->setObjectName(QStringLiteral("eAllowData"));
    m_eEmbedID3v2 = new QRadioButton(QStringLiteral("Automatic embedded ID3v2 tags"), m_gScripting);
    m_eEmbedID3v2->setObjectName(QStringLiteral("eEmbedID3v2"));
    m_eNone = new QRadioButton(QStringLiteral("No automated data"), m_gScripting);
    m_eNone->setObjectName(QStringLiteral("eNone"));
    // The three radios share m_gScripting as parent, so they are exclusive; "No automated data" is
    // the default.
    m_eNone->setChecked(true);
    auto* layout = new QVBoxLayout(m_gScripting);
    layout->addWidget(m_eAllowData);
    layout->addWidget(m_eEmbedID3v2);
    layout->addWidget(m_eNone);
    layout->addWidget(m_eDataTemplate);
    return m_gScripting;
}

QWidget* TfrmEncoder_mp3_base::buildServerPage()
{
    auto* page = new QWidget(m_pageControl1);
    auto* types = new QGroupBox(QStringLiteral(" Server Type "), page);
    types->setObjectName(QStringLiteral("eServerType"));
    m_eServerType = new QButtonGroup(this);
    auto* row = new QHBoxLayout(types);
    const QString captions[] = {QStringLiteral("ShoutCast"), QStringLiteral("Live365"),
                                QStringLiteral("IceCast"), QStringLiteral("No server")};
    // Button ids equal the ServerType values. The stacked pages below are added in the same order,
    // so an id is also its page index, which eServerTypeClick relies on.
    for (int i = ShoutCast; i <= NoServer; ++i) {
        auto* button = new QRadioButton(captions[i], types);
        m_eServerType->addButton(button, i);
        row->addWidget(button);
    }
    m_eServerType->button(ShoutCast)->setChecked(true);
    connect(m_eServerType, &QButtonGroup::idClicked, this, &TfrmEncoder_mp3_base::eServerTypeClick);

    m_pcServers = new QStackedWidget(page);
    m_pcServers->setObjectName(QStringLiteral("pcServers"));
    m_frmShoutCast1 = new TfrmShoutCast(m_pcServers);
    m_frmLive3651 = new TfrmLive365(m_pcServers);
    m_frmIceCast1 = new TfrmIceCast(m_pcServers);
    auto* none = settingsLabel(m_pcServers, kNoServerText, "lbNoServer");
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (QWidget* server :
         {static_cast<QWidget*>(m_frmShoutCast1), static_cast<QWidget*>(m_frmLive3651),
          static_cast<QWidget*>(m_frmIceCast1), static_cast<QWidget*>(none)})
        m_pcServers->addWidget(server);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(types);
    layout->addWidget(m_pcServers, 1);
    return page;
}

void TfrmEncoder_mp3_base::FillFormats()
{
    // RebuildFormats runs before the list is cleared, so if it throws, the list keeps its old
    // items.
    const QStringList available = RebuildFormats();
    m_eFormat->clear();
    m_eFormat->addItem(CurrentFormatText());
    m_eFormat->addItem(kSeparator);
    m_eFormat->addItems(available);
    // Selecting item 0 and applying it re-chooses the current format, which the subclass stores
    // first among its items.
    m_eFormat->setCurrentIndex(0);
    eFormatChange();
}

void TfrmEncoder_mp3_base::eFormatChange()
{
    ChooseFormat(m_eFormat->currentIndex());
    const Mp3FormatDetails details = Details();
    m_lbCodec->setText(details.codec);
    m_lbChannels->setText(details.channels);
    // Numbers: bitRate 128000 gives "128 kb/s, (16.0 KBytes/s)", and sampleRate 44100 gives "44.1
    // kHz".
    m_lbBitrate->setText(QStringLiteral("%1 kb/s, (%2 KBytes/s)")
                             .arg(QString::number(details.bitRate / 1000, 'f', 0),
                                  QString::number(details.bitRate / 8000, 'f', 1)));
    m_lbSamplerate->setText(
        QStringLiteral("%1 kHz").arg(QString::number(details.sampleRate / 1000, 'f', 1)));
}

void TfrmEncoder_mp3_base::eAllowScriptClick()
{
    m_gScripting->setVisible(m_eAllowScript->isChecked());
    m_lbWarning->setVisible(m_eAllowScript->isChecked());
}

void TfrmEncoder_mp3_base::eServerTypeClick()
{
    // checkedId is -1 when no button is checked; that shows page 0.
    m_pcServers->setCurrentIndex(std::max(0, m_eServerType->checkedId()));
}

void TfrmEncoder_mp3_base::loadDataOptions(IConfigDoc& section)
{
    const bool data = section.ReadBool(QStringLiteral("DataStream"), m_eAllowData->isChecked());
    const bool id3 = section.ReadBool(QStringLiteral("EmbedID3v2"), m_eEmbedID3v2->isChecked());
    // When both flags are stored true, embedded ID3v2 wins; when both are false, "No automated
    // data" is chosen.
    if (id3)
        m_eEmbedID3v2->setChecked(true);
    else if (data)
        m_eAllowData->setChecked(true);
    else
        m_eNone->setChecked(true);
}

void TfrmEncoder_mp3_base::Load(IConfigDoc& section)
{
    TfrmPluginConfig::Load(section);
    m_general->Load(section);
    // A stored type outside 0..3 leaves the current button checked.
    const std::int64_t type =
        section.ReadInteger(QStringLiteral("ServerType"), m_eServerType->checkedId());
    if (type >= ShoutCast && type <= NoServer)
        m_eServerType->button(int(type))->setChecked(true);
    loadCheck(m_eAllowScript, section, QStringLiteral("Scripting"));
    loadText(m_eDataTemplate, section, QStringLiteral("DataTemplate"));
    loadDataOptions(section);
    // Called directly because toggled fires only when the state changes, and the stored value may
    // equal the current one.
    eAllowScriptClick();

    m_pageControl1->setCurrentIndex(0);
    const ConfigDocPtr converter = section.GetSection(QStringLiteral("Converter"));
    // ResetFormat runs first, so LoadFormat starts from the kind's default record instead of a
    // format loaded earlier.
    ResetFormat();
    LoadFormat(*converter);
    const std::int64_t quality =
        converter->ReadInteger(QStringLiteral("Quality"), m_defaultQuality);
    // An out-of-range quality keeps the current choice. A valid one fires currentIndexChanged and
    // so eQualityChange.
    if (quality >= 0 && quality < m_eQuality->count())
        m_eQuality->setCurrentIndex(int(quality));

    // Every server page shows its settings, whichever server is chosen; a
    // missing section keeps the page's defaults and is not created.
    if (section.HasSection(streamerSection(ShoutCast)))
        m_frmShoutCast1->Load(*section.GetSection(streamerSection(ShoutCast)));
    if (section.HasSection(streamerSection(Live365)))
        m_frmLive3651->Load(*section.GetSection(streamerSection(Live365)));
    if (section.HasSection(streamerSection(IceCast)))
        m_frmIceCast1->Load(*section.GetSection(streamerSection(IceCast)));
    m_archive->Load(section);
    // FillFormats comes last so item 0 shows the freshly loaded format; it throws what
    // RebuildFormats throws.
    eServerTypeClick();
    FillFormats();
}

void TfrmEncoder_mp3_base::Save(IConfigDoc& section)
{
    TfrmPluginConfig::Save(section);
    m_general->Save(section);
    const int type = m_eServerType->checkedId();
    section.WriteInteger(QStringLiteral("ServerType"), type);
    saveCheck(m_eAllowScript, section, QStringLiteral("Scripting"));
    section.WriteBool(QStringLiteral("DataStream"), m_eAllowData->isChecked());
    saveText(m_eDataTemplate, section, QStringLiteral("DataTemplate"));
    section.WriteBool(QStringLiteral("EmbedID3v2"), m_eEmbedID3v2->isChecked());

    // The "Converter" subsection takes the format record and the quality index, the pair
    // LoadFormat and the quality read use.
    const ConfigDocPtr converter = section.GetSection(QStringLiteral("Converter"));
    SaveFormat(*converter);
    converter->WriteInteger(QStringLiteral("Quality"), m_eQuality->currentIndex());

    // Only the chosen server's settings are kept; "No server" keeps none.
    if (type == ShoutCast)
        m_frmShoutCast1->Save(*section.GetSection(streamerSection(ShoutCast)));
    else if (type == Live365)
        m_frmLive3651->Save(*section.GetSection(streamerSection(Live365)));
    else if (type == IceCast)
        m_frmIceCast1->Save(*section.GetSection(streamerSection(IceCast)));
    // The archive page writes into the main section, as its Load reads from it.
    m_archive->Save(section);
}

} // namespace kelvo
