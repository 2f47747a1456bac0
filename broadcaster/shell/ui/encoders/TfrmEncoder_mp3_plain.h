#pragma once

#include "broadcaster/engine/mp3/MP3PlainUtils.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_base.h"

#include <vector>

namespace kelvo {

// The settings of a plain MP3 encoder; its formats are the plain driver's
// mono and stereo ones.
class TfrmEncoder_mp3_plain : public TfrmEncoder_mp3_base
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "MP3 (Normal) Encoder & Streamer configuration";

    explicit TfrmEncoder_mp3_plain(QWidget* parent = nullptr);

protected:
    void ResetFormat() override;
    void LoadFormat(IConfigDoc& converter) override;
    void SaveFormat(IConfigDoc& converter) override;
    QStringList RebuildFormats() override;
    QString CurrentFormatText() const override;
    void ChooseFormat(int item) override;
    Mp3FormatDetails Details() const override;
    void eQualityChange() override;

private:
    TMP3Format m_current;
    std::vector<TMP3Format> m_items;
    QLabel* m_lbHQ = nullptr;
};

} // namespace kelvo
