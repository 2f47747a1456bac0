#include "bench/BenchPcm.h"
#include "broadcaster/engine/OggSerialNumbers.h"
#include "broadcaster/engine/TConverter_Ogg.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

// Ogg Vorbis encoding of the same PCM at the same quality through our
// converter and through oggenc, timed in one run; the "ratio" counter is
// ours divided by oggenc's (the aim is 1.10 or less). Argument: minutes.
namespace {

constexpr double kQuality = 4.0;
constexpr int kBlockBytes = 8192;

double ourSeconds(const QByteArray& pcm, std::int64_t& outputBytes)
{
    kelvo::OggSerialNumbers serials(kelvo::Random(1));
    kelvo::TConverter_Ogg converter(serials, QString());
    converter.setQuality(kQuality);
    const auto start = std::chrono::steady_clock::now();
    converter.Open(kelvo::DefaultPCMFormat);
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double oggencSeconds(const QString& rawFile, const QString& oggFile)
{
    QProcess oggenc;
    const auto start = std::chrono::steady_clock::now();
    oggenc.start(QStringLiteral("oggenc"),
                 {QStringLiteral("-Q"), QStringLiteral("-r"), QStringLiteral("-B"),
                  QStringLiteral("16"), QStringLiteral("-C"), QStringLiteral("2"),
                  QStringLiteral("-R"), QStringLiteral("44100"), QStringLiteral("-q"),
                  QString::number(kQuality, 'f', 1), QStringLiteral("-o"), oggFile, rawFile});
    if (!oggenc.waitForFinished(600000) || oggenc.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OggEncodeAgainstOggenc(benchmark::State& state)
{
    const QByteArray pcm = kelvo::bench::musicLikePcm(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString raw = folder.filePath(QStringLiteral("input.raw"));
    if (!kelvo::bench::writePcmFile(raw, pcm)) {
        state.SkipWithError("cannot write the PCM file");
        return;
    }
    for (auto _ : state) {
        std::int64_t outputBytes = 0;
        const double ours = ourSeconds(pcm, outputBytes);
        const double theirs = oggencSeconds(raw, folder.filePath(QStringLiteral("oggenc.ogg")));
        if (theirs <= 0) {
            state.SkipWithError("oggenc failed");
            return;
        }
        state.SetIterationTime(ours);
        state.counters["ours_s"] = ours;
        state.counters["oggenc_s"] = theirs;
        state.counters["ratio"] = ours / theirs;
        state.counters["ours_bytes"] = double(outputBytes);
        state.counters["oggenc_bytes"] =
            double(QFile(folder.filePath(QStringLiteral("oggenc.ogg"))).size());
    }
}

BENCHMARK(BM_OggEncodeAgainstOggenc)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
