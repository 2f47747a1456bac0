#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayHostPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of an old Shoutcast server's statistics (no password).
class TfrmRelay_Shoutcast_old final : public TfrmRelayHostPage
{
public:
    explicit TfrmRelay_Shoutcast_old(const RelayServices& services, QWidget* parent = nullptr);
};

} // namespace kelvo
