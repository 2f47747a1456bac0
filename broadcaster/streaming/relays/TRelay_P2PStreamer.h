/*
 * Declares the relay kind that polls a peer-to-peer server's statistics document. Beyond the
 * shared relay fields it keeps only a password, which Load and Save persist and Update sends in
 * the query.
 */
#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// A peer-to-peer relay server's statistics document.
class TRelay_P2PStreamer final : public TRelay
{
public:
    explicit TRelay_P2PStreamer(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

protected:
    void BuildDetails() override;

private:
    QString m_password = QStringLiteral("plumtree");
};

} // namespace kelvo
