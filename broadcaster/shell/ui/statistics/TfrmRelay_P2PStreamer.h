#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayHostPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of a peer-to-peer streamer's statistics.
class TfrmRelay_P2PStreamer final : public TfrmRelayHostPage
{
public:
    explicit TfrmRelay_P2PStreamer(const RelayServices& services, QWidget* parent = nullptr);
};

} // namespace kelvo
