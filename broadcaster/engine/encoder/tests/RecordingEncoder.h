/*
 * Test doubles for the encoder base: a converter that accepts every block and whose last error a
 * test sets, and an encoder whose hooks record each block, song and script they get and count
 * starts and stops. Flags make the start, encode, song and script hooks throw an Error instead, so
 * tests can drive TEncoder's handling of failures. The encoder is also offered as a plug-in record
 * whose factory builds it on one shared manual clock.
 */
#pragma once

#include "broadcaster/engine/encoder/TEncoder.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <QStringList>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kelvo::test {

// A converter whose last error a test sets.
class ScriptedConverter final : public TConverter
{
public:
    ~ScriptedConverter() override { Close(); }
    // Accepts every block without making a chunk and always reports success.
    bool Encode(const std::uint8_t*, std::int32_t, IChunkPtr&) override { return true; }
    void setLastError(const QString& text) { m_lastError = text; }
};

// An encoder that keeps what it is given.
class RecordingEncoder final : public TEncoder
{
public:
    static const PluginInfo kInfo;

    explicit RecordingEncoder(Clock& clock) : TEncoder(clock) {}
    // Finish first, so an encoder left active is stopped through this DoStop and counted in stops.
    ~RecordingEncoder() override { Finish(); }

    const PluginInfo& GetPluginInfo() override { return kInfo; }
    void setStreamer(std::unique_ptr<Streamer> streamer) { m_streamer = std::move(streamer); }
    // Made on first use. The cast holds only while m_converter was made here and not replaced by
    // another converter type.
    ScriptedConverter& converter()
    {
        if (!m_converter)
            m_converter = std::make_unique<ScriptedConverter>();
        return static_cast<ScriptedConverter&>(*m_converter);
    }

    QByteArray received;
    QList<std::int32_t> blockSizes;
    QStringList songs;
    QStringList scripts;
    int starts = 0;
    int stops = 0;
    // Each fail flag makes its hook throw an Error instead of recording.
    bool failEncode = false;
    bool failStart = false;
    bool failSongs = false;

protected:
    // Refuses a server type it does not know, as the MP3 encoders do, after
    // touching the section the way a real load does.
    void DoLoad(IConfigDoc& section) override
    {
        TEncoder::DoLoad(section);
        section.GetSection(QStringLiteral("Converter"));
        // Checked after the base load has read the section, so a server type above 3 is refused
        // only at the end.
        if (section.ReadInteger(QStringLiteral("ServerType"), 0) > 3)
            throw Error(QStringLiteral("Encoder: Unkown server type"));
    }
    void DoStart(const TPCMFormat&) override
    {
        // Throws before counting, so starts counts only starts that went through.
        if (failStart)
            throw Error(QStringLiteral("no server"));
        ++starts;
    }
    void DoStop() override { ++stops; }
    void DoEncode(const std::uint8_t* data, std::int32_t size) override
    {
        if (failEncode)
            throw Error(QStringLiteral("encoder broke"));
        received.append(reinterpret_cast<const char*>(data), size);
        blockSizes.append(size);
    }
    void DoSongChange(ISongInfo& song) override
    {
        if (failSongs)
            throw Error(QStringLiteral("song broke"));
        songs << song.GetValue(QStringLiteral("title"));
    }
    void DoWriteScript(const QString& key, const QString& value) override
    {
        if (failSongs)
            throw Error(QStringLiteral("script broke"));
        scripts << key + QLatin1Char('=') + value;
    }
};

// The clock of encoders made through the plug-in record.
inline ManualClock& recordingClock()
{
    // One clock shared by every encoder the factory makes, kept for the whole test run.
    static ManualClock clock;
    return clock;
}

// The second argument is ignored.
inline void createRecordingEncoder(PluginInstancePtr* instance, std::intptr_t)
{
    *instance = std::make_shared<RecordingEncoder>(recordingClock());
}

inline const PluginInfo RecordingEncoder::kInfo{"Recording", "Keeps what it is given", 0x0100,
                                                "{5EC0DE00-0000-4000-8000-000000000001}",
                                                &createRecordingEncoder};

inline const PluginInfo* recordingEncoderInfo()
{
    return &RecordingEncoder::kInfo;
}

} // namespace kelvo::test
