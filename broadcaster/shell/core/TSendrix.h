#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ISongInfo.h"
#include "broadcaster/shell/core/SendrixSides.h"
#include "broadcaster/shell/core/SongChangeGate.h"
#include "broadcaster/shell/core/TLogger.h"

#include <functional>

namespace kelvo {

// The broadcaster core: owns the log, the capture and the encoder and relay
// sides, starts and stops broadcasting, carries captured blocks to the
// encoders and passes song changes on. Main thread only.
class TSendrix
{
public:
    TSendrix(const QString& appName, const QString& version, Clock& clock, const QString& logFile,
             SendrixSides sides);
    ~TSendrix();
    TSendrix(const TSendrix&) = delete;
    TSendrix& operator=(const TSendrix&) = delete;

    std::function<void(const QString&)> OnLog;
    std::function<void()> OnStateChange;

    void Load(IConfigDoc& qorSection);
    void Save(IConfigDoc& qorSection);
    void Startup(THeartBeat& heartBeat);

    bool Active() const { return m_active; }
    bool AutoStart() const { return m_autoStart; }
    // Restarts a running capture; throws kelvo::Error when it cannot start.
    void Start();
    void Stop();
    void SetActive(bool active);

    void Log(const QString& text);
    // Adds the derived fields, then serves the encoders and the directory
    // client and logs the change, at once or, when songs come faster than
    // the setting "SongChangeInterval" (seconds) allows, at the next tick
    // that is due. A null song does nothing.
    void SongChange(const SongInfoPtr& song);
    // Passes a held song change on when its turn came; the heart beat runs it.
    void SongChangeTick();
    // The last song passed on; none before the first.
    const SongInfoPtr& CurrentSong() const { return m_currentSong; }
    void SoundData(const std::uint8_t* data, std::int32_t size);
    // The input levels; -255 (nothing measured) without encoders.
    void GetLevels(double& left, double& right);

    TLogger& logger() { return m_logger; }
    bool hasCapture() const { return m_sides.capture != nullptr; }
    // None until the encoder side exists.
    IEncoderSide* encoders() { return m_sides.encoders.get(); }
    // None until the relay side exists.
    IRelaySide* relays() { return m_sides.relays.get(); }

private:
    void DoStateChange();
    void PassSongOn(const SongInfoPtr& song);

    TLogger m_logger;
    SendrixSides m_sides;
    bool m_active = false;
    bool m_autoStart = false;
    SongInfoPtr m_currentSong;
    SongChangeGate m_songChanges;
    THeartBeat* m_heartBeat = nullptr;
};

} // namespace kelvo
