// What a station runs: the sendrix program itself, capturing a WAV file in
// real time (KELVO_CAPTURE_PCM) and streaming it to a private icecast2 on
// 127.0.0.1, Ogg Vorbis quality 4 and MP3 128 kb/s on mounts of their own.
// Once every mount is live, the program's CPU seconds (/proc/<pid>/stat, all
// threads) are taken over KELVO_BENCH_SECONDS (60 by default) of wall time,
// which is as much audio:
// - BM_SendrixStreamsToIcecast: "core_share" is the part of one core the
//   program takes (pin it with taskset -c <core> for the figure of 24), and
//   with no encoder what it costs at rest, capturing;
// - BM_SendrixAgainstLiquidsoap: liquidsoap on the same file, formats and
//   server, measured alike right after; "ratio" is Sendrix's CPU seconds per
//   minute of audio over liquidsoap's (goal 1.0 or less).
// Arguments: Ogg encoders, MP3 encoders. KELVO_BENCH_SENDRIX names another
// build of sendrix to measure. A missing icecast2 or liquidsoap
// skips with a message.
#include "bench/BenchCpu.h"
#include "bench/BenchPcm.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/TConfigDoc_XML.h"
#include "testsupport/peers/IcecastServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

namespace kelvo {
namespace {

constexpr double kGoal = 1.0;
constexpr int kLiveWaitMs = 60000;

int benchSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("KELVO_BENCH_SECONDS");
    return seconds > 0 ? seconds : 60;
}

// Two minutes of music-like PCM as a WAV file, written once per run.
QString inputWav(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("input.wav"));
    if (QFile::exists(path))
        return path;
    const QByteArray pcm = bench::musicLikePcm(2);
    const auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const QByteArray format =
        le16(1) + le16(2) + le32(44100) + le32(44100 * 4) + le16(4) + le16(16);
    const QByteArray body =
        "WAVE" + QByteArray("fmt ") + le32(16) + format + "data" + le32(quint32(pcm.size())) + pcm;
    return bench::writePcmFile(path, "RIFF" + le32(quint32(body.size())) + body) ? path : QString();
}

QString mountName(const QString& prefix, int index, bool ogg)
{
    return QStringLiteral("/%1%2.%3").arg(prefix).arg(index).arg(ogg ? "ogg" : "mp3");
}

// Sendrix's settings: every encoder starts with the program and streams to
// its own mount.
void writeSendrixSettings(const QString& root, int port, int oggs, int mp3s)
{
    TConfigDoc_XML settings(QDir(root).filePath(QStringLiteral("sendrix.xml")));
    const ConfigDocPtr qor = settings.GetSection(QStringLiteral("Qor"));
    qor->WriteBool(QStringLiteral("AutoStart"), true);
    const ConfigDocPtr encoders = qor->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), oggs + mp3s);
    for (int i = 0; i < oggs + mp3s; ++i) {
        const bool ogg = i < oggs;
        const ConfigDocPtr encoder = encoders->GetSection(QStringLiteral("Encoder%1").arg(i));
        encoder->WriteString(QStringLiteral("PluginGUID"),
                             QLatin1String((ogg ? oggEncoderInfo() : mp3EncoderInfo())->GUID));
        encoder->WriteBool(QStringLiteral("AutoStart"), true);
        encoder->WriteInteger(QStringLiteral("AutoStartTime"), 1);
        const ConfigDocPtr converter = encoder->GetSection(QStringLiteral("Converter"));
        ConfigDocPtr streamer;
        if (ogg) {
            converter->WriteFloat(QStringLiteral("Quality"), 4.0);
            streamer = encoder->GetSection(QStringLiteral("Streamer"));
        } else {
            converter->WriteInteger(QStringLiteral("SampleRate"), 44100);
            converter->WriteInteger(QStringLiteral("BitRate"), 128000);
            encoder->WriteInteger(QStringLiteral("ServerType"), 2); // Icecast
            streamer = encoder->GetSection(QStringLiteral("Streamer2"));
        }
        streamer->WriteInteger(QStringLiteral("version"), 1); // Icecast 2
        streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        streamer->WriteString(QStringLiteral("port"), QString::number(port));
        streamer->WriteString(QStringLiteral("password"),
                              QLatin1String(test::IcecastServer::kSourcePassword));
        streamer->WriteString(QStringLiteral("mount"), mountName(QStringLiteral("s"), i, ogg));
    }
    settings.Save();
}

QString liquidsoapScript(const QString& wav, int port, int oggs, int mp3s)
{
    QString script = QStringLiteral("settings.init.allow_root.set(true)\n"
                                    "settings.log.stdout.set(false)\n"
                                    "settings.log.file.set(false)\n"
                                    "s = single(\"%1\")\n")
                         .arg(wav);
    for (int i = 0; i < oggs + mp3s; ++i) {
        const bool ogg = i < oggs;
        script += QStringLiteral("output.icecast(%1, host=\"127.0.0.1\", port=%2, "
                                 "password=\"%3\", mount=\"%4\", s)\n")
                      .arg(ogg ? QStringLiteral("%vorbis(quality=0.4)")
                               : QStringLiteral("%mp3(bitrate=128)"))
                      .arg(port)
                      .arg(QLatin1String(test::IcecastServer::kSourcePassword))
                      .arg(mountName(QStringLiteral("l"), i, ogg));
    }
    return script;
}

// Mounts whose names start with "/<prefix>" that have a source right now.
int liveMounts(const test::IcecastServer& icecast, const QString& prefix)
{
    return int(icecast.stats().count("<source mount=\"/" + prefix.toUtf8()));
}

// Runs the program until its mounts are live, then measures it; CPU seconds
// per minute of audio, or nothing (why in `failure`).
std::optional<double> measure(QProcess& program, const test::IcecastServer& icecast,
                              const QString& prefix, int mounts, QString& failure)
{
    program.start();
    if (!program.waitForStarted(10000)) {
        failure = program.program() + QStringLiteral(" did not start");
        return std::nullopt;
    }
    QElapsedTimer waited;
    waited.start();
    while (liveMounts(icecast, prefix) < mounts && waited.elapsed() < kLiveWaitMs &&
           program.state() == QProcess::Running)
        QThread::msleep(200);
    std::optional<double> perMinute;
    if (liveMounts(icecast, prefix) < mounts) {
        failure = QStringLiteral("%1 put %2 of %3 mounts on air; %4")
                      .arg(program.program())
                      .arg(liveMounts(icecast, prefix))
                      .arg(mounts)
                      .arg(QString::fromLocal8Bit(program.readAllStandardError().right(400)));
    } else {
        QThread::sleep(1); // past the start-up's bursts
        const double before = bench::processCpuSeconds(program.processId());
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(benchSeconds());
        const double used = bench::processCpuSeconds(program.processId()) - before;
        perMinute = used * 60000.0 / double(wall.elapsed());
    }
    program.terminate();
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return perMinute;
}

struct Run
{
    QTemporaryDir folder;
    QString wav = inputWav(folder);
    std::unique_ptr<test::IcecastServer> icecast;
};

// Starts the server; an empty answer when it ran, else why not.
QString prepare(Run& run, int mounts)
{
    if (QStandardPaths::findExecutable(QStringLiteral("icecast2")).isEmpty())
        return QStringLiteral("icecast2 is not installed");
    if (run.wav.isEmpty())
        return QStringLiteral("cannot write the input file");
    run.icecast = std::make_unique<test::IcecastServer>(QString(), 2 * mounts + 2);
    return {};
}

std::optional<double> sendrixPerMinute(Run& run, int oggs, int mp3s, QString& failure)
{
    const QString root = run.folder.filePath(QStringLiteral("root"));
    const QString runtime = run.folder.filePath(QStringLiteral("run"));
    QDir().mkpath(root);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(QDir(root).filePath(QStringLiteral("sendrix.xml")));
    writeSendrixSettings(root, run.icecast->port(), oggs, mp3s);
    QProcess sendrix;
    // KELVO_BENCH_SENDRIX runs another build of the program, to compare.
    sendrix.setProgram(qEnvironmentVariable("KELVO_BENCH_SENDRIX", QStringLiteral(KELVO_SENDRIX)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVO_ROOT"), root);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("KELVO_CAPTURE_PCM"), QStringLiteral("file:") + run.wav);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sendrix.setProcessEnvironment(environment);
    const std::optional<double> perMinute =
        measure(sendrix, *run.icecast, QStringLiteral("s"), oggs + mp3s, failure);
    // An encoder whose converter cannot open still logs in, with nothing to send.
    QFile log(QDir(root).filePath(QStringLiteral("sendrix.log")));
    if (perMinute && log.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.contains("Unable to open converter")) {
                failure = QString::fromLocal8Bit(line.trimmed());
                return std::nullopt;
            }
        }
    }
    return perMinute;
}

void BM_SendrixStreamsToIcecast(benchmark::State& state)
{
    const int oggs = int(state.range(0));
    const int mp3s = int(state.range(1));
    Run run;
    if (const QString why = prepare(run, oggs + mp3s); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QString failure;
        const std::optional<double> perMinute = sendrixPerMinute(run, oggs, mp3s, failure);
        if (!perMinute) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        state.SetIterationTime(*perMinute);
        state.counters["cpu_s_per_min"] = *perMinute;
        state.counters["core_share"] = *perMinute / 60;
    }
}
BENCHMARK(BM_SendrixStreamsToIcecast)
    ->Args({0, 0}) // at rest: capturing, no encoder
    ->Args({12, 12})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_SendrixAgainstLiquidsoap(benchmark::State& state)
{
    const int oggs = int(state.range(0));
    const int mp3s = int(state.range(1));
    const QString liquidsoap = QStandardPaths::findExecutable(QStringLiteral("liquidsoap"));
    if (liquidsoap.isEmpty()) {
        state.SkipWithError("liquidsoap is not installed (scripts/setup installs it)");
        return;
    }
    Run run;
    if (const QString why = prepare(run, oggs + mp3s); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    const QString script = run.folder.filePath(QStringLiteral("stream.liq"));
    if (!bench::writePcmFile(script,
                             liquidsoapScript(run.wav, run.icecast->port(), oggs, mp3s).toUtf8())) {
        state.SkipWithError("cannot write the liquidsoap script");
        return;
    }
    for (auto _ : state) {
        QString failure;
        const std::optional<double> ours = sendrixPerMinute(run, oggs, mp3s, failure);
        QProcess theirProgram;
        theirProgram.setProgram(liquidsoap);
        theirProgram.setArguments({script});
        const std::optional<double> theirs =
            ours ? measure(theirProgram, *run.icecast, QStringLiteral("l"), oggs + mp3s, failure)
                 : std::nullopt;
        if (!ours || !theirs || *theirs <= 0) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        state.SetIterationTime(*ours);
        state.counters["ours_cpu_s_per_min"] = *ours;
        state.counters["theirs_cpu_s_per_min"] = *theirs;
        state.counters["ratio"] = *ours / *theirs;
        state.counters["goal_max"] = kGoal;
    }
}
BENCHMARK(BM_SendrixAgainstLiquidsoap)
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({4, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace kelvo

BENCHMARK_MAIN();
