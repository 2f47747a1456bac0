#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// A media point published by the Ostrel Manager service on a Windows Media
// server.
class TRelay_OSV final : public TRelay
{
public:
    explicit TRelay_OSV(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

protected:
    void BuildDetails() override;

private:
    QString m_username = QStringLiteral("plumtree");
    QString m_password = QStringLiteral("plumtree");
    int m_ostrelID = 0;
};

} // namespace kelvo
