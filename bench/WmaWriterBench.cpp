/*
 * Times WMA encoding and ASF multiplexing of generated PCM into a file through WmWriter, fed the
 * way the broadcaster feeds it. The profile from profile() is set, the file is named and
 * BeginWriting is called. Then 50 ms audio samples go to stream 0, with a blank 40-byte caption on
 * stream 1 every ten seconds, and Flush and EndWriting close the file. Each argument runs one
 * iteration, timed by hand.
 */
#include "bench/BenchPcm.h"
#include "platform/winmedia/WmWriter.h"
#include "platform/winmedia/WmaStreamEncoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

// WMA encoding and ASF multiplexing of a minute of 44.1 kHz stereo PCM into
// an archive file, in the 50 ms blocks the broadcaster hands the writer.
// Argument: minutes. The "realtime" counter is audio seconds per second.
namespace {

// Bits per second, used both as the audio stream's bitrate and in its WMA format.
constexpr std::uint32_t kBitrate = 128000;
// Sample times count ten million ticks to a second, so one tick is 100 ns.
constexpr std::uint64_t kSecond = 10000000;

kelvo::WmProfilePtr profile()
{
    auto made = std::make_shared<kelvo::WmProfile>();
    kelvo::WmStreamConfig audio;
    audio.kind = kelvo::WmMediaKind::Audio;
    audio.streamNumber = 1;
    audio.bitrate = kBitrate;
    audio.bufferWindow = 3000;
    audio.wave = kelvo::WmaStreamEncoder::formatFor(0x161, 44100, 2, kBitrate);
    made->streams.push_back(audio);
    kelvo::WmStreamConfig script;
    script.kind = kelvo::WmMediaKind::Script;
    script.streamNumber = 2;
    script.bitrate = 1000;
    made->streams.push_back(script);
    return made;
}

void BM_WmaWriterToFile(benchmark::State& state)
{
    const QByteArray pcm = kelvo::bench::musicLikePcm(static_cast<int>(state.range(0)));
    // 8820 bytes: 44100 frames of 4 bytes (16-bit stereo) divided by 20, that is 50 ms of audio.
    const qsizetype block = 44100 * 4 / 20;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.wma"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kelvo::WmWriter writer;
        writer.SetProfile(profile());
        writer.SetOutputFilename(file);
        writer.BeginWriting();
        for (qsizetype offset = 0; offset < pcm.size(); offset += block) {
            // Byte offset to ticks: 176400 bytes make a second, so offset 8820 gives 500000 ticks,
            // 50 ms.
            const std::uint64_t time = std::uint64_t(offset) * kSecond / (44100 * 4);
            // The last block is shorter when the PCM size is no multiple of 8820, since mid stops
            // at the end.
            writer.WriteSample(0, time, pcm.mid(offset, block));
            // 1764000 bytes are ten seconds, 200 blocks, so captions go with offset 0 and every
            // 200th block after it.
            if (offset % (44100 * 4 * 10) == 0) // a caption every ten seconds
                writer.WriteSample(1, time, QByteArray(40, '\0'));
        }
        writer.Flush();
        writer.EndWriting();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        // range(0) is taken as minutes: 10 minutes written in 6 seconds gives 100.
        state.counters["realtime"] = 60.0 * double(state.range(0)) / seconds;
        state.counters["file_bytes"] = double(QFile(file).size());
    }
}

BENCHMARK(BM_WmaWriterToFile)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
