#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayHostPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of a Shoutcast server's statistics.
class TfrmRelay_Shoutcast final : public TfrmRelayHostPage
{
public:
    explicit TfrmRelay_Shoutcast(const RelayServices& services, QWidget* parent = nullptr);
};

} // namespace kelvo
