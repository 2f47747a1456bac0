#include "bench/BenchPcm.h"
#include "broadcaster/engine/TConverter_mp3_plain.h"
#include "broadcaster/model/IConfigDoc.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

// MP3 encoding of the same PCM at the same settings (128 kb/s CBR, joint
// stereo, LAME's quality 3) through our converter and its driver and through
// the lame program, timed in one run; the "ratio" counter is ours divided by
// lame's (the aim is 1.05 or less). Both are measured in CPU seconds, which a
// busy machine disturbs far less than the wall clock. Argument: minutes.
namespace {

constexpr int kBitRate = 128000;
constexpr int kBlockBytes = 8820; // 50 ms of capture

double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ourSeconds(const QByteArray& pcm, std::int64_t& outputBytes)
{
    kelvo::TConverter_mp3_plain converter(QStringLiteral(KELVO_DRIVER_FOLDER));
    converter.setConfigured(kelvo::TMP3Format{kBitRate, 44100, 2});
    const double start = cpuSeconds(RUSAGE_SELF);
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
    return cpuSeconds(RUSAGE_SELF) - start;
}

double lameSeconds(const QString& rawFile, const QString& mp3File)
{
    QProcess lame;
    const double start = cpuSeconds(RUSAGE_CHILDREN);
    lame.start(QStringLiteral("lame"),
               {"--silent", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                "-m", "j", "--cbr", "-b", QString::number(kBitRate / 1000), "-q", "3", "-t",
                rawFile, mp3File});
    if (!lame.waitForFinished(600000) || lame.exitCode() != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - start;
}

void BM_Mp3EncodeAgainstLame(benchmark::State& state)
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
        const QString mp3 = folder.filePath(QStringLiteral("lame.mp3"));
        const double theirs = lameSeconds(raw, mp3);
        if (ours <= 0 || theirs <= 0) {
            state.SkipWithError(ours <= 0 ? "the MP3 driver did not open" : "lame failed");
            return;
        }
        state.SetIterationTime(ours);
        state.counters["ours_s"] = ours;
        state.counters["lame_s"] = theirs;
        state.counters["ratio"] = ours / theirs;
        state.counters["ours_bytes"] = double(outputBytes);
        state.counters["lame_bytes"] = double(QFile(mp3).size());
    }
}

BENCHMARK(BM_Mp3EncodeAgainstLame)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
