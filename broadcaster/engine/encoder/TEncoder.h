#pragma once

#include "broadcaster/engine/encoder/IEncoder.h"
#include "broadcaster/engine/encoder/TConverter.h"
#include "broadcaster/model/KeptNumbers.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/streaming/sources/Streamer.h"
#include "platform/core/Clock.h"

#include <memory>
#include <mutex>

namespace kelvo {

// The base of every encoder: one converter and one streamer (or none),
// the active flag, the status texts, and the automatic start and
// reconnection schedule a concrete encoder's timer drives. A concrete
// encoder creates both in its constructor and calls Finish() first thing in
// its own destructor, so an active encoder is stopped through its own DoStop.
class TEncoder : public IEncoder
{
public:
    explicit TEncoder(Clock& clock);
    ~TEncoder() override;

    bool IsActive() override;
    QString GetStatus() override;
    QString GetStatusText() override;
    QString GetFormat() override;
    EncoderLogger GetLogger() override;
    void SetLogger(EncoderLogger logger) override;
    void SetIndex(int index) override;
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void Log(const QString& text, int level) override;
    void SongChange(ISongInfo& song) override;
    void WriteScript(const QString& key, const QString& value) override;
    void Encode(const std::uint8_t* data, std::int32_t size) override;
    void Start(const TPCMFormat& format) override;
    void Stop() override;
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

    std::int64_t BytesEncoded();
    // The latest song told, active or not; a start tells it again.
    const ISongInfo* LatestSong() const { return m_latestSong.get(); }

protected:
    virtual void DoStart(const TPCMFormat& format) = 0;
    virtual void DoStop() = 0;
    virtual void DoEncode(const std::uint8_t* data, std::int32_t size) = 0;
    virtual void DoLoad(IConfigDoc& section);
    virtual void DoSave(IConfigDoc& section);
    virtual void DoSongChange(ISongInfo&) {}
    virtual void DoWriteScript(const QString&, const QString&) {}
    // Frees what the concrete encoder made; runs once, after stopping.
    virtual void Cleanup() {}

    // Stops an active encoder and cleans up; for the concrete destructor.
    void Finish();
    // One tick of the one-second timer: an idle encoder the user did not
    // stop starts with startFormat when its countdown runs out; a lost
    // server is reconnected the same way.
    void TickSchedule(const TPCMFormat& startFormat);
    // The auto-start part of a tick: true while the encoder is inactive
    // (the tick is then spent on it).
    bool TickAutoStart(const TPCMFormat& startFormat);
    // Start, with a failure logged instead of raised.
    void StartLogged(const TPCMFormat& startFormat);
    // Tells the log the encoder started, when its converter is open.
    void LogStarted();
    // The automatic start and reconnection settings, read and written in
    // place among the concrete encoder's own.
    void LoadSchedule(IConfigDoc& section);
    void SaveSchedule(IConfigDoc& section);
    // The countdown after loading: a first start waits the start time, a
    // restart or a stay idle the reconnect time.
    void ArmSchedule(bool wasActive);
    // At every start: the next reconnection comes after the reconnect time.
    void ScheduleStarted();
    // Opens the converter for format; its failure is logged once while the
    // same one repeats. False when it did not open: an encoder that cannot
    // encode gives no server a login and opens no archive.
    bool OpenConverter(const TPCMFormat& format);
    // While active with a converter that would not open: true, and the
    // converter is tried again after the reconnect time (a driver installed
    // meanwhile is found); once it opens, the encoder is called started and
    // its output begins.
    bool TickConverterRetry(const TPCMFormat& format);
    // What follows an open converter: the login and the archive.
    virtual void BeginOutput() {}

    static constexpr std::int64_t kMostScheduleSeconds = 999999;

    Clock& m_clock;
    std::recursive_mutex m_lock;
    std::unique_ptr<TConverter> m_converter;
    std::unique_ptr<Streamer> m_streamer;
    QString m_formatText = QStringLiteral("Unkown");
    bool m_autoStart = false;
    int m_autoStartTime = 5;
    bool m_autoReconnect = true;
    int m_autoReconnectTime = 15;
    int m_countdown = 0;
    bool m_stoppedByUser = false;
    // Stored numbers the encoder cannot use, written back as they were.
    KeptNumbers m_kept;
    // Why the converter did not open at the last try; empty once it did. A
    // stop forgets it, so a start by staff says again why.
    QString m_converterFailure;

private:
    bool CheckErrors();
    void UpdateStatus();

    EncoderLogger m_logger;
    bool m_active = false;
    bool m_finished = false;
    int m_index = 0;
    QString m_statusCaption = QStringLiteral("Idle");
    QString m_statusText = QStringLiteral("Encoder stopped");
    std::int64_t m_startTick = 0;
    std::int64_t m_bytesEncoded = 0;
    // A studio tells a song once, often before the encoder has started or
    // logged in (a Sendrix the bus has just started): the stream it starts
    // must still carry the song on air.
    std::unique_ptr<TSongInfo> m_latestSong;
};

} // namespace kelvo
