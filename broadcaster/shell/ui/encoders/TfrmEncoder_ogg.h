#pragma once

#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

class QCheckBox;
class QTabWidget;

namespace kelvo {

class EncoderArchivePage;
class EncoderGeneralOptions;
class TfrmConverter_Ogg;
class TfrmIceCast;

// The settings of an Ogg Vorbis encoder: converter, Icecast 2 server and
// stream archive.
class TfrmEncoder_ogg : public TfrmPluginConfig
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Ogg Encoder & Streamer configuration";

    explicit TfrmEncoder_ogg(const QString& programFolder, QWidget* parent = nullptr);

    // Throws kelvo::Error "Unable to load Vorbis Encoder library".
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    QWidget* buildServerPage();

    QTabWidget* m_pageControl1;
    EncoderGeneralOptions* m_general;
    TfrmConverter_Ogg* m_frmConverter_Ogg1;
    TfrmIceCast* m_frmIceCast1;
    QCheckBox* m_eNoServer;
    EncoderArchivePage* m_archive;
};

} // namespace kelvo
