#pragma once

#include "platform/winmedia/IWmWriterSink.h"
#include "platform/winmedia/WmStatus.h"

#include <QString>
#include <memory>

namespace kelvo {

class WmPushConnection;

// The push output: publishes the stream to a publishing point of a media
// server over HTTP POST. Connect returns at once; the outcome comes as a
// status (opened or error) on the sink's thread, as do later errors.
class WmPushSink final : public IWmWriterSink
{
public:
    WmPushSink();
    ~WmPushSink() override;

    // How long a connect and a server's answer may take (10 s each unless set).
    void SetTimeouts(int connectMs, int answerMs);
    void Advise(WmStatusCallback status, WmCredentialCallback credentials);
    void Unadvise(); // no callback runs after it returns
    // url: "http://host[:port]/point"; templateUrl: empty = none. Throws
    // WmFailure (kInvalidConnection) at once for an address it cannot use.
    void Connect(const QString& url, const QString& templateUrl, bool autoDestroy);
    void EndSession(); // ends the session and joins the thread; safe to repeat

    void OnHeader(const QByteArray& header) override;
    void OnDataUnit(const QByteArray& packet, std::uint32_t sendTimeMs) override;
    void OnEndWriting() override;

private:
    std::unique_ptr<WmPushConnection> m_connection;
};

} // namespace kelvo
