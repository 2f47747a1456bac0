#pragma once

#include "broadcaster/shell/ui/common/TfrmVUMeterBase.h"

namespace kelvo {

class TEncoderList;

// The level frame of the encoders window: shows the encoder list's input
// level, refreshed as the list's meter is fed (at most every 33 ms of
// audio) while shown.
class TfrmVUMeterEncoders : public TfrmVUMeterBase
{
    Q_OBJECT
public:
    explicit TfrmVUMeterEncoders(QWidget* parent = nullptr);
    ~TfrmVUMeterEncoders() override;

    // The list outlives the following, which lasts until Done.
    void Init(TEncoderList& encoders);
    void Done();
    void RefreshLevels();

private:
    TEncoderList* m_encoders = nullptr;
};

} // namespace kelvo
