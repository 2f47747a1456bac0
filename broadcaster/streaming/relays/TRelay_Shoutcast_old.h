#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// An old Shoutcast server's HTML status page.
class TRelay_Shoutcast_old final : public TRelay
{
public:
    explicit TRelay_Shoutcast_old(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void WebDone(int code, const QString& text) override;

private:
    void parse(const QString& text);
};

} // namespace kelvo
