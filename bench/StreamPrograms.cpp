/*
 * Builds and runs the programs the stream benchmarks compare: it writes the WAV input, Sendrix's
 * XML settings and a matching liquidsoap script from one StreamSettings, and wraps each program in
 * PinnedProgram, a QProcess optionally started under taskset on one core. measureTogether waits
 * until every program has its mounts live on the shared icecast server, lets start-up settle,
 * samples each process's CPU time, context switches and its core's busy time before and after a
 * window of wall time, and turns the differences into per-minute and per-second figures. Mount
 * names carry a per-program prefix ("s" for Sendrix, "l" for liquidsoap) so each program's sources
 * can be counted apart on the one server. makeSendrix clears and refills the run folders, so it
 * comes before start on every run.
 */
#include "bench/StreamPrograms.h"

#include "bench/BenchCpu.h"
#include "bench/BenchPcm.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

namespace kelvo::bench {
namespace {

// Limit on the wait for mounts to come live, shared by all programs of one measureTogether call
// because its timer starts once.
constexpr int kLiveWaitMs = 60000;
// Pause after all mounts are live and before the first sample.
constexpr int kSettleMs = 2000;

// RIFF and WAV header fields are little-endian: 16 becomes the bytes 10 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// Sendrix's MP3 converter offers three qualities; its driver gives LAME
// these: "fast" 7, "normal" 3, "high" 2.
int sendrixMp3Quality(int lameQuality)
{
    // Any other LAME quality gives -1, which writeSendrixSettings turns into a failure, so only 7,
    // 3 and 2 can be compared against liquidsoap.
    switch (lameQuality) {
    case 7:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return -1;
    }
}

void writeServer(IConfigDoc& streamer, int port, const QString& mount)
{
    // Both programs send with the same source password the test server expects.
    streamer.WriteInteger(QStringLiteral("version"), 1); // Icecast 2
    streamer.WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    streamer.WriteString(QStringLiteral("port"), QString::number(port));
    streamer.WriteString(QStringLiteral("password"),
                         QLatin1String(test::IcecastServer::kSourcePassword));
    streamer.WriteString(QStringLiteral("mount"), mount);
}

} // namespace

QString StreamSettings::describe() const
{
    // Used as the benchmark label; Vorbis quality is printed with two decimals, as in the
    // liquidsoap script, so the label matches what liquidsoap was given.
    return QStringLiteral("both: Vorbis quality %1 | MP3 %2 kb/s CBR, LAME quality %3, joint "
                          "stereo | %4 Hz %5 ch in and out, no resampling")
        .arg(vorbisQuality, 0, 'f', 2)
        .arg(mp3Kbps)
        .arg(lameQuality)
        .arg(sampleRate)
        .arg(channels);
}

QString varyingAudioWav(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("input.wav"));
    // An existing file is returned as is, so later runs in the same folder reuse the input.
    if (QFile::exists(path))
        return path;
    const QByteArray pcm = varyingAudioPcm(1);
    // Format chunk: PCM (1), 2 channels, 44100 Hz, 176400 bytes a second (2 channels of 2 bytes),
    // 4-byte frames, 16 bits; fixed, whatever StreamSettings holds.
    const QByteArray format =
        le16(1) + le16(2) + le32(44100) + le32(44100 * 4) + le16(4) + le16(16);
    const QByteArray body =
        "WAVE" + QByteArray("fmt ") + le32(16) + format + "data" + le32(quint32(pcm.size())) + pcm;
    // The RIFF size counts all bytes after that field: 36 header bytes plus the samples. An empty
    // path means the write failed, which prepare reports.
    return writePcmFile(path, "RIFF" + le32(quint32(body.size())) + body) ? path : QString();
}

QString mountName(const QString& prefix, int index, bool ogg)
{
    // For example prefix "s", index 3, Ogg gives "/s3.ogg".
    return QStringLiteral("/%1%2.%3").arg(prefix).arg(index).arg(ogg ? "ogg" : "mp3");
}

bool writeSendrixSettings(const QString& root, int port, const StreamSettings& settings)
{
    const int mp3Quality = sendrixMp3Quality(settings.lameQuality);
    if (mp3Quality < 0)
        return false;
    TConfigDoc_XML document(QDir(root).filePath(QStringLiteral("sendrix.xml")));
    const ConfigDocPtr qor = document.GetSection(QStringLiteral("Qor"));
    qor->WriteBool(QStringLiteral("AutoStart"), true);
    const ConfigDocPtr encoders = qor->GetSection(QStringLiteral("Encoders"));
    // Encoders 0 to oggs-1 are Ogg and the rest MP3, numbered across both, so mount names stay
    // unique: 2 Ogg and 1 MP3 give /s0.ogg, /s1.ogg, /s2.mp3.
    const int count = settings.oggs + settings.mp3s;
    encoders->WriteInteger(QStringLiteral("Count"), count);
    for (int i = 0; i < count; ++i) {
        const bool ogg = i < settings.oggs;
        const ConfigDocPtr encoder = encoders->GetSection(QStringLiteral("Encoder%1").arg(i));
        encoder->WriteString(QStringLiteral("PluginGUID"),
                             QLatin1String((ogg ? oggEncoderInfo() : mp3EncoderInfo())->GUID));
        encoder->WriteBool(QStringLiteral("AutoStart"), true);
        encoder->WriteInteger(QStringLiteral("AutoStartTime"), 1);
        const ConfigDocPtr converter = encoder->GetSection(QStringLiteral("Converter"));
        if (ogg) {
            converter->WriteInteger(QStringLiteral("Mode"), 0); // quality
            // Sendrix's Vorbis quality runs 0 to 10.
            converter->WriteFloat(QStringLiteral("Quality"), settings.vorbisQuality * 10);
            converter->WriteInteger(QStringLiteral("Samplerate"), settings.sampleRate);
            converter->WriteInteger(QStringLiteral("Channels"), settings.channels);
        } else {
            converter->WriteInteger(QStringLiteral("SampleRate"), settings.sampleRate);
            converter->WriteInteger(QStringLiteral("Channels"), settings.channels);
            // Sendrix takes bits a second: 128 kb/s becomes 128000.
            converter->WriteInteger(QStringLiteral("BitRate"), settings.mp3Kbps * 1000);
            converter->WriteInteger(QStringLiteral("Quality"), mp3Quality);
            encoder->WriteInteger(QStringLiteral("ServerType"), 2); // Icecast
        }
        // Ogg and MP3 encoders keep their server settings under differently named sections.
        const ConfigDocPtr streamer =
            encoder->GetSection(ogg ? QStringLiteral("Streamer") : QStringLiteral("Streamer2"));
        writeServer(*streamer, port, mountName(QStringLiteral("s"), i, ogg));
    }
    document.Save();
    return true;
}

QString liquidsoapScript(const QString& wav, int port, const StreamSettings& settings)
{
    // Every output reads the one source s, in the same Ogg-then-MP3 order and numbering as
    // Sendrix's encoders, on mounts prefixed "l".
    QString script = QStringLiteral("settings.init.allow_root.set(true)\n"
                                    "settings.log.stdout.set(false)\n"
                                    "settings.log.file.set(false)\n"
                                    "settings.frame.audio.samplerate.set(%1)\n"
                                    "settings.frame.audio.channels.set(%2)\n"
                                    "s = single(\"%3\")\n")
                         .arg(settings.sampleRate)
                         .arg(settings.channels)
                         .arg(wav);
    const QString vorbis = QStringLiteral("%vorbis(samplerate=%1, channels=%2, quality=%3)")
                               .arg(settings.sampleRate)
                               .arg(settings.channels)
                               .arg(settings.vorbisQuality, 0, 'f', 2);
    // internal_quality is LAME's -q.
    const QString mp3 = QStringLiteral("%mp3(stereo=%1, stereo_mode=\"joint_stereo\", "
                                       "samplerate=%2, bitrate=%3, internal_quality=%4)")
                            .arg(settings.channels == 2 ? "true" : "false")
                            .arg(settings.sampleRate)
                            .arg(settings.mp3Kbps)
                            .arg(settings.lameQuality);
    for (int i = 0; i < settings.oggs + settings.mp3s; ++i) {
        const bool ogg = i < settings.oggs;
        script += QStringLiteral("output.icecast(%1, host=\"127.0.0.1\", port=%2, "
                                 "password=\"%3\", mount=\"%4\", s)\n")
                      .arg(ogg ? vorbis : mp3)
                      .arg(port)
                      .arg(QLatin1String(test::IcecastServer::kSourcePassword))
                      .arg(mountName(QStringLiteral("l"), i, ogg));
    }
    return script;
}

PinnedProgram::PinnedProgram(QString program, QStringList arguments, int core, QString mountPrefix)
    : m_program(std::move(program)), m_core(core), m_prefix(std::move(mountPrefix))
{
    // A negative core runs the program directly, unpinned; sample then reports no core busy time.
    if (m_core >= 0) {
        // taskset execs the program: the process id stays the program's.
        m_process.setProgram(QStringLiteral("taskset"));
        m_process.setArguments(
            QStringList{QStringLiteral("-c"), QString::number(m_core), m_program} + arguments);
    } else {
        m_process.setProgram(m_program);
        m_process.setArguments(arguments);
    }
}

PinnedProgram::~PinnedProgram()
{
    stop();
}

void PinnedProgram::setEnvironment(const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
}

bool PinnedProgram::start(QString& failure)
{
    m_process.start();
    // Waits up to 10 s for the process to start; the failure text names the program.
    if (m_process.waitForStarted(10000))
        return true;
    failure = m_program + QStringLiteral(" did not start");
    return false;
}

bool PinnedProgram::running() const
{
    return m_process.state() == QProcess::Running;
}

int PinnedProgram::liveMounts(const test::IcecastServer& icecast) const
{
    // Counts source entries in the server's stats whose mount begins with this program's prefix;
    // "s" and "l" do not overlap, so the two programs are counted apart.
    return int(icecast.stats().count("<source mount=\"/" + m_prefix.toUtf8()));
}

ProcessSample PinnedProgram::sample() const
{
    // Zero or a stale id once the process is gone; measureTogether checks for a negative CPU
    // reading and for running().
    const qint64 pid = m_process.processId();
    return {processCpuSeconds(pid), processContextSwitches(pid),
            m_core >= 0 ? coreBusySeconds(m_core) : -1};
}

QString PinnedProgram::errorTail()
{
    // Describes how the process ended, followed by its last 400 bytes of standard error, for
    // failure messages.
    const QString state = running() ? QStringLiteral("running")
                          : m_process.exitStatus() == QProcess::CrashExit
                              ? QStringLiteral("crashed")
                              : QStringLiteral("exited with %1").arg(m_process.exitCode());
    return state + QStringLiteral(": ") +
           QString::fromLocal8Bit(m_process.readAllStandardError().right(400));
}

QString PinnedProgram::name() const
{
    return QFileInfo(m_program).fileName();
}

void PinnedProgram::stop()
{
    // Does nothing on a process that is not running, so the destructor after an explicit stop has
    // no effect.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first, killing it only after 15 s without exit.
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::unique_ptr<PinnedProgram> makeSendrix(const QTemporaryDir& folder, const QString& wav,
                                           int port, const StreamSettings& settings, int core,
                                           QString& failure)
{
    const QString root = folder.filePath(QStringLiteral("root"));
    const QString runtime = folder.filePath(QStringLiteral("run"));
    // Nothing of the run before stays behind.
    QDir(root).removeRecursively();
    QDir(runtime).removeRecursively();
    QDir().mkpath(root);
    QDir().mkpath(runtime);
    // The runtime folder gets owner-only access, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!writeSendrixSettings(root, port, settings)) {
        failure = QStringLiteral("Sendrix offers no LAME quality %1").arg(settings.lameQuality);
        return nullptr;
    }
    // KELVO_BENCH_SENDRIX runs another build of the program, to compare.
    auto sendrix = std::make_unique<PinnedProgram>(
        qEnvironmentVariable("KELVO_BENCH_SENDRIX", QStringLiteral(KELVO_SENDRIX)), QStringList(),
        core, QStringLiteral("s"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVO_ROOT"), root);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Sendrix captures from the WAV file instead of a sound device.
    environment.insert(QStringLiteral("KELVO_CAPTURE_PCM"), QStringLiteral("file:") + wav);
    // Without a display the Qt window goes offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sendrix->setEnvironment(environment);
    return sendrix;
}

QString converterFailure(const QTemporaryDir& folder)
{
    // A missing log counts as no failure; otherwise the first line reporting an unopened converter
    // is returned.
    QFile log(folder.filePath(QStringLiteral("root/sendrix.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.contains("Unable to open converter"))
            return QString::fromLocal8Bit(line.trimmed());
    }
    return {};
}

std::vector<WindowFigures> measureTogether(const std::vector<PinnedProgram*>& programs,
                                           const std::vector<int>& mounts,
                                           const test::IcecastServer& icecast, int seconds,
                                           QString& failure)
{
    QElapsedTimer waited;
    waited.start();
    // Programs are waited for in turn, so a slow first program shortens the time left for the
    // second.
    for (std::size_t i = 0; i < programs.size(); ++i) {
        while (programs[i]->liveMounts(icecast) < mounts[i] && waited.elapsed() < kLiveWaitMs &&
               programs[i]->running())
            QThread::msleep(200);
        // Checked again after the loop because the wait also ends on timeout or when the program
        // exits.
        if (programs[i]->liveMounts(icecast) < mounts[i]) {
            failure = QStringLiteral("%1 put %2 of %3 mounts on air; %4")
                          .arg(programs[i]->name())
                          .arg(programs[i]->liveMounts(icecast))
                          .arg(mounts[i])
                          .arg(programs[i]->errorTail());
            return {};
        }
    }
    QThread::msleep(kSettleMs); // past the start-up's bursts
    std::vector<ProcessSample> before;
    for (PinnedProgram* program : programs)
        before.push_back(program->sample());
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(seconds);
    std::vector<WindowFigures> figures;
    // The elapsed wall time is measured rather than taken from seconds, so an overlong sleep does
    // not inflate the rates.
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const ProcessSample after = programs[i]->sample();
        if (after.cpuSeconds < 0 || before[i].cpuSeconds < 0 || !programs[i]->running()) {
            failure = programs[i]->name() + QStringLiteral(" ended while measured");
            return {};
        }
        const double cpu = after.cpuSeconds - before[i].cpuSeconds;
        const double coreBusy = after.coreBusy - before[i].coreBusy;
        const double wakeUps = double(after.switches.voluntary - before[i].switches.voluntary);
        const double preempted =
            double(after.switches.involuntary - before[i].switches.involuntary);
        // CPU seconds per minute: 4 s over 40 s of wall time gives 6. Other processes' share of
        // the core is its busy time less this program's CPU, floored at 0: 10 s busy, 8 s ours, 40
        // s wall gives 0.05; unpinned programs report 0.
        figures.push_back({cpu * 60 / wallSeconds, (wakeUps + preempted) / wallSeconds,
                           wakeUps / wallSeconds,
                           after.coreBusy >= 0 ? std::max(0.0, coreBusy - cpu) / wallSeconds : 0});
    }
    return figures;
}

} // namespace kelvo::bench
