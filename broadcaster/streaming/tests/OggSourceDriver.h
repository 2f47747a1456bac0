#pragma once

#include "broadcaster/engine/Converter_Ogg.h"
#include "broadcaster/engine/TSongInfo.h"
#include "broadcaster/streaming/Streamer_Icecast.h"

#include <QByteArray>

namespace kelvo::test {

// Drives a converter and an Icecast streamer by the Ogg encoder's sending
// rules, so the pair can meet a real server before the encoder exists:
// pages go out only once the server took the login, and each new login
// starts a fresh logical stream.
class OggSourceDriver
{
public:
    OggSourceDriver(TConverter_Ogg& converter, TStreamer_Icecast& streamer)
        : m_converter(converter), m_streamer(streamer)
    {
        m_streamer.setOnConnected([this] { m_waiting = true; });
    }

    void start()
    {
        m_streamer.setContentType(QStringLiteral("application/ogg"));
        m_streamer.setBitrate(m_converter.GetBitrate());
        m_streamer.setVBR(m_converter.mode() == TConverter_Ogg::kQuality);
        m_streamer.setQuality(m_converter.quality());
        m_streamer.setAudioFormat(m_converter.targetFormat());
        m_waiting = true;
        m_restartPending = true;
        m_converter.Open(DefaultPCMFormat);
        m_streamer.connect();
    }

    void encode(const QByteArray& pcm)
    {
        if (m_waiting && m_streamer.getState() == Streamer::kConnected) {
            m_converter.EndStream();
            sendPages();
            m_restartPending = true;
            m_waiting = false;
            m_firstAfterLogin.clear();
            auto station = std::make_shared<TSongInfo>(-1, QString());
            station->SetValue(QStringLiteral("ARTIST"), m_streamer.name());
            station->SetValue(QStringLiteral("TITLE"), m_streamer.description());
            songChange(station);
        } else {
            m_waiting = m_streamer.getState() != Streamer::kConnected;
        }
        IChunkPtr unused;
        m_converter.Encode(pcm.constData(), static_cast<std::int32_t>(pcm.size()), unused);
        sendPages();
    }

    void songChange(const SongInfoPtr& song)
    {
        if (m_restartPending || m_streamer.metadata()) {
            m_restartPending = false;
            m_converter.SongChange(song);
        }
    }

    void finish()
    {
        m_converter.EndStream();
        sendPages();
    }

    // The first bytes that reached the server after the latest login.
    QByteArray firstAfterLogin() const { return m_firstAfterLogin; }
    std::int64_t bytesSent() const { return m_sent; }

private:
    void sendPages()
    {
        while (IChunkPtr chunk = m_converter.GetOutputChunk()) {
            if (m_waiting || m_streamer.getState() != Streamer::kConnected)
                continue;
            const char* data = reinterpret_cast<const char*>(chunk->GetData());
            if (m_firstAfterLogin.isEmpty())
                m_firstAfterLogin = QByteArray(data, std::min(chunk->GetSize(), 64));
            m_streamer.sendData(data, chunk->GetSize());
            m_sent += chunk->GetSize();
        }
    }

    TConverter_Ogg& m_converter;
    TStreamer_Icecast& m_streamer;
    bool m_waiting = true;
    bool m_restartPending = true;
    QByteArray m_firstAfterLogin;
    std::int64_t m_sent = 0;
};

} // namespace kelvo::test
