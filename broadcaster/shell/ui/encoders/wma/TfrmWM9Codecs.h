#pragma once

#include "broadcaster/engine/wma/WMUtils.h"

#include <QFrame>
#include <vector>

class QComboBox;

namespace kelvo {

// The chooser of an audio codec and one of its formats.
class TfrmWM9Codecs final : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmWM9Codecs(QWidget* parent = nullptr);

    // Offers the codecs that have formats; with a restriction of 0 or more
    // only the codec of that index. Throws kelvo::Error.
    void FillCodecs(WmProfileManager& codecs, int restriction);
    // Chooses the codec and format of the stream's wave format when offered.
    void ShowStream(const WmStreamConfig& stream);
    // The stream configuration of the chosen format. Throws kelvo::Error.
    WmStreamConfig GetSelectedFormat() const;

    // The chosen codec's name and format text.
    QString codecName() const;
    QString formatText() const;

private:
    void eCodecsChange();
    const TCodecInfo* chosenCodec() const;

    QComboBox* m_eCodecs;
    QComboBox* m_eFormats;
    std::vector<TCodecInfo> m_codecList;
    WmProfileManager* m_codecInfo = nullptr;
};

} // namespace kelvo
