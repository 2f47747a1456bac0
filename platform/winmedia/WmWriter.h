#pragma once

#include "platform/winmedia/IWmWriterSink.h"
#include "platform/winmedia/WmProfile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

class WmWriterSession;

// The stand-in for the runtime's writer: PCM in, encoded by the profile's
// audio streams (libavcodec), multiplexed into ASF with an optional script
// stream, out to an archive file and any number of sinks. Failures throw
// WmFailure. All calls come from one thread.
class WmWriter
{
public:
    WmWriter();
    ~WmWriter();
    WmWriter(const WmWriter&) = delete;
    WmWriter& operator=(const WmWriter&) = delete;

    // Checks that every audio stream can be made (kCodecUnavailable with the
    // reason otherwise) and sets up one input per audio connection and one
    // for the script stream.
    void SetProfile(const WmProfilePtr& profile);
    void SetOutputFilename(const QString& fileName); // empty: no archive
    void AddSink(const std::shared_ptr<IWmWriterSink>& sink);
    void RemoveSink(const std::shared_ptr<IWmWriterSink>& sink);
    void SetLiveSource(bool live);

    int GetInputCount() const;
    WmMediaKind GetInputType(int input) const;
    // The PCM format an audio input receives (format tag 1).
    void SetInputFormat(int input, const WmWaveFormat& pcm);

    // String attributes of the header (stream 0): "Title", "Author", "Copyright".
    int FindAttribute(const QString& name) const; // -1 when none
    void AddAttribute(const QString& name, const QString& value);
    void ModifyAttribute(int index, const QString& value);

    void BeginWriting();
    bool IsWriting() const;
    // time in 100 ns units. Audio input: PCM bytes. Script input: type, a
    // zero character, command, a zero character, all UTF-16LE.
    void WriteSample(int input, std::uint64_t time, const QByteArray& data);
    void Flush();
    void EndWriting();

private:
    std::unique_ptr<WmWriterSession> m_session;
};

} // namespace kelvo
