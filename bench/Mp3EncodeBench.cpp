#include "bench/BenchCpu.h"
#include "bench/BenchPairs.h"
#include "bench/BenchPcm.h"
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"
#include "broadcaster/model/IConfigDoc.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// MP3 encoding of the same PCM at the same settings (128 kb/s CBR, joint
// stereo, LAME's quality 3) through our converter and its driver, in this
// process, and through the lame program with its ReplayGain analysis off
// (our encoder does none), in CPU seconds of each: ours from getrusage of
// this process, lame's from getrusage of its finished child. "ratio" is ours
// divided by lame's in each of seven or more interleaved pairs
// (KELVO_BENCH_PAIRS); the median is held to the goal of 1.05 or less, and
// the spread tells how far the machine drifted. Argument: seconds of audio.
namespace {

constexpr double kGoal = 1.05;
constexpr int kBitRate = 128000;
constexpr int kBlockBytes = 8820; // 50 ms of capture

double ourSeconds(const QByteArray& pcm, std::int64_t& outputBytes)
{
    kelvo::TConverter_mp3_plain converter(QStringLiteral(KELVO_DRIVER_FOLDER));
    converter.setConfigured(kelvo::TMP3Format{kBitRate, 44100, 2});
    const double start = kelvo::bench::processCpuSeconds();
    converter.Open(kelvo::DefaultPCMFormat);
    if (!converter.IsOpen())
        return -1;
    for (qsizetype offset = 0; offset < pcm.size(); offset += kBlockBytes) {
        kelvo::IChunkPtr chunk;
        const auto size =
            static_cast<std::int32_t>(std::min<qsizetype>(kBlockBytes, pcm.size() - offset));
        converter.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()) + offset, size,
                         chunk);
        if (chunk)
            outputBytes += chunk->GetSize();
    }
    converter.Close();
    return kelvo::bench::processCpuSeconds() - start;
}

double lameSeconds(const QString& rawFile, const QString& mp3File)
{
    return kelvo::bench::childCpuSeconds(QStringLiteral("lame"),
                                         {"--silent", "--noreplaygain", "-r", "-s", "44.1",
                                          "--bitwidth", "16", "--signed", "--little-endian", "-m",
                                          "j", "--cbr", "-b", QString::number(kBitRate / 1000),
                                          "-q", "3", "-t", rawFile, mp3File});
}

void BM_Mp3EncodeAgainstLame(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    const QByteArray pcm = kelvo::bench::musicLikePcm((seconds + 59) / 60)
                               .left(qsizetype(seconds) * kelvo::DefaultPCMFormat.bytesPerSecond());
    QTemporaryDir folder;
    const QString raw = folder.filePath(QStringLiteral("input.raw"));
    if (!kelvo::bench::writePcmFile(raw, pcm)) {
        state.SkipWithError("cannot write the PCM file");
        return;
    }
    const QString theirFile = folder.filePath(QStringLiteral("lame.mp3"));
    for (auto _ : state) {
        std::int64_t outputBytes = 0;
        const auto figures = kelvo::bench::runPairs(
            kelvo::bench::benchPairs(),
            [&] {
                outputBytes = 0;
                return ourSeconds(pcm, outputBytes);
            },
            [&] { return lameSeconds(raw, theirFile); });
        if (!figures) {
            state.SkipWithError("the MP3 driver did not open, or lame failed");
            return;
        }
        kelvo::bench::reportPairs(state, *figures, "lame", kGoal);
        state.counters["ours_bytes"] = double(outputBytes);
        state.counters["lame_bytes"] = double(QFile(theirFile).size());
    }
}

BENCHMARK(BM_Mp3EncodeAgainstLame)
    ->Arg(10)
    ->Arg(600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
