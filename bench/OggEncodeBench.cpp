#include "bench/BenchCpu.h"
#include "bench/BenchPairs.h"
#include "bench/BenchPcm.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Ogg Vorbis encoding of the same PCM at the same quality through our
// converter, in this process, and through oggenc, in CPU seconds of each:
// ours from getrusage of this process, oggenc's from getrusage of its
// finished child (so neither side's waiting counts, and a busy machine
// disturbs the figure far less than the wall clock). "ratio" is ours
// divided by oggenc's in each of seven or more interleaved pairs
// (KELVO_BENCH_PAIRS); the median is held to the goal of 1.05 or less, and
// the spread tells how far the machine drifted. Argument: seconds of audio.
namespace {

constexpr double kGoal = 1.05;
constexpr double kQuality = 4.0;
constexpr int kBlockBytes = 8192;

double ourSeconds(const QByteArray& pcm, std::int64_t& outputBytes)
{
    kelvo::OggSerialNumbers serials(kelvo::Random(1));
    kelvo::TConverter_Ogg converter(serials, QString());
    converter.setQuality(kQuality);
    const double start = kelvo::bench::processCpuSeconds();
    converter.Open(kelvo::DefaultPCMFormat);
    if (!converter.IsOpen())
        return -1;
    for (qsizetype offset = 0; offset < pcm.size(); offset += kBlockBytes) {
        kelvo::IChunkPtr unused;
        const auto size =
            static_cast<std::int32_t>(std::min<qsizetype>(kBlockBytes, pcm.size() - offset));
        converter.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()) + offset, size,
                         unused);
        while (kelvo::IChunkPtr chunk = converter.GetOutputChunk())
            outputBytes += chunk->GetSize();
    }
    converter.EndStream();
    while (kelvo::IChunkPtr chunk = converter.GetOutputChunk())
        outputBytes += chunk->GetSize();
    return kelvo::bench::processCpuSeconds() - start;
}

double oggencSeconds(const QString& rawFile, const QString& oggFile)
{
    return kelvo::bench::childCpuSeconds(
        QStringLiteral("oggenc"),
        {QStringLiteral("-Q"), QStringLiteral("-r"), QStringLiteral("-B"), QStringLiteral("16"),
         QStringLiteral("-C"), QStringLiteral("2"), QStringLiteral("-R"), QStringLiteral("44100"),
         QStringLiteral("-q"), QString::number(kQuality, 'f', 1), QStringLiteral("-o"), oggFile,
         rawFile});
}

void BM_OggEncodeAgainstOggenc(benchmark::State& state)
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
    const QString theirFile = folder.filePath(QStringLiteral("oggenc.ogg"));
    for (auto _ : state) {
        std::int64_t outputBytes = 0;
        const auto figures = kelvo::bench::runPairs(
            kelvo::bench::benchPairs(),
            [&] {
                outputBytes = 0;
                return ourSeconds(pcm, outputBytes);
            },
            [&] { return oggencSeconds(raw, theirFile); });
        if (!figures) {
            state.SkipWithError("the Vorbis libraries did not load, or oggenc failed");
            return;
        }
        kelvo::bench::reportPairs(state, *figures, "oggenc", kGoal);
        state.counters["ours_bytes"] = double(outputBytes);
        state.counters["oggenc_bytes"] = double(QFile(theirFile).size());
    }
}

BENCHMARK(BM_OggEncodeAgainstOggenc)
    ->Arg(10)
    ->Arg(600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
