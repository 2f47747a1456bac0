#pragma once

#include "broadcaster/streaming/relays/TRelay.h"

#include <memory>

namespace kelvo {

class TGetIcecastSources;

// One mount of an Icecast 1 server, read from its administration console.
class TRelay_Icecast final : public TRelay
{
public:
    explicit TRelay_Icecast(const RelayServices& services);
    ~TRelay_Icecast() override;
    const PluginInfo* GetPluginInfo() const override;
    void Update() override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void WebDone(int code, const QString& text) override;

    QString mount() const { return m_mount; }
    // A leading "/" is added; an empty text becomes "/".
    void SetMount(const QString& mount);

private:
    void ConsoleDone(int code, const QString& text);
    void parse(const QString& text);

    QString m_password = QStringLiteral("plumtree");
    QString m_mount = QStringLiteral("/");
    std::unique_ptr<TGetIcecastSources> m_query;
};

} // namespace kelvo
