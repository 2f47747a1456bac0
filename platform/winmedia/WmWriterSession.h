/*
 * Declares the session behind WmWriter. Configuration (the profile's inputs, attributes, archive
 * name and sinks) lives in plain members. Everything that exists only while writing sits in
 * Running, and isWriting reports whether Running exists.
 */
#pragma once

#include "platform/winmedia/IWmWriterSink.h"
#include "platform/winmedia/WmProfile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelvo {

class AsfMuxer;
struct AsfHeaderInfo;
class WmFileSink;
class WmaStreamEncoder;

// What the writer holds: the profile's inputs, the header attributes, the
// outputs and, while writing, the encoders and the multiplexer. WmWriter
// is its face.
class WmWriterSession
{
public:
    WmWriterSession();
    ~WmWriterSession();

    void setProfile(const WmProfilePtr& profile);
    void setOutputFilename(const QString& fileName);
    void addSink(const std::shared_ptr<IWmWriterSink>& sink);
    void removeSink(const std::shared_ptr<IWmWriterSink>& sink);
    void setLiveSource(bool live) { m_live = live; }
    bool liveSource() const { return m_live; }

    int inputCount() const { return int(m_inputs.size()); }
    WmMediaKind inputType(int input) const;
    void setInputFormat(int input, const WmWaveFormat& pcm);

    int findAttribute(const QString& name) const;
    void addAttribute(const QString& name, const QString& value);
    void modifyAttribute(int index, const QString& value);

    void beginWriting();
    bool isWriting() const { return m_running != nullptr; }
    void writeSample(int input, std::uint64_t time, const QByteArray& data);
    void flush();
    void endWriting();

private:
    // An audio input can feed several streams of one bitrate exclusion; the other kinds feed one
    // stream each.
    struct Input
    {
        WmMediaKind kind = WmMediaKind::Audio;
        std::vector<std::uint16_t> streams; // stream numbers it feeds
        // Starts as the first stream's format and is replaced by setInputFormat.
        WmWaveFormat pcm;                   // audio inputs
    };
    struct Running;

    const Input& inputAt(int input) const;
    void requireIdle(const char* what) const;
    void startEncoders(Running& running) const;
    AsfHeaderInfo headerInfo(const Running& running) const;
    void deliver();

    WmProfilePtr m_profile;
    std::vector<Input> m_inputs;
    std::vector<std::pair<QString, QString>> m_attributes;
    QString m_fileName;
    std::vector<std::shared_ptr<IWmWriterSink>> m_sinks;
    bool m_live = false;
    // Null while idle. Only beginWriting sets it, after its setup has succeeded, and endWriting
    // clears it before draining.
    std::unique_ptr<Running> m_running;
};

} // namespace kelvo
