#pragma once

#include "broadcaster/shell/ui/common/TfrmVUMeterBase.h"

namespace kelvo {

class TEncoderList;
class THeartBeat;

// The level frame of the encoders window: shows the encoder list's input
// level, refreshed from the heart beat about 30 times a second while shown.
class TfrmVUMeterEncoders : public TfrmVUMeterBase
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 33;

    explicit TfrmVUMeterEncoders(QWidget* parent = nullptr);
    ~TfrmVUMeterEncoders() override;

    // Both outlive the subscription, which lasts until Done.
    void Init(TEncoderList& encoders, THeartBeat& heartBeat);
    void Done();
    void RefreshLevels();

private:
    TEncoderList* m_encoders = nullptr;
};

} // namespace kelvo
