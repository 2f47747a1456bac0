#pragma once

#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace kelvo {

class EncoderArchivePage;
class EncoderGeneralOptions;
class TfrmIceCast;
class TfrmLive365;
class TfrmShoutCast;

// What the twin MP3 settings frames show of the chosen output format.
struct Mp3FormatDetails
{
    QString codec;
    QString channels;
    double bitRate = 0;
    double sampleRate = 0;
};

// The settings of an MP3 kind of encoder: the output format of its driver,
// scripting, one of three server kinds or none, and the stream archive. The
// two kinds differ in their format records, which they keep themselves.
class TfrmEncoder_mp3_base : public TfrmPluginConfig
{
    Q_OBJECT
public:
    enum ServerType
    {
        ShoutCast = 0,
        Live365 = 1,
        IceCast = 2,
        NoServer = 3
    };

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

protected:
    TfrmEncoder_mp3_base(const QString& caption, const QString& notice,
                         const QStringList& qualities, int defaultQuality, QWidget* parent);

    // The current format record: reset to the kind's default, read and
    // written in the "Converter" section.
    virtual void ResetFormat() = 0;
    virtual void LoadFormat(IConfigDoc& converter) = 0;
    virtual void SaveFormat(IConfigDoc& converter) = 0;
    // Rebuilds the kind's copies of the items: the current format twice,
    // then every available one; returns the texts of the available ones.
    virtual QStringList RebuildFormats() = 0;
    virtual QString CurrentFormatText() const = 0;
    virtual void ChooseFormat(int item) = 0;
    virtual Mp3FormatDetails Details() const = 0;
    virtual void eQualityChange() {}

    // Throws what RebuildFormats throws.
    void FillFormats();
    QComboBox* qualityList() const { return m_eQuality; }
    QGroupBox* settingsGroup() const { return m_gSettings; }

private:
    QWidget* buildConverterPage(const QString& notice, const QStringList& qualities);
    QWidget* buildSettings(const QStringList& qualities);
    QWidget* buildScripting();
    QWidget* buildServerPage();
    void eFormatChange();
    void eAllowScriptClick();
    void eServerTypeClick();
    void loadDataOptions(IConfigDoc& section);

    int m_defaultQuality;
    QTabWidget* m_pageControl1;
    EncoderGeneralOptions* m_general;
    QLabel* m_lbWarning;
    QGroupBox* m_gSettings;
    QComboBox* m_eFormat;
    QComboBox* m_eQuality;
    QLabel* m_lbCodec;
    QLabel* m_lbSamplerate;
    QLabel* m_lbBitrate;
    QLabel* m_lbChannels;
    QCheckBox* m_eAllowScript;
    QGroupBox* m_gScripting;
    QLineEdit* m_eDataTemplate;
    QRadioButton* m_eAllowData;
    QRadioButton* m_eEmbedID3v2;
    QRadioButton* m_eNone;
    QButtonGroup* m_eServerType;
    QStackedWidget* m_pcServers;
    TfrmShoutCast* m_frmShoutCast1;
    TfrmLive365* m_frmLive3651;
    TfrmIceCast* m_frmIceCast1;
    EncoderArchivePage* m_archive;
};

} // namespace kelvo
