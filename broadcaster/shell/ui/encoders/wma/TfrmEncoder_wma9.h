#pragma once

#include "broadcaster/shell/ui/encoders/wma/TfoStatus.h"
#include "broadcaster/shell/ui/encoders/wma/WmaProfileLibrary.h"
#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

class QButtonGroup;
class QGroupBox;
class QTabWidget;
class QWidget;

namespace kelvo {

class WmaArchivePage;
class WmaOptionsPage;
class WmaProfilePage;
class WmaScriptingPage;
class WmaStreamsPage;

// The settings of a Windows Media Audio encoder: its profile, chosen from
// the library of profile files or built from several streams of different
// bitrates, how the stream is distributed, its scripts, its descriptive
// texts and its archive file; one page of its own for each.
class TfrmEncoder_wma9 : public TfrmPluginConfig
{
    Q_OBJECT
public:
    static constexpr const char* kCaption =
        "WMA9 (Windows Media Audio) Encoder & Streamer configuration";

    explicit TfrmEncoder_wma9(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmEncoder_wma9() override;

    // Throw kelvo::Error for a profile the media runtime cannot handle.
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Also the indexes of the two profile pages.
    enum ProfileType
    {
        SingleBitrate = 0,
        MultiBitrate = 1
    };

    QGroupBox* buildProfileType();
    void buildPages();
    ProfileType profileType() const;
    void eProfileTypeClick();

    WmaProfileLibrary m_library;
    StatusWindow m_status;
    // The profile in use; the one saved.
    WmProfilePtr m_current;

    QButtonGroup* m_eProfileType;
    QTabWidget* m_pageControl1;
    WmaProfilePage* m_tsProfile;
    WmaStreamsPage* m_tsMBR;
    WmaOptionsPage* m_tsOptions;
    WmaScriptingPage* m_tsScripting;
    WmaArchivePage* m_tsFileSave;
};

} // namespace kelvo
