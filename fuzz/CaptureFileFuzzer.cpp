// The WAV or raw file that stands in for the sound card, as a demo, a test
// or a hand may name it. The file source either refuses it with a message
// or plays it in whole blocks: a raw file as it stands, cut to whole frames,
// over and over.
#include "fuzz/ScratchFolder.h"
#include "platform/capture/FileSource.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

using namespace kelvo;

// Every look at it is a second later, so the source delivers its blocks as
// fast as it can, without a wait.
class RunawayClock final : public Clock
{
public:
    std::int64_t nowMs() const override { return m_nowMs += 1000; }
    QDateTime wallTime() const override { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    void sleepFor(std::int64_t) const override {}
    void waitUntil(std::int64_t) const override {}

private:
    mutable std::atomic<std::int64_t> m_nowMs{0};
};

constexpr int kBlockBytes = 1764; // 10 ms of the recording format
constexpr int kBlocks = 3;

class Collector
{
public:
    CaptureSource::Callbacks callbacks()
    {
        CaptureSource::Callbacks c;
        c.block = [this](QByteArray block) {
            std::lock_guard lock(m_mutex);
            if (m_blocks.size() < kBlocks)
                m_blocks.append(std::move(block));
            m_changed.notify_all();
        };
        return c;
    }

    // A source that stops delivering is a hang.
    QList<QByteArray> wait()
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return m_blocks.size() >= kBlocks; }))
            std::abort();
        return m_blocks;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QByteArray> m_blocks;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFolder scratch;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    scratch.put(QStringLiteral("capture.wav"), bytes);
    RunawayClock clock;
    FileSource source(clock, scratch.path(QStringLiteral("capture.wav")));
    Collector collector;
    CaptureSettings settings;
    settings.blockBytes = kBlockBytes;
    try {
        source.start(settings, collector.callbacks());
    } catch (const Error&) {
        return 0; // refused with a message: the sound outcome
    }
    const QList<QByteArray> blocks = collector.wait();
    source.stop();
    QByteArray played;
    for (const QByteArray& block : blocks) {
        if (block.size() != kBlockBytes)
            std::abort();
        played += block;
    }
    const bool wave = bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
    if (!wave) {
        const QByteArray samples = bytes.left(bytes.size() / 4 * 4);
        for (qsizetype i = 0; i < played.size(); ++i) {
            if (played.at(i) != samples.at(i % samples.size()))
                std::abort();
        }
    }
    return 0;
}
