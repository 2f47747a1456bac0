// The encoder list's fan-out of captured PCM in 50 ms blocks, as the
// capture delivers them:
// - to four null encoders: the fan-out's own cost, as a real-time factor;
// - to real encoders without a server, half Ogg Vorbis (quality 4), half MP3
//   (128 kb/s CBR, joint stereo, LAME's quality 3), in CPU seconds of this
//   process, against the same work done by oggenc and lame (ReplayGain
//   analysis off, as ours does none) on the same PCM, one run for each of
//   our encoders, in CPU seconds from getrusage of each finished child, in
//   seven or more interleaved pairs (KELVO_BENCH_PAIRS). "ratio" is the
//   median of ours over theirs, with its spread; the goal is 1.05 or less.
//   "core_share" is the part of one core the encoders take while on air
//   (streaming to a real server is measured by kelvo_stream_cpu_bench).
//   Arguments: encoders, seconds.
#include "bench/BenchCpu.h"
#include "bench/BenchPairs.h"
#include "bench/BenchPcm.h"
#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/engine/encoder/EncoderServices.h"
#include "broadcaster/engine/encoder/TEncoder.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace kelvo {
namespace {

constexpr std::int32_t kBlockBytes = 8820;
constexpr int kSeconds = 600;

class NullEncoder final : public TEncoder
{
public:
    static constexpr PluginInfo kInfo{"Null", "", 0, "{00000000-0000-0000-0000-000000000000}",
                                      nullptr};
    using TEncoder::TEncoder;
    ~NullEncoder() override { Finish(); }
    const PluginInfo& GetPluginInfo() override { return kInfo; }

protected:
    void DoStart(const TPCMFormat&) override {}
    void DoStop() override {}
    void DoEncode(const std::uint8_t* data, std::int32_t size) override
    {
        benchmark::DoNotOptimize(data[size - 1]);
    }
};

void BM_FanOutTenMinutesToFourNullEncoders(benchmark::State& state)
{
    SystemClock clock;
    ManualMainLoop loop;
    TEncoderList list(loop, [](int) { return std::make_unique<ManualSource>(); }, {});
    for (int i = 0; i < 4; ++i)
        list.Add(std::make_shared<NullEncoder>(clock));
    list.StartAll(DefaultPCMFormat);

    // One second of a 440 Hz tone, played round.
    const std::int32_t secondBytes = DefaultPCMFormat.bytesPerSecond();
    std::vector<std::uint8_t> second(static_cast<std::size_t>(secondBytes));
    for (std::int32_t frame = 0; frame < secondBytes / 4; ++frame) {
        const auto sample = std::int16_t(16000 * std::sin(2 * M_PI * 440 * frame / 44100.0));
        for (int c = 0; c < 2; ++c) {
            second[std::size_t(frame * 4 + c * 2)] = std::uint8_t(sample & 0xff);
            second[std::size_t(frame * 4 + c * 2 + 1)] = std::uint8_t((sample >> 8) & 0xff);
        }
    }
    const std::int64_t total = std::int64_t(kSeconds) * secondBytes;
    double wallSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < total; done += kBlockBytes) {
            const std::int64_t offset = done % secondBytes;
            list.PipelineData(second.data() + offset, kBlockBytes);
        }
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["realtime_factor"] = kSeconds * double(state.iterations()) / wallSeconds;
    state.SetBytesProcessed(total * state.iterations());
}
BENCHMARK(BM_FanOutTenMinutesToFourNullEncoders)->Unit(benchmark::kMillisecond);

constexpr double kGoal = 1.05;

// The encoders' timers never tick here: nothing starts or reconnects by itself.
class StillTimers final : public EncoderTimers
{
public:
    std::shared_ptr<void> Every(int, std::function<void()>) override { return nullptr; }
};

// CPU seconds of oggenc (even encoders) and lame (odd ones) on rawFile, one
// run per encoder of ours, each on that encoder's settings: the same work, so
// a disturbance of the machine weighs on both sides alike.
double theirSeconds(const QString& rawFile, int encoders)
{
    QTemporaryDir folder;
    double total = 0;
    for (int i = 0; i < encoders; ++i) {
        const double seconds =
            i % 2 == 0
                ? bench::childCpuSeconds(QStringLiteral("oggenc"),
                                         {"-Q", "-r", "-B", "16", "-C", "2", "-R", "44100", "-q",
                                          "4", "-o", folder.filePath(QStringLiteral("out.ogg")),
                                          rawFile})
                : bench::childCpuSeconds(QStringLiteral("lame"),
                                         {"--silent", "--noreplaygain", "-r", "-s", "44.1",
                                          "--bitwidth", "16", "--signed", "--little-endian", "-m",
                                          "j", "--cbr", "-b", "128", "-q", "3", "-t", rawFile,
                                          folder.filePath(QStringLiteral("out.mp3"))});
        if (seconds <= 0)
            return -1;
        total += seconds;
    }
    return total;
}

void BM_FanOutToOggAndMp3Encoders(benchmark::State& state)
{
    const int encoders = int(state.range(0));
    const int seconds = int(state.range(1));
    const QByteArray pcm = bench::musicLikePcm((seconds + 59) / 60)
                               .left(qsizetype(seconds) * DefaultPCMFormat.bytesPerSecond());
    SystemClock clock;
    ManualMainLoop loop;
    HttpWorker http(loop);
    StreamerFactory streamers(clock, http);
    OggSerialNumbers serials{Random(1)};
    StillTimers timers;
    QTemporaryDir archive;
    EncoderServices services{
        clock, streamers, serials, timers, QStringLiteral(KELVO_DRIVER_FOLDER), archive.path()};
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr ogg = document.GetSection(QStringLiteral("Ogg"));
    ogg->WriteBool(QStringLiteral("NoServer"), true);
    ogg->GetSection(QStringLiteral("Converter"))->WriteFloat(QStringLiteral("Quality"), 4.0);
    const ConfigDocPtr mp3 = document.GetSection(QStringLiteral("Mp3"));
    mp3->WriteInteger(QStringLiteral("ServerType"), TEncoder_mp3_base::kNoServer);
    const ConfigDocPtr mp3Converter = mp3->GetSection(QStringLiteral("Converter"));
    mp3Converter->WriteInteger(QStringLiteral("SampleRate"), 44100);
    mp3Converter->WriteInteger(QStringLiteral("BitRate"), 128000);

    TEncoderList list(loop, [](int) { return std::make_unique<ManualSource>(); }, {});
    QStringList failures;
    for (int i = 0; i < encoders; ++i) {
        std::shared_ptr<TEncoder> encoder;
        if (i % 2 == 0)
            encoder = std::make_shared<TEncoder_ogg>(services);
        else
            encoder = std::make_shared<TEncoder_mp3_plain>(services);
        encoder->SetLogger([&](const QString& text, const QString&, int level) {
            if (level == 0)
                failures << text;
        });
        encoder->Load(i % 2 == 0 ? *ogg : *mp3);
        list.Add(encoder);
    }
    QTemporaryDir scratch;
    const QString raw = scratch.filePath(QStringLiteral("input.raw"));
    if (!bench::writePcmFile(raw, pcm)) {
        state.SkipWithError("cannot write the PCM file");
        return;
    }
    const auto ours = [&] {
        const double start = bench::processCpuSeconds();
        list.StartAll(DefaultPCMFormat);
        for (qsizetype offset = 0; offset + kBlockBytes <= pcm.size(); offset += kBlockBytes)
            list.PipelineData(reinterpret_cast<const std::uint8_t*>(pcm.constData()) + offset,
                              kBlockBytes);
        list.StopAll();
        return failures.isEmpty() ? bench::processCpuSeconds() - start : -1.0;
    };
    for (auto _ : state) {
        const auto figures =
            bench::runPairs(bench::benchPairs(), ours, [&] { return theirSeconds(raw, encoders); });
        if (!figures) {
            const QString why = failures.isEmpty() ? QStringLiteral("oggenc or lame failed")
                                                   : failures.join(QStringLiteral("; "));
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        bench::reportPairs(state, *figures, "theirs", kGoal);
        state.counters["core_share"] = figures->oursMedian / seconds;
    }
}
BENCHMARK(BM_FanOutToOggAndMp3Encoders)
    ->Args({2, 10})
    ->Args({24, 120})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace kelvo

BENCHMARK_MAIN();
