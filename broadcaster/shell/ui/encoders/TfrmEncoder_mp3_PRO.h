#pragma once

#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_base.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <vector>

namespace kelvo {

// The settings of an mp3PRO encoder; its formats come from the mp3PRO driver.
class TfrmEncoder_mp3_PRO : public TfrmEncoder_mp3_base
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "MP3 (PRO) Encoder & Streamer configuration";

    // Throws kelvo::Error "Unable to open MP3 Pro driver".
    explicit TfrmEncoder_mp3_PRO(QString programFolder, QWidget* parent = nullptr);

    // "mp3PRO: 64 kb/s, 44.1 kHz, Stereo"
    static QString FormatText(const TMP3ProConfig& format);

protected:
    void ResetFormat() override;
    void LoadFormat(IConfigDoc& converter) override;
    void SaveFormat(IConfigDoc& converter) override;
    QStringList RebuildFormats() override;
    QString CurrentFormatText() const override;
    void ChooseFormat(int item) override;
    Mp3FormatDetails Details() const override;

private:
    QString m_programFolder;
    TMP3ProConfig m_current;
    std::vector<TMP3ProConfig> m_items;
};

} // namespace kelvo
