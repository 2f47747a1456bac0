#pragma once

#include "broadcaster/model/KeptNumbers.h"
#include "broadcaster/streaming/relays/GraphLine.h"
#include "broadcaster/streaming/relays/IRelay.h"
#include "broadcaster/streaming/relays/RelayServices.h"

#include <functional>
#include <memory>

namespace kelvo {

class GetWeb;

// The relay base: the stored fields, the listener figures of the last poll
// and one HTTP request at a time. Each kind builds its request in Update and
// reads the answer in WebDone.
class TRelay : public IRelay
{
public:
    explicit TRelay(const RelayServices& services);
    ~TRelay() override;

    QString GetDetails() const override { return m_details; }
    int GetRelayID() const override { return m_relayID; }
    void SetRelayID(int id) override
    {
        m_relayID = id;
        m_kept.changed(QStringLiteral("relayID"));
    }
    QString GetAlias() const override { return m_alias; }
    QString GetHost() const override { return m_host; }
    QString GetPort() const override { return m_port; }
    bool IsActive() const override { return m_active; }
    int GetBitrate() const override { return m_bitrate; }
    std::uint32_t GetColor() const override { return m_color; }
    QString GetFormat() const override { return m_format; }
    QString GetServer() const override { return m_server; }
    bool GetShowOnGraph() const override { return m_showOnGraph; }
    QString GetStatus() const override { return m_status; }
    QString GetURL() const override { return m_url; }
    int GetViewers() const override { return m_active ? m_viewers : 0; }
    int GetViewersHigh() const override { return m_viewersHigh; }
    int GetViewersMax() const override { return m_viewersMax; }
    bool IsPrivate() const override { return m_isPrivate; }
    void SetColor(std::uint32_t color) override;
    void SetShowOnGraph(bool show) override;
    GraphLine& GetGraphLine() override { return m_graphLine; }
    void Update() override {}
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    std::uint32_t GetInstanceID() const override { return m_instanceID; }

    // Reads a finished request's answer; may throw.
    virtual void WebDone(int code, const QString& text) = 0;
    // The request's completion: a failure of the parse makes the relay
    // inactive with "Error in OnWebDone: <message>".
    void OnWebDone(int code, const QString& text);

protected:
    virtual void BuildDetails();
    // Starts one GET, stopping the request still under way; with a user the
    // request carries Basic authentication.
    void Fetch(const QString& url, const QString& user = {}, const QString& password = {});
    void StopFetch();
    // After every successful parse.
    void raiseHigh() { m_viewersHigh = std::max(m_viewersHigh, m_viewers); }
    void fail(const QString& status);
    void succeed();
    // For the kinds that poll an XML document: false, with the relay failed
    // on the code and text, unless the request answered 200.
    bool xmlDocumentArrived(int code, const QString& text);
    // Runs parse; its failure fails the relay as an unreadable document.
    void parseXmlDocument(const std::function<void()>& parse);

    const RelayServices& m_services;
    int m_relayID = 0;
    QString m_host = QStringLiteral("localhost");
    QString m_port = QStringLiteral("8000");
    QString m_alias;
    QString m_details;
    bool m_active = false;
    int m_viewers = 0;
    int m_viewersHigh = 0;
    int m_viewersMax = -1;
    QString m_server = QStringLiteral("NA");
    QString m_format = QStringLiteral("NA");
    QString m_url;
    QString m_status = QStringLiteral("Waiting...");
    int m_bitrate = 24;
    std::uint32_t m_color = 0x800000;
    bool m_showOnGraph = true;
    bool m_isPrivate = false;
    KeptNumbers m_kept;

private:
    // The colour of the line and its markers.
    void applyColor(std::uint32_t color);

    GraphLine m_graphLine{GraphLine::Marker::Ellipse};
    const std::uint32_t m_instanceID;
    std::unique_ptr<GetWeb> m_fetch;
};

// "http://host" without its scheme: everything up to and including the
// last "://" goes.
QString StripScheme(const QString& host);

} // namespace kelvo
