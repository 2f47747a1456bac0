/*
 * Drives the media writer through one session at a time. Open builds the writer, the pull network
 * sink, the push sink and the archive file from the public settings, then begins writing at once
 * or, for push, once Poll sees the sink's report. WritePCM stamps each PCM block with a running
 * time in 100-nanosecond units and hands it to every audio input; WriteScriptCommand uses the
 * script input. Shared holds what the push sink's thread reports and is read on the caller's
 * thread through atomics and a mutex. teardown ends everything in a fixed order and sits behind
 * Close, release and the destructor.
 */
#include "broadcaster/engine/wma/TWMEncoder.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/winmedia/WmNetworkSink.h"
#include "platform/winmedia/WmPushSink.h"
#include "platform/winmedia/WmResult.h"
#include "platform/winmedia/WmStatus.h"
#include "platform/winmedia/WmWriter.h"

#include <QUrl>
#include <cmath>
#include <exception>

namespace kelvo {
namespace {

// Runs one call of the media runtime; its failure is raised with text.
template <class F> decltype(auto) callHR(const QString& text, F&& call)
{
    try {
        return call();
    } catch (const WmFailure& failure) {
        // The stand-in says why; staff see that before the code.
        CheckHR(failure.hr(), failure.text().isEmpty() ? text : text + ": " + failure.text());
        throw;
    }
}

QString messageOf(const std::exception& e)
{
    // Error carries its own text; any other exception falls back to what(), read as UTF-8.
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->text();
    return QString::fromUtf8(e.what());
}

// One step of a close: runs on whatever failed before it, keeping the first failure.
template <class F> void runStep(QString& failure, const QString& text, const F& call)
{
    try {
        callHR(text, call);
    } catch (const std::exception& e) {
        // Later failures are swallowed so that every step still runs.
        if (failure.isEmpty())
            failure = messageOf(e);
    }
}

QByteArray utf16Bytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Each UTF-16 code unit becomes two little-endian bytes, with no terminator added.
    for (const QChar c : text)
        appendLe16(bytes, c.unicode());
    return bytes;
}

} // namespace

QString FormatHR(std::uint32_t hr, const QString& text)
{
    QString result = text;
    // Only these four results get an operator reason; any other result keeps the text as given.
    switch (hr) {
    case wmhr::kAccessDenied:
        result += QStringLiteral(". Access denied");
        break;
    case wmhr::kInvalidConnection:
        result += QStringLiteral(". Invalid connection arguments.");
        break;
    case wmhr::kCannotConnect:
        result += QStringLiteral(". Unable to connect to server.");
        break;
    case wmhr::kBadTemplate:
        result += QStringLiteral(". Template publishing point is invalid.");
        break;
    default:
        break;
    }
    // "Push error." and a reason make one sentence, not "Push error.. Access denied".
    const qsizetype doubled = result.indexOf(QLatin1String(".."), text.size() - 1);
    if (text.endsWith(QLatin1Char('.')) && doubled == text.size() - 1)
        result.remove(doubled, 1);
    return result + QStringLiteral(" (hr=$%1)").arg(hr, 0, 16);
}

QByteArray ScriptCommandSample(const QString& type, const QString& command)
{
    // A zero character in UTF-16 is two zero bytes. For example, type "URL" with command "x" gives
    // 6 + 2 + 2 + 2 = 12 bytes.
    const QByteArray zero(2, '\0');
    return utf16Bytes(type) + zero + utf16Bytes(command) + zero;
}

void CheckHR(std::uint32_t hr, const QString& text)
{
    // Results without the top bit return without throwing.
    if ((hr & 0x80000000u) != 0)
        throw Error(FormatHR(hr, text));
}

void TWMEncoder::Shared::setError(const QString& text)
{
    // The sink's thread writes the error while LastError may read it from any thread, and a
    // QString is not atomic.
    std::lock_guard<std::mutex> guard(errorLock);
    lastError = text;
}

QString TWMEncoder::Shared::error() const
{
    std::lock_guard<std::mutex> guard(errorLock);
    return lastError;
}

TWMEncoder::TWMEncoder(Clock& clock) : m_clock(clock) {}

TWMEncoder::~TWMEncoder()
{
    // Destruction releases everything but drops any failure text.
    release();
}

QString TWMEncoder::LastError() const
{
    return m_shared->error();
}

void TWMEncoder::SetPushHost(const QString& text)
{
    m_pushHost = text;
    if (!m_pushHost.isEmpty() && !m_pushHost.endsWith(QLatin1Char('/')))
        m_pushHost += QLatin1Char('/');
    if (!m_pushHost.toUpper().contains(QLatin1String("://")))
        m_pushHost.prepend(QStringLiteral("http://"));
}

int TWMEncoder::PullClientCount() const
{
    // Without a pull output there are no listeners, not an error.
    return m_networkSink ? m_networkSink->GetClientCount() : 0;
}

QStringList TWMEncoder::TakePullNotes()
{
    return m_networkSink ? m_networkSink->TakeNotes() : QStringList();
}

QString TWMEncoder::PushDisplayUrl() const
{
    // Credentials written into the host are removed.
    return QUrl(m_pushHost + PushMount).adjusted(QUrl::RemoveUserInfo).toString();
}

void TWMEncoder::Open(const TPCMFormat& format)
{
    // The previous session is ended before the error is cleared, so LastError speaks only of this
    // open.
    release();
    m_shared->setError(QString());
    m_inputFormat = format;
    // For example, 2 channels of 16 bits at 44100 Hz give a 4-byte block and 176400 bytes per
    // second.
    m_blockAlign = static_cast<std::uint16_t>(format.Channels * format.BitsPerSample / 8);
    m_avgBytesPerSec = static_cast<std::uint32_t>(m_blockAlign) * format.SampleRate;
    // Copied, so a later change to Outputs does not alter how WritePCM treats this session.
    m_openOutputs = Outputs;
    try {
        m_writer = callHR(QStringLiteral("Could not create Writer"),
                          [] { return std::make_unique<WmWriter>(); });
        // A nonzero result means the push connection failed. Everything is released without a
        // throw, and LastError holds the reason.
        if (configure() != 0) {
            release();
            return;
        }
        // While a push connection is pending, writing begins in Poll instead.
        if (!m_connecting)
            beginWriting();
    } catch (...) {
        release();
        throw;
    }
}

std::uint32_t TWMEncoder::configure()
{
    // Reset so that a result from an earlier session is not read as this one's.
    m_shared->pushResult = 0;
    if (m_openOutputs & kNetwork)
        m_networkSink = callHR(QStringLiteral("Could not create Writer Network Sink"), [this] {
            return std::make_shared<WmNetworkSink>(m_clock, PullAddress);
        });
    if (m_openOutputs & kPush) {
        m_pushSink = callHR(QStringLiteral("Could not create Writer Push Sink"),
                            [] { return std::make_shared<WmPushSink>(); });
        // Advised right after creation, before connectPush, so that no report is missed.
        advisePush();
    }
    // The pull output gets its protocol, port and client limit before it is added to the writer.
    if (m_networkSink) {
        callHR(QStringLiteral("Could not Set Network protocol"),
               [this] { m_networkSink->SetNetworkProtocol(0); });
        callHR(QStringLiteral("Network sink failed to open port no %1").arg(Port),
               [this] { m_networkSink->Open(Port); });
        callHR(QStringLiteral("Could not Set maximum clients"),
               [this] { m_networkSink->SetMaximumClients(MaxClients); });
        callHR(QStringLiteral("Could not Add Network Sink"),
               [this] { m_writer->AddSink(m_networkSink); });
    }
    if (!ArchiveFile.isEmpty())
        callHR(QStringLiteral("Could not Set output file for IWMWrite"),
               [this] { m_writer->SetOutputFilename(ArchiveFile); });
    // The writer is marked live only with a network output; archive-only writing is not.
    if (m_networkSink || m_pushSink)
        callHR(QStringLiteral("Could not set LiveSource on IWMWriterAdvanced"),
               [this] { m_writer->SetLiveSource(true); });
    callHR(QStringLiteral("Could not set profile on IWMWriter"),
           [this] { m_writer->SetProfile(Profile); });
    // Inputs are enumerated after the profile is set.
    setUpInputs();
    // The server hears of this session only once everything local stands.
    if (m_pushSink)
        connectPush();
    // Nonzero when Connect failed at once or the sink has already reported a failure.
    return m_shared->pushResult;
}

void TWMEncoder::advisePush()
{
    // The callback holds its own copy of the shared state, so it can outlive this object.
    const std::shared_ptr<Shared> shared = m_shared;
    const auto onStatus = [shared](int status, std::uint32_t hr) {
        switch (status) {
        case kWmStatusError:
            // The text is stored first and outcome last, so once Poll sees an outcome it also sees
            // the result and the text.
            shared->lastStatus = kWmStatusError;
            shared->setError(FormatHR(hr, QStringLiteral("Push error")));
            shared->pushResult = hr;
            shared->outcome = kWmStatusError;
            break;
        case kWmStatusOpened:
            shared->lastStatus = kWmStatusOpened;
            shared->pushResult = hr;
            shared->outcome = kWmStatusOpened;
            break;
        default:
            // Other statuses are only recorded; they do not end the connection.
            shared->lastStatus = status;
            break;
        }
    };
    // The login is taken at open, so the sink's thread never reads settings
    // the caller may be changing.
    const QString user = PushUser;
    const QString password = PushPassword;
    const auto onCredentials = [user, password](const QString&, const QString&, QString& userOut,
                                                QString& passwordOut) {
        userOut = user;
        passwordOut = password;
        // Returns false when neither a user nor a password is set, so no login is offered.
        return !user.isEmpty() || !password.isEmpty();
    };
    callHR(QStringLiteral("Could not advise for m_pPushSinkCallbackCtrl"),
           [&] { m_pushSink->Advise(onStatus, onCredentials); });
}

void TWMEncoder::connectPush()
{
    // Reset before Connect, so that a report arriving during Connect is not overwritten.
    m_shared->outcome = -1;
    const QString url = m_pushHost + PushMount;
    const QString templateUrl = PushAliasClone.isEmpty() ? QString() : m_pushHost + PushAliasClone;
    try {
        m_pushSink->Connect(url, templateUrl, PushAutoDestroy);
    } catch (const WmFailure& failure) {
        // The final dot lets FormatHR merge it with the reason.
        m_shared->setError(FormatHR(failure.hr(), QStringLiteral("Push error.")));
        // Only the push sink goes here; the writer is released by Open.
        releasePush();
        // A zero hr is replaced by kFail so that the result still marks a failure.
        m_shared->pushResult = failure.hr() != 0 ? failure.hr() : wmhr::kFail;
        return;
    }
    m_connecting = true;
    // Measured by the injected clock and checked in Poll.
    m_connectDeadline = m_clock.nowMs() + kPushTimeoutMs;
}

void TWMEncoder::setUpInputs()
{
    // Cleared so that a reopen does not add inputs to those of the last session.
    m_audioInputs.clear();
    m_scriptInput.reset();
    WmWaveFormat wave;
    wave.formatTag = 1;
    wave.channels = static_cast<std::uint16_t>(m_inputFormat.Channels);
    wave.samplesPerSec = static_cast<std::uint32_t>(m_inputFormat.SampleRate);
    wave.avgBytesPerSec = m_avgBytesPerSec;
    wave.blockAlign = m_blockAlign;
    wave.bitsPerSample = static_cast<std::uint16_t>(m_inputFormat.BitsPerSample);

    // Every audio input gets the same PCM format and video inputs are ignored; of several script
    // inputs, the last one is used.
    const int count = callHR(QStringLiteral("Could not get input count "),
                             [this] { return m_writer->GetInputCount(); });
    for (int input = 0; input < count; ++input) {
        const WmMediaKind kind = callHR(QStringLiteral("Failed to InputProps.GetType "),
                                        [&] { return m_writer->GetInputType(input); });
        switch (kind) {
        case WmMediaKind::Audio:
            m_audioInputs.push_back(input);
            callHR(QStringLiteral("Could not set Media Type for AudioProps"),
                   [&] { m_writer->SetInputFormat(input, wave); });
            break;
        case WmMediaKind::Script:
            m_scriptInput = input;
            break;
        case WmMediaKind::Video:
            break;
        default:
            // Any other kind throws through CheckHR, which makes Open release everything.
            CheckHR(wmhr::kFail,
                    QStringLiteral("Error: profile contains unrecognized media type."));
        }
    }
}

void TWMEncoder::beginWriting()
{
    // Each session's sample time starts at zero.
    m_sampleTime = 0;
    // Empty fields are left out of the header; attributes are set before BeginWriting.
    if (!Author.isEmpty())
        setAttribute(QStringLiteral("Author"), Author);
    if (!Title.isEmpty())
        setAttribute(QStringLiteral("Title"), Title);
    if (!Copyright.isEmpty())
        setAttribute(QStringLiteral("Copyright"), Copyright);
    callHR(QStringLiteral("BeginWriting on IWMWriter failed"),
           [this] { m_writer->BeginWriting(); });
    m_active = true;
}

void TWMEncoder::setAttribute(const QString& name, const QString& value)
{
    // A negative index means the attribute is not yet present.
    const int index = m_writer->FindAttribute(name);
    if (index < 0)
        callHR(QStringLiteral("Unable to add attribute"),
               [&] { m_writer->AddAttribute(name, value); });
    else
        callHR(QStringLiteral("Unable to modify attribute"),
               [&] { m_writer->ModifyAttribute(index, value); });
}

void TWMEncoder::Poll()
{
    if (!m_connecting)
        return;
    // The outcome is read once, so both checks use the same value.
    if (const int outcome = m_shared->outcome; outcome >= 0) {
        m_connecting = false;
        // Fails when the sink reported an error, or reported opened with a nonzero result. A zero
        // result is forced to kFail so that WritePCM and PushResult see the failure.
        if (outcome != kWmStatusOpened || m_shared->pushResult != 0) {
            if (m_shared->pushResult == 0)
                m_shared->pushResult = wmhr::kFail;
            release();
            return;
        }
        try {
            callHR(QStringLiteral("Could not Add Push Sink"),
                   [this] { m_writer->AddSink(m_pushSink); });
            // Recorded so that endPush removes the sink from the writer.
            m_pushAdded = true;
            beginWriting();
        } catch (const std::exception& e) {
            // The reason is kept for LastError.
            m_shared->setError(messageOf(e));
            m_shared->pushResult = wmhr::kFail;
            release();
        }
        return;
    }
    // Neither report arrived before the deadline.
    if (m_clock.nowMs() >= m_connectDeadline) {
        m_connecting = false;
        m_shared->setError(QStringLiteral("Push connection timed out"));
        m_shared->pushResult = wmhr::kFail;
        release();
    }
}

void TWMEncoder::WritePCM(const std::uint8_t* data, std::int32_t size)
{
    // Calling Poll first lets a push connection complete on this thread; while it is still
    // pending, the block is dropped.
    Poll();
    if (m_connecting)
        return;
    // After a push failure, blocks are dropped.
    if ((m_openOutputs & kPush) &&
        (m_shared->lastStatus == kWmStatusError || m_shared->pushResult != 0))
        return;
    // avgBytesPerSec is zero before any Open, and the time step below divides by it.
    if (m_avgBytesPerSec == 0 || size <= 0)
        return;
    try {
        if (m_active) {
            const QByteArray block(reinterpret_cast<const char*>(data), size);
            for (const int input : m_audioInputs)
                writeSample(block, input);
        }
    } catch (const std::exception&) {
        // Without push, a failed block is only dropped and no error is set.
        if (m_openOutputs & kPush) {
            m_shared->lastStatus = kWmStatusError;
            m_shared->setError(
                QStringLiteral("PUSH error: Error writing samples, connection might have closed."));
            m_shared->pushResult = wmhr::kFail;
        }
        return;
    }
    // Skipped after a failed write, but not when the session is inactive. For example, 17640 bytes
    // at 176400 bytes per second are 0.1 s and add 1,000,000.
    m_sampleTime += static_cast<double>(size) / m_avgBytesPerSec * 1000.0 * 10000.0;
}

void TWMEncoder::writeSample(const QByteArray& sample, int input)
{
    if (!m_active)
        return;
    // Rounded to the nearest unit.
    const auto time = static_cast<std::uint64_t>(std::llround(m_sampleTime));
    callHR(QStringLiteral("WMF: Unable to write sample"),
           [&] { m_writer->WriteSample(input, time, sample); });
}

void TWMEncoder::WriteScriptCommand(const QString& type, const QString& command)
{
    // Ignored without an active session or a script input in the profile.
    if (!m_active || !m_scriptInput)
        return;
    // Stamped with the current time, that is, the end of the audio written so far.
    writeSample(ScriptCommandSample(type, command), *m_scriptInput);
}

void TWMEncoder::Close()
{
    const QString failure = teardown();
    // Thrown only after everything has been released.
    if (!failure.isEmpty())
        throw Error(failure);
}

void TWMEncoder::releasePush()
{
    endPush();
}

QString TWMEncoder::endPush()
{
    QString failure;
    if (m_pushSink) {
        // Removed from the writer only if Poll had added it.
        if (m_writer && m_pushAdded)
            runStep(failure, QStringLiteral("Could not remove the PushSink"),
                    [this] { m_writer->RemoveSink(m_pushSink); });
        runStep(failure, QStringLiteral("Could not EndSession PushSink"),
                [this] { m_pushSink->EndSession(); });
        runStep(failure, QStringLiteral("Unable to unadvise PushSink  callback"),
                [this] { m_pushSink->Unadvise(); });
    }
    // Dropped even when earlier steps failed.
    m_pushSink.reset();
    m_pushAdded = false;
    return failure;
}

QString TWMEncoder::teardown()
{
    QString failure;
    const auto step = [&failure](const QString& text, const auto& call) {
        runStep(failure, text, call);
    };
    m_connecting = false;
    // Flushed and ended only when writing had begun.
    if (m_writer && m_writer->IsWriting()) {
        step(QStringLiteral("Could not Flush on IWMWriter"), [this] { m_writer->Flush(); });
        step(QStringLiteral("Could not EndWriting on IWMWriter"),
             [this] { m_writer->EndWriting(); });
    }
    if (m_networkSink) {
        if (m_writer)
            step(QStringLiteral("Could not remove the Network Sink"),
                 [this] { m_writer->RemoveSink(m_networkSink); });
        step(QStringLiteral("Could not close on IWMWriterNetworkSink"),
             [this] { m_networkSink->Close(); });
    }
    const QString pushFailure = endPush();
    // A push failure is reported only when nothing earlier failed.
    if (failure.isEmpty())
        failure = pushFailure;
    m_networkSink.reset();
    m_writer.reset();
    // The writer and both sinks are dropped whatever failed.
    m_active = false;
    return failure;
}

} // namespace kelvo
