#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// One source of a Steamcast server, from its XML status page with Basic
// authentication.
class TRelay_Steamcast final : public TRelay
{
public:
    explicit TRelay_Steamcast(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

private:
    void parse(const QString& text);

    QString m_username;
    QString m_password = QStringLiteral("plumtree");
};

} // namespace kelvo
