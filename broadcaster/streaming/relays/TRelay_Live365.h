#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// A Live365 member's statistics line from the service.
class TRelay_Live365 final : public TRelay
{
public:
    explicit TRelay_Live365(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

    QString streamType() const { return m_streamType; }

protected:
    void BuildDetails() override;

private:
    // "Live", "Relay" or anything else; also names the server kind.
    void SetStreamType(const QString& type);

    QString m_username = QStringLiteral("plumtree");
    QString m_password = QStringLiteral("plumtree");
    QString m_streamType = QStringLiteral("Unkown");
};

} // namespace kelvo
