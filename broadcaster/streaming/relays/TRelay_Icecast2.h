#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// One mount of an Icecast 2 server, from its XML statistics with the
// administrator's login.
class TRelay_Icecast2 final : public TRelay
{
public:
    explicit TRelay_Icecast2(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

private:
    void parse(const QString& text);

    QString m_adminUsername = QStringLiteral("admin");
    QString m_adminPassword = QStringLiteral("vestry");
};

} // namespace kelvo
