/*
 * Measures peak levels of 16-bit stereo frames and keeps them in two rings of doubles stored in
 * TChunks. Feed tracks per-channel peaks, and after every m_updateBytes of audio takeReading turns
 * them into a falling dB level written into the rings. GetLevels reads an older slot, which gives
 * the display its delay. Prepare sizes the rings and byte thresholds, and Feed has no effect
 * before it. Followers are called back after each RefreshMs of fed audio.
 */
#include "broadcaster/engine/pcm/TVUMeter.h"

#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/engine/pcm/TChunk.h"
#include "broadcaster/engine/pcm/dButils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kelvo {

namespace {

constexpr double kFloorDb = -255;
constexpr std::int32_t kFrameBytes = 4;

double* entries(const IChunkPtr& ring)
{
    return reinterpret_cast<double*>(ring->GetData());
}

// A large enough ring is kept with its entries; a new one is filled with the floor and given its
// full size.
IChunkPtr prepareRing(IChunkPtr ring, std::int32_t length)
{
    const std::int32_t bytes = length * std::int32_t(sizeof(double));
    if (ring && ring->GetCapacity() >= bytes)
        return ring;
    ring = std::make_shared<TChunk>(bytes);
    std::fill_n(entries(ring), length, kFloorDb);
    ring->SetSize(bytes);
    return ring;
}

} // namespace

TVUMeter::TVUMeter()
{
    SetDecayTime(m_decayTime);
}

void TVUMeter::Reset()
{
    m_leftLevel = kFloorDb;
    m_rightLevel = kFloorDb;
    Prepare();
}

void TVUMeter::Prepare()
{
    // E.g. 40 updates per second and Delay 500 give 20 entries; a result of 0 is raised to 1.
    m_ringLength = static_cast<std::int32_t>(std::nearbyint(UpdatesPerSecond / 1000.0 * Delay));
    if (m_ringLength == 0)
        m_ringLength = 1;
    m_leftRing = prepareRing(std::move(m_leftRing), m_ringLength);
    m_rightRing = prepareRing(std::move(m_rightRing), m_ringLength);
    if (m_ringPos >= m_ringLength)
        m_ringPos = 0;
    SetDecayTime(m_decayTime);
    m_updateBytes = static_cast<std::int32_t>(MsToBytes(WaveFormat, 1000 / UpdatesPerSecond));
    m_refreshBytes = static_cast<std::int32_t>(MsToBytes(WaveFormat, RefreshMs));
}

void TVUMeter::SetDecayTime(std::int32_t ms)
{
    m_decayTime = ms;
    // Decibels dropped per reading; 1000 ms at 40 updates per second gives 1.0.
    m_decayStep = (1000.0 / m_decayTime) * (40.0 / UpdatesPerSecond);
}

void TVUMeter::Feed(const void* data, std::int32_t size)
{
    if (!data || size <= 0 || !m_leftRing)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    double leftPeak = 0;
    double rightPeak = 0;
    // Each 4-byte frame becomes a left and a right sample; a trailing partial frame is skipped.
    // Peaks start at zero on each call.
    for (std::int32_t i = 0; i + kFrameBytes <= size; i += kFrameBytes) {
        std::int16_t sample[2];
        std::memcpy(sample, bytes + i, sizeof sample);
        leftPeak = std::max(leftPeak, std::abs(double(sample[0])));
        rightPeak = std::max(rightPeak, std::abs(double(sample[1])));
        m_counter += kFrameBytes;
        if (m_counter >= m_updateBytes) {
            takeReading(leftPeak, rightPeak);
            leftPeak = 0;
            rightPeak = 0;
        }
    }
    tellFollowers(size);
}

void TVUMeter::tellFollowers(std::int32_t fed)
{
    m_sinceRefresh += fed;
    if (m_sinceRefresh < m_refreshBytes || m_followers->list.empty())
        return;
    m_sinceRefresh = 0;
    // A refresh may end its own or another's following.
    const std::vector<Follower> followers = m_followers->list;
    for (const Follower& follower : followers)
        follower.refresh();
}

std::shared_ptr<void> TVUMeter::Follow(std::function<void()> refresh)
{
    // Ids only grow, so a released handle never removes a later follower.
    const int id = ++m_followers->lastId;
    m_followers->list.push_back({id, std::move(refresh)});
    // The handle owns the id; its deleter reaches the list through a weak pointer and skips it
    // once the meter is gone.
    return std::shared_ptr<int>(
        new int(id), [weak = std::weak_ptr<Followers>(m_followers)](int* key) {
            if (const auto followers = weak.lock())
                std::erase_if(followers->list, [key](const Follower& f) { return f.id == *key; });
            delete key;
        });
}

void TVUMeter::takeReading(double leftPeak, double rightPeak)
{
    // The level falls at most one decay step per reading but rises at once to a louder peak.
    m_leftLevel = std::max(m_leftLevel - m_decayStep, AmplitudeToDB(leftPeak));
    m_rightLevel = std::max(m_rightLevel - m_decayStep, AmplitudeToDB(rightPeak));
    m_leftLevel = std::clamp(m_leftLevel, kFloorDb, 0.0);
    m_rightLevel = std::clamp(m_rightLevel, kFloorDb, 0.0);
    // Stored as positive whole decibels, e.g. -6.4 dB becomes 6.
    entries(m_leftRing)[m_ringPos] = std::abs(std::nearbyint(m_leftLevel));
    entries(m_rightRing)[m_ringPos] = std::abs(std::nearbyint(m_rightLevel));
    if (++m_ringPos >= m_ringLength)
        m_ringPos = 0;
    m_counter = 0;
}

void TVUMeter::GetLevels(double& left, double& right) const
{
    if (!m_leftRing) {
        left = kFloorDb;
        right = kFloorDb;
        return;
    }
    // Reads the entry written ringLength - 1 readings ago, e.g. 19 back of 20; with one entry it
    // is the latest.
    std::int32_t index = m_ringPos + 1;
    if (index >= m_ringLength)
        index = 0;
    left = entries(m_leftRing)[index];
    right = entries(m_rightRing)[index];
}

// Feed then ignores data and GetLevels reports the floor until Prepare makes new rings.
void TVUMeter::FreeRings()
{
    m_leftRing.reset();
    m_rightRing.reset();
}

} // namespace kelvo
