#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/engine/encoder/TEncoder.h"
#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/model/TSongInfo.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

// An encoder that queues its input for a sender thread, as a streamer's
// socket thread drains what the encoder queued.
class QueueingEncoder final : public TEncoder
{
public:
    static constexpr PluginInfo kInfo{"Queueing", "", 0, "{Q}", nullptr};

    explicit QueueingEncoder(Clock& clock)
        : TEncoder(clock), queue(std::make_shared<TBuffer>(5, 1024))
    {
    }
    ~QueueingEncoder() override { Finish(); }
    const PluginInfo& GetPluginInfo() override { return kInfo; }

    IBufferPtr queue;
    std::atomic<int> songs{0};

protected:
    void DoStart(const TPCMFormat&) override {}
    void DoStop() override { queue->Flush(); }
    void DoEncode(const std::uint8_t* data, std::int32_t size) override
    {
        queue->Write(data, size);
    }
    void DoSongChange(ISongInfo&) override { ++songs; }
};

std::uint64_t checksum(std::uint64_t sum, const std::uint8_t* data, std::int32_t size)
{
    for (std::int32_t i = 0; i < size; ++i)
        sum = sum * 131 + data[i];
    return sum;
}

// Block b of the feed.
void fillBlock(std::vector<std::uint8_t>& block, int b)
{
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(b * 31 + int(i));
}

// The checksum of the first bytes of a feed of blocks.
std::uint64_t feedChecksum(int blocks, std::int32_t blockBytes, std::int64_t bytes)
{
    std::vector<std::uint8_t> block(static_cast<std::size_t>(blockBytes));
    std::uint64_t sum = 0;
    for (int b = 0; b < blocks; ++b) {
        fillBlock(block, b);
        const std::int64_t offset = std::int64_t(b) * blockBytes;
        const std::int32_t take = std::int32_t(std::min<std::int64_t>(blockBytes, bytes - offset));
        if (take > 0)
            sum = checksum(sum, block.data(), take);
    }
    return sum;
}

TEST(EncoderListThreadTest, FanOutUnderTheLocksReachesEveryEncoderWhole)
{
    SystemClock clock;
    ManualMainLoop loop;
    TEncoderList list(loop, [](int) { return std::make_unique<ManualSource>(); }, {});
    std::vector<std::shared_ptr<QueueingEncoder>> encoders;
    for (int i = 0; i < 4; ++i) {
        encoders.push_back(std::make_shared<QueueingEncoder>(clock));
        list.Add(encoders.back());
    }
    list.StartAll(DefaultPCMFormat);

    constexpr int kBlocks = 400;
    constexpr int kBlockBytes = 1102; // not whole frames: the list aligns them
    std::atomic<bool> fed{false};
    std::vector<std::uint8_t> block(kBlockBytes);
    std::int64_t sentBytes = 0;

    std::vector<std::uint64_t> got(encoders.size(), 0);
    std::vector<std::int64_t> gotBytes(encoders.size(), 0);
    std::vector<std::thread> senders;
    for (std::size_t n = 0; n < encoders.size(); ++n) {
        senders.emplace_back([&, n] {
            std::uint8_t chunk[700];
            for (;;) {
                const bool done = fed.load();
                std::int32_t read;
                while ((read = encoders[n]->queue->Read(chunk, sizeof chunk)) > 0) {
                    got[n] = checksum(got[n], chunk, read);
                    gotBytes[n] += read;
                }
                if (done && encoders[n]->queue->IsEmpty())
                    return;
                std::this_thread::yield();
            }
        });
    }
    // The encoders window walks the list while audio flows.
    std::atomic<int> windowRounds{0};
    std::thread window([&] {
        while (!fed.load()) {
            list.Lock();
            for (int i = 0; i < list.Count(); ++i)
                list.GetItem(i)->GetStatus();
            list.Unlock();
            TSongInfo song(1, QStringLiteral("n/a"));
            list.SongChange(song);
            ++windowRounds;
        }
    });

    for (int b = 0; b < kBlocks; ++b) {
        fillBlock(block, b);
        list.PipelineData(block.data(), kBlockBytes);
        sentBytes += kBlockBytes;
    }
    // A fast feed can finish before the window's first round; songs must
    // reach active encoders, so wait for one round before stopping.
    while (windowRounds.load() == 0)
        std::this_thread::yield();
    list.StopAll(); // flushes the queues
    fed = true;
    window.join();
    for (std::thread& t : senders)
        t.join();

    // Everything but the waiting tail of fewer than four bytes arrives.
    const std::int64_t whole = sentBytes - sentBytes % 4;
    const std::uint64_t expected = feedChecksum(kBlocks, kBlockBytes, whole);
    for (std::size_t n = 0; n < encoders.size(); ++n) {
        EXPECT_EQ(gotBytes[n], whole) << n;
        EXPECT_EQ(got[n], expected) << n;
        EXPECT_GT(encoders[n]->songs.load(), 0);
    }
}

} // namespace
} // namespace kelvo
