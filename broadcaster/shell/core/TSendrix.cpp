/*
 * Connects the capture, the encoder and relay sides, the log and the song gate, each side
 * optional. Captured blocks go from the capture's data handler through SoundData to the encoders.
 * A song goes from SongChange to the gate, which passes it to PassSongOn at once or at a later
 * SongChangeTick; PassSongOn serves the encoders, the relays and the log. Start and Stop switch
 * the capture and report through OnStateChange.
 */
#include "broadcaster/shell/core/TSendrix.h"

#include "broadcaster/model/SongTemplates.h"
#include "platform/core/Error.h"

namespace kelvo {
namespace {

// 100 ms of 44100 Hz 16-bit stereo: each block wakes the capture and the
// main thread once, and the encoders' own buffers are larger still.
constexpr int kCaptureBlockBytes = 17640;
// How often a held song change is looked at: the interval between song
// changes is whole seconds, so a second is as fine as it needs.
constexpr int kSongChangeTickMs = 1000;

} // namespace

// m_logger is declared before m_songChanges, so the gate's log handler finds it built.
TSendrix::TSendrix(const QString& appName, const QString& version, Clock& clock,
                   const QString& logFile, SendrixSides sides)
    : m_logger(appName, version, clock, logFile), m_sides(std::move(sides)),
      m_songChanges(
          clock, [this](const SongInfoPtr& song) { PassSongOn(song); },
          [this](const QString& text) { Log(text); })
{
    if (m_sides.capture)
        m_sides.capture->SetDataHandler(
            [this](const std::uint8_t* data, std::int32_t size) { SoundData(data, size); });
}

TSendrix::~TSendrix()
{
    // The gate's subscription goes first, so no later tick reaches a dying object.
    if (m_heartBeat)
        m_heartBeat->Remove(&m_songChanges);
    // Only a kelvo::Error from Stop is logged here, rather than leaving the destructor.
    try {
        Stop();
    } catch (const Error& e) {
        Log(QStringLiteral("Stopping the capture failed: ") + e.text());
    }
    // The capture is destroyed before the encoders its data goes to.
    m_sides.capture.reset();
    m_sides.encoders.reset();
    m_sides.relays.reset();
}

void TSendrix::Load(IConfigDoc& qorSection)
{
    m_autoStart = qorSection.ReadBool(QStringLiteral("AutoStart"), m_autoStart);
    m_songChanges.setIntervalSeconds(qorSection.ReadInteger(QStringLiteral("SongChangeInterval"),
                                                            m_songChanges.intervalSeconds()));
    m_logger.Load(*qorSection.GetSection(QStringLiteral("Log")));
    if (m_sides.encoders)
        m_sides.encoders->Load(qorSection);
    if (m_sides.relays)
        m_sides.relays->Load(qorSection);
    if (m_sides.capture)
        m_sides.capture->Load(*qorSection.GetSection(QStringLiteral("SoundCapture")));
}

void TSendrix::Save(IConfigDoc& qorSection)
{
    qorSection.WriteBool(QStringLiteral("AutoStart"), m_autoStart);
    qorSection.WriteInteger(QStringLiteral("SongChangeInterval"), m_songChanges.intervalSeconds());
    m_logger.Save(*qorSection.GetSection(QStringLiteral("Log")));
    if (m_sides.capture)
        m_sides.capture->Save(*qorSection.GetSection(QStringLiteral("SoundCapture")));
    if (m_sides.encoders)
        m_sides.encoders->Save(qorSection);
    if (m_sides.relays)
        m_sides.relays->Save(qorSection);
}

// Encoders start before relays; with AutoStart but no capture, Start's Error leaves Startup after
// the subscription is made.
void TSendrix::Startup(THeartBeat& heartBeat)
{
    if (m_sides.encoders)
        m_sides.encoders->Startup();
    if (m_sides.relays)
        m_sides.relays->Startup(heartBeat);
    m_heartBeat = &heartBeat;
    heartBeat.Add(kSongChangeTickMs, &m_songChanges, [this] { SongChangeTick(); });
    if (m_autoStart)
        Start();
}

void TSendrix::Start()
{
    // Stopping first makes Start on a running capture a restart.
    Stop();
    if (!m_sides.capture)
        throw Error(QStringLiteral("Broadcasting needs the sound capture, which this version of "
                                   "Sendrix does not have yet."));
    m_sides.capture->SetBlockSize(kCaptureBlockBytes);
    m_sides.capture->Start();
    // Set only after the capture started, so a failing Start leaves the core inactive and reports
    // no change.
    m_active = true;
    DoStateChange();
}

void TSendrix::Stop()
{
    // m_active is true only after a capture has started, so past this check the capture exists.
    if (!m_active)
        return;
    try {
        m_sides.capture->Stop();
    } catch (...) {
        // A failing stop still counts as stopped, but no state change is reported.
        m_active = false;
        throw;
    }
    m_active = false;
    DoStateChange();
}

void TSendrix::SetActive(bool active)
{
    // Equal states do nothing, so no state change is reported.
    if (active == m_active)
        return;
    if (active)
        Start();
    else
        Stop();
}

void TSendrix::Log(const QString& text)
{
    m_logger.Log(text);
    if (OnLog)
        OnLog(text);
}

void TSendrix::SongChange(const SongInfoPtr& song)
{
    if (!song)
        return;
    // Derived fields are added before the gate, so a held song is complete when it is passed on.
    AddDerivedSongFields(*song);
    m_songChanges.offer(song);
}

void TSendrix::SongChangeTick()
{
    m_songChanges.tick();
}

void TSendrix::PassSongOn(const SongInfoPtr& song)
{
    // Stored before the sides are served, so CurrentSong already shows it to them.
    m_currentSong = song;
    if (m_sides.encoders)
        m_sides.encoders->SongChange(*song);
    if (m_sides.relays)
        m_sides.relays->SongChange(song);
    Log(QStringLiteral("Song change: %1 (%2)")
            .arg(song->GetValue(QStringLiteral("combine")),
                 song->GetValue(QStringLiteral("mmss"))));
}

void TSendrix::SoundData(const std::uint8_t* data, std::int32_t size)
{
    // Empty or negative blocks are dropped; only kelvo::Error is logged, and anything else goes
    // back to the capture's caller.
    if (size <= 0 || !m_sides.encoders)
        return;
    try {
        m_sides.encoders->PipelineData(data, size);
    } catch (const Error& e) {
        Log(QStringLiteral("SoundDataEvent error: ") + e.text());
    }
}

void TSendrix::GetLevels(double& left, double& right)
{
    left = right = -255;
    if (m_sides.encoders)
        m_sides.encoders->GetLevels(left, right);
}

void TSendrix::DoStateChange()
{
    if (OnStateChange)
        OnStateChange();
}

} // namespace kelvo
