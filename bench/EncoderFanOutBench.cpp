// Fan-out of ten minutes of captured PCM to four null encoders, blocks of
// 50 ms as the capture delivers them; reports the real-time factor.
#include "broadcaster/engine/TEncoder.h"
#include "broadcaster/engine/TEncoderList.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"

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

} // namespace
} // namespace kelvo

BENCHMARK_MAIN();
