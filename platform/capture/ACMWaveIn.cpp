/*
 * Wraps a CaptureSource made by the injected maker and moves everything it reports, which arrives
 * on the source's own thread, onto the main loop. Open derives the block size and buffer count,
 * numbers the opening, and starts the source with callbacks that carry that number. Close raises
 * the number and then stops the source. post queues work in a closure that holds only a weak
 * pointer to the shared Delivery, so the work runs only while this object lives and its opening is
 * still the current one.
 */
#include "platform/capture/ACMWaveIn.h"

#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"

namespace kelvo {

// Shared between this object and every posted closure: owner is the recorder to call back, and
// opening is the number of the latest Open or Close.
struct TACMWaveIn::Delivery
{
    TACMWaveIn* owner;
    std::uint64_t opening = 0;
};

TACMWaveIn::TACMWaveIn(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog log)
    : m_mainLoop(mainLoop), m_makeSource(std::move(makeSource)), m_log(std::move(log)),
      m_delivery(std::make_shared<Delivery>(Delivery{this}))
{
}

TACMWaveIn::~TACMWaveIn()
{
    Close();
}

// Rounds up and never goes below one, so the defaults give (176400 + 32767) / 32768 = 6 buffers. A
// non-positive sample size gives 0.
int TACMWaveIn::bufferCount(std::int32_t totalBuffer, std::int32_t sampleSize)
{
    if (sampleSize <= 0)
        return 0;
    return std::max(1, (totalBuffer + sampleSize - 1) / sampleSize);
}

void TACMWaveIn::Open(const CaptureFormat& format)
{
    if (m_source)
        return;
    // Below one frame no block could ever be filled.
    if (SampleSize < format.frameBytes())
        throw Error(QStringLiteral("Sound capture: A sample size of %1 bytes holds no whole "
                                   "frame; %2 bytes is the least")
                        .arg(SampleSize)
                        .arg(format.frameBytes()));
    CaptureSettings settings;
    settings.format = format;
    // Rounds the block down to whole frames: 32768 stays 32768 with 4-byte frames, but with 6-byte
    // frames it becomes 5461 * 6 = 32766.
    settings.blockBytes = SampleSize / format.frameBytes() * format.frameBytes();
    settings.bufferCount = bufferCount(TotalBuffer, SampleSize);

    std::unique_ptr<CaptureSource> source = m_makeSource(DeviceID);
    // The number is fixed before start, so even the first callback carries it. Raising it makes
    // work still queued from any earlier opening stale.
    const std::uint64_t opening = ++m_delivery->opening;
    // The overrun count restarts with each opening, so overruns() reports only this opening.
    m_overruns = 0;
    CaptureSource::Callbacks callbacks;
    callbacks.block = [this, opening](QByteArray block) {
        post(opening, [block = std::move(block)](TACMWaveIn& self) {
            if (self.OnData)
                self.OnData(reinterpret_cast<const std::uint8_t*>(block.constData()),
                            std::int32_t(block.size()));
        });
    };
    callbacks.overrun = [this, opening] {
        post(opening, [](TACMWaveIn& self) {
            ++self.m_overruns;
            self.m_log(QStringLiteral("Sound capture: Recording overrun, audio was lost (%1 "
                                      "since the device was opened)")
                           .arg(self.m_overruns));
        });
    };
    callbacks.failed = [this, opening](const QString& reason) {
        post(opening, [reason](TACMWaveIn& self) {
            self.m_log(QStringLiteral("Sound capture: Recording stopped: %1").arg(reason));
            // Close runs here on the main thread, after the source has already ended by itself.
            self.Close();
        });
    };
    // If start throws, m_source is never set, so the recorder stays closed and a later Open can
    // try again.
    source->start(settings, std::move(callbacks));
    m_source = std::move(source);
}

void TACMWaveIn::Close()
{
    if (!m_source)
        return;
    // Blocks already posted belong to this opening and are dropped.
    ++m_delivery->opening;
    // The number was raised before stopping, so anything the source posts while it winds down is
    // dropped as well.
    m_source->stop();
    m_source.reset();
}

void TACMWaveIn::post(std::uint64_t opening, std::function<void(TACMWaveIn&)> work)
{
    // The weak pointer keeps the closure from holding Delivery alive. Once the recorder is
    // destroyed, lock() yields null and the work is skipped.
    m_mainLoop.post([weak = std::weak_ptr<Delivery>(m_delivery), opening, work = std::move(work)] {
        const std::shared_ptr<Delivery> delivery = weak.lock();
        if (delivery && delivery->opening == opening)
            work(*delivery->owner);
    });
}

} // namespace kelvo
