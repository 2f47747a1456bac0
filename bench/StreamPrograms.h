#pragma once

#include "bench/BenchCpu.h"
#include "testsupport/peers/IcecastServer.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace kelvo::bench {

// What both programs are told to make: one set of settings, written into
// Sendrix's settings file and into liquidsoap's script alike, so that the
// two do the same work.
struct StreamSettings
{
    int oggs = 0;
    int mp3s = 0;
    double vorbisQuality = 0.4; // libvorbis's own scale, -0.1 to 1
    int mp3Kbps = 128;          // constant bit rate
    int lameQuality = 3;        // LAME's -q: 0 best and slowest, 9 fastest
    int sampleRate = 44100;     // of the input and of both encoders: nothing resamples
    int channels = 2;

    // The settings in one line, as the bench's output shows them.
    QString describe() const;
};

// The capture file: a minute of varying audio (kVaryingAudioName) as a
// 44.1 kHz 16-bit stereo WAV file in `folder`; empty when it cannot be
// written.
QString varyingAudioWav(const QTemporaryDir& folder);

// Sendrix's settings file in `root`; false when the LAME quality is none of
// those Sendrix's MP3 converter offers.
bool writeSendrixSettings(const QString& root, int port, const StreamSettings& settings);

// liquidsoap's script: the capture file looped into the same encoders.
QString liquidsoapScript(const QString& wav, int port, const StreamSettings& settings);

// Mount names: "/<prefix><n>.ogg" and "/<prefix><n>.mp3".
QString mountName(const QString& prefix, int index, bool ogg);

// CPU seconds and context switches of a process, read at one moment.
struct ProcessSample
{
    double cpuSeconds = -1;
    ContextSwitches switches;
    double coreBusy = -1; // the seconds its core was busy, by anyone
};

// A program run on one core (taskset), its mounts named by a prefix.
class PinnedProgram
{
public:
    PinnedProgram(QString program, QStringList arguments, int core, QString mountPrefix);
    ~PinnedProgram();

    void setEnvironment(const QProcessEnvironment& environment);
    // Starts it; false (and why in `failure`) when it does not start.
    bool start(QString& failure);
    bool running() const;
    // Its mounts with a source on `icecast` right now.
    int liveMounts(const test::IcecastServer& icecast) const;
    ProcessSample sample() const;
    // The last of what it wrote to its error output.
    QString errorTail();
    QString name() const;
    int core() const { return m_core; }
    void stop();

private:
    QProcess m_process;
    QString m_program;
    int m_core;
    QString m_prefix;
};

// A sendrix program with settings and a run folder of its own.
std::unique_ptr<PinnedProgram> makeSendrix(const QTemporaryDir& folder, const QString& wav,
                                           int port, const StreamSettings& settings, int core,
                                           QString& failure);

// The "Unable to open converter" line of Sendrix's log in `root`, if any:
// such an encoder logs in with nothing to send.
QString converterFailure(const QTemporaryDir& folder);

// What one program did over one window of wall time.
struct WindowFigures
{
    double cpuSecondsPerMinute = 0;
    double switchesPerSecond = 0; // voluntary and not
    double wakeUpsPerSecond = 0;  // voluntary only
    double otherBusyShare = 0;    // of its core, taken by other processes
};

// Waits until every program has all its mounts live (at most a minute),
// lets start-up bursts pass, then measures them all over the same window
// of `seconds`. Empty, with why in `failure`, when one fails.
std::vector<WindowFigures> measureTogether(const std::vector<PinnedProgram*>& programs,
                                           const std::vector<int>& mounts,
                                           const test::IcecastServer& icecast, int seconds,
                                           QString& failure);

} // namespace kelvo::bench
