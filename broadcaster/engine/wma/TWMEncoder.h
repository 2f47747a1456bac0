#pragma once

#include "broadcaster/model/TPCMFormat.h"
#include "platform/core/Clock.h"
#include "platform/winmedia/WmProfile.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kelvo {

class WmWriter;
class WmNetworkSink;
class WmPushSink;

// text, the reason for the results an operator can act on, then
// " (hr=$<lower-case hex>)".
QString FormatHR(std::uint32_t hr, const QString& text);
// Raises FormatHR(hr, text) as kelvo::Error when hr is a failure.
void CheckHR(std::uint32_t hr, const QString& text);

// A script command as the script stream carries it: type, a zero
// character, command, a zero character, all UTF-16LE.
QByteArray ScriptCommandSample(const QString& type, const QString& command);

// Hands capture PCM to the media writer, which encodes it with the profile
// and delivers it to its outputs: listeners on this computer (pull), a
// publishing point on a media server (push) and an archive file. Also writes
// script commands and the header's author, title and copyright.
//
// A push connection never blocks the caller: Open starts it and returns;
// the sink reports the outcome on its own thread, and the next WritePCM or
// Poll on the caller's thread begins writing (or gives up after 30 s by the
// clock). Every call except LastError comes from one thread.
class TWMEncoder
{
public:
    enum Output : unsigned
    {
        kNetwork = 1,
        kPush = 2
    };

    static constexpr std::int64_t kPushTimeoutMs = 30000;

    explicit TWMEncoder(Clock& clock);
    ~TWMEncoder();
    TWMEncoder(const TWMEncoder&) = delete;
    TWMEncoder& operator=(const TWMEncoder&) = delete;

    // Throws kelvo::Error when the writer or an output cannot be set up;
    // everything made so far is released then. A push connection that fails
    // does not throw: Active stays false and LastError tells why.
    void Open(const TPCMFormat& format);
    // Throws the first failing step's text; everything is released anyway.
    void Close();
    void WritePCM(const std::uint8_t* data, std::int32_t size);
    void WriteScriptCommand(const QString& type, const QString& command);
    void SetPushHost(const QString& text);
    // Completes or abandons a push connection that is under way.
    void Poll();
    // Pull listeners dropped since the last call, with the reason.
    QStringList TakePullNotes();

    bool Active() const { return m_active; }
    // A push connection was started and has not reported yet.
    bool Connecting() const { return m_connecting; }
    bool IsOpen() const { return m_writer != nullptr; }
    // Safe from any thread.
    QString LastError() const;
    std::uint32_t PushResult() const { return m_shared->pushResult.load(); }
    int LastStatus() const { return m_shared->lastStatus.load(); }

    double SampleTime() const { return m_sampleTime; }
    const std::vector<int>& AudioInputs() const { return m_audioInputs; }
    std::optional<int> ScriptInput() const { return m_scriptInput; }
    // Listeners receiving the pull output.
    int PullClientCount() const;
    // The push URL as shown to the operator: no credentials.
    QString PushDisplayUrl() const;

    WmProfilePtr Profile;
    unsigned Outputs = 0;
    std::uint32_t Port = 0;
    std::uint32_t MaxClients = 0;
    // Where the pull output listens; empty = every interface.
    QString PullAddress;
    QString PushMount;
    QString PushAliasClone;
    bool PushAutoDestroy = false;
    QString PushUser;
    QString PushPassword;
    QString ArchiveFile;
    QString Author;
    QString Title;
    QString Copyright;
    const QString& PushHost() const { return m_pushHost; }

private:
    // What the push sink's thread reports; shared so a late report never
    // meets a freed writer.
    struct Shared
    {
        std::atomic<int> lastStatus{0};
        std::atomic<std::uint32_t> pushResult{0};
        // The outcome of the connection: opened or error; -1 while none.
        std::atomic<int> outcome{-1};
        mutable std::mutex errorLock;
        QString lastError;

        void setError(const QString& text);
        QString error() const;
    };

    std::uint32_t configure();
    void advisePush();
    void connectPush();
    void setUpInputs();
    void beginWriting();
    void setAttribute(const QString& name, const QString& value);
    void writeSample(const QByteArray& sample, int input);
    // Ends every output and drops the writer; the first failure's text, or
    // empty.
    QString teardown();
    void release() { teardown(); }
    void releasePush();
    // Ends the push session and drops the sink; the first failure, or empty.
    QString endPush();

    Clock& m_clock;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    TPCMFormat m_inputFormat;
    std::uint32_t m_avgBytesPerSec = 0;
    std::uint16_t m_blockAlign = 0;
    unsigned m_openOutputs = 0;

    std::unique_ptr<WmWriter> m_writer;
    std::shared_ptr<WmNetworkSink> m_networkSink;
    std::shared_ptr<WmPushSink> m_pushSink;
    bool m_pushAdded = false;
    bool m_connecting = false;
    std::int64_t m_connectDeadline = 0;

    bool m_active = false;
    std::vector<int> m_audioInputs;
    std::optional<int> m_scriptInput;
    double m_sampleTime = 0;
    QString m_pushHost;
};

} // namespace kelvo
