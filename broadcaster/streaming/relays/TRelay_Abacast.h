#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// An Abacast stream, from the service's statistics document.
class TRelay_Abacast final : public TRelay
{
public:
    explicit TRelay_Abacast(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

private:
    QString m_statsUrl;
};

} // namespace kelvo
