/*
 * Builds an Ogg Vorbis encoder dialog with three tabs: converter settings with general options, an
 * Icecast server page with a "no server" switch, and a stream archive page. Load and Save pass the
 * section to the base class, the general options, the NoServer check and the archive page. The
 * converter and Icecast widgets get their own "Converter" and "Streamer" subsections. After
 * loading, Load renames an ".mp3" archive file name to ".ogg" and pins the Icecast widget to
 * version 2. Save writes back what the widgets hold without either adjustment.
 */
#include "broadcaster/shell/ui/encoders/TfrmEncoder_ogg.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/encoders/EncoderArchivePage.h"
#include "broadcaster/shell/ui/encoders/EncoderGeneralOptions.h"
#include "broadcaster/shell/ui/encoders/TfrmConverter_Ogg.h"
#include "broadcaster/shell/ui/encoders/TfrmFileSink.h"
#include "broadcaster/shell/ui/encoders/TfrmIceCast.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo {

TfrmEncoder_ogg::TfrmEncoder_ogg(const QString& programFolder, QWidget* parent)
    : TfrmPluginConfig(parent)
{
    setObjectName(QStringLiteral("frmEncoder_ogg"));
    setCaptionText(QString::fromLatin1(kCaption));
    setDesignedSize(QSize(520, 600));
    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* converter = new QWidget(m_pageControl1);
    // The general options and the Ogg converter share the first tab and both live inside the
    // converter widget.
    m_general = new EncoderGeneralOptions(converter);
    m_frmConverter_Ogg1 = new TfrmConverter_Ogg(programFolder, converter);
    auto* converterLayout = new QVBoxLayout(converter);
    converterLayout->addWidget(m_general);
    converterLayout->addWidget(m_frmConverter_Ogg1);
    converterLayout->addWidget(
        settingsLabel(converter, QStringLiteral("Powered by Ogg Vorbis technology.")));
    converterLayout->addStretch();

    m_archive = new EncoderArchivePage(m_pageControl1);
    // The archive page is shared with other encoders, so the Ogg file filter is set here on its
    // file sink.
    m_archive->fileSink().setFileFilter(QStringLiteral("Ogg/Vorbis (*.ogg);;Any file (*)"));

    m_pageControl1->addTab(converter, QStringLiteral("Converter"));
    m_pageControl1->addTab(buildServerPage(), QStringLiteral("Server Details"));
    m_pageControl1->addTab(m_archive, QStringLiteral("Stream Archive"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageControl1);
}

QWidget* TfrmEncoder_ogg::buildServerPage()
{
    auto* page = new QWidget(m_pageControl1);
    auto* group = new QGroupBox(QStringLiteral("Icecast2 Server details"), page);
    m_frmIceCast1 = new TfrmIceCast(group);
    // Starting mount point. A value in the loaded "Streamer" section replaces it.
    m_frmIceCast1->setMount(QStringLiteral("/live.ogg"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_frmIceCast1);
    m_eNoServer =
        settingsCheck(page, "eNoServer",
                      QStringLiteral("Disable streaming to server (Stream Archive only)"), false);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(m_eNoServer);
    return page;
}

void TfrmEncoder_ogg::Load(IConfigDoc& section)
{
    // The base class loads its part first, then each sub-widget reads the keys it owns.
    TfrmPluginConfig::Load(section);
    TfrmFileSink& sink = m_archive->fileSink();
    // Called on the sink before the archive page reads the section at the end of Load.
    sink.SessionOptionsOnly();
    m_general->Load(section);
    // Stored as "NoServer" in the section itself, not in a subsection. Save uses the same key.
    loadCheck(m_eNoServer, section, QStringLiteral("NoServer"));
    // Every load reopens the dialog on the converter tab.
    m_pageControl1->setCurrentIndex(0);
    // The converter reads only the "Converter" subsection and the Icecast widget only "Streamer".
    // Save writes the same two names, so a rename must change both places.
    m_frmConverter_Ogg1->Load(*section.GetSection(QStringLiteral("Converter")));
    m_frmIceCast1->Load(*section.GetSection(QStringLiteral("Streamer")));
    m_archive->Load(section);
    // An Ogg archive is named .ogg, also when the name came from an MP3 setting.
    sink.replaceInFilename(
        QRegularExpression(QStringLiteral("\\.mp3"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral(".ogg"));
    // Ogg streams go to Icecast 2 servers only.
    m_frmIceCast1->FixVersion(TfrmIceCast::IceCast2);
}

void TfrmEncoder_ogg::Save(IConfigDoc& section)
{
    // Mirrors Load key for key, but without the file-name rewrite or the version pin, which take
    // effect only when the widgets are loaded.
    TfrmPluginConfig::Save(section);
    m_general->Save(section);
    saveCheck(m_eNoServer, section, QStringLiteral("NoServer"));
    m_frmConverter_Ogg1->Save(*section.GetSection(QStringLiteral("Converter")));
    m_frmIceCast1->Save(*section.GetSection(QStringLiteral("Streamer")));
    m_archive->Save(section);
}

} // namespace kelvo
