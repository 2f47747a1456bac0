/*
 * Declares the relay kind for a Shoutcast server's XML admin page. It adds a password, which is
 * saved with the base settings and sent in the query, and a private parse step that WebDone calls.
 */
#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

namespace kelvo {

// A Shoutcast server's XML administration page.
class TRelay_Shoutcast final : public TRelay
{
public:
    explicit TRelay_Shoutcast(const RelayServices& services);
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

private:
    void parse(const QString& text);

    QString m_password = QStringLiteral("plumtree");
};

} // namespace kelvo
