#include "audio_manager/engine/AudioInfo.h"

#include "audio_manager/engine/RegularFile.h"
#include "platform/core/ByteOrder.h"

#include <QFile>
#include <cmath>

namespace kelvo {
namespace {

constexpr qint64 kFirstBlock = 128;
constexpr qint64 kOverlap = 4;
constexpr qint64 kId3v2HeaderSize = 10;

QByteArray readAt(QIODevice& device, qint64 position, qint64 count)
{
    if (!device.seek(position))
        return {};
    return device.read(count);
}

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

} // namespace

void AudioInfo::clear()
{
    m_header = MpegFrameHeader();
    m_tag = Id3v1Tag();
    m_firstFrame = -1;
    m_isVbr = false;
    m_durationMs = 0;
    m_fileSize = -1;
}

void AudioInfo::loadFromFile(const QString& path)
{
    clear();
    if (path.trimmed().isEmpty())
        return;
    QFile file;
    openRegularFile(file, path, QIODevice::ReadOnly);
    loadFromStream(file, file.size());
    m_fileSize = file.size();
}

void AudioInfo::loadFromStream(QIODevice& device, qint64 size)
{
    clear();
    const qint64 start = device.pos();
    size = std::max<qint64>(0, std::min(size, device.size() - start));
    findFirstFrame(device, start, skipId3v2(device, start, size), size);
    confirmFrame(device, start, size);
    if (m_header.valid())
        readXing(device, start, size);
    const qint64 tagFrom = m_header.valid() ? m_firstFrame + m_header.frameLength() : 0;
    if (tagFrom < size && device.seek(start + tagFrom))
        m_tag.readFromStream(device, size - tagFrom);
    // Only an estimate, from the header as the search left it, valid or not:
    // the player measures the real length, so a file whose frames this search
    // misses still gets its chance. Negative when the last sync-like bytes
    // tried held a forbidden bitrate; 0 only when no bitrate is known at all.
    if (!m_isVbr && m_header.bitrate() != 0) {
        const qint64 audio = size - m_firstFrame - (m_tag.present() ? Id3v1Tag::kSize : 0);
        m_durationMs = 1000 * (audio * 8 / (qint64(m_header.bitrate()) * 1000));
    }
}

// Leading ID3v2 tags declare their sizes; the frames begin after the last
// of them. Taggers that append rather than replace leave several, and a
// picture in one of them holds bytes that look like frame headers.
qint64 AudioInfo::skipId3v2(QIODevice& device, qint64 start, qint64 size) const
{
    qint64 at = 0;
    while (at + kId3v2HeaderSize <= size) {
        const QByteArray head = readAt(device, start + at, kId3v2HeaderSize);
        if (head.size() < kId3v2HeaderSize || !head.startsWith("ID3"))
            break;
        qint64 body = 0;
        for (int i = 6; i < 10; ++i) {
            const auto byte = static_cast<unsigned char>(head.at(i));
            if (byte & 0x80)
                return at;
            body = (body << 7) | byte;
        }
        const bool footer = (static_cast<unsigned char>(head.at(5)) & 0x10) != 0;
        const qint64 end = at + kId3v2HeaderSize + body + (footer ? kId3v2HeaderSize : 0);
        // A size running past the file is no tag to trust: search from here.
        if (end > size)
            break;
        at = end;
    }
    return at;
}

void AudioInfo::findFirstFrame(QIODevice& device, qint64 start, qint64 from, qint64 size)
{
    // Blocks overlap by four bytes, so a header across two blocks is seen.
    const qint64 budget = std::min(size - from, kSearchLimit);
    if (budget <= 0)
        return;
    QByteArray block = readAt(device, start + from, std::min(kFirstBlock, budget));
    qint64 blockAt = from;
    qint64 consumed = block.size();
    while (!block.isEmpty()) {
        const qsizetype hit = m_header.findFrame(bytesOf(block), block.size());
        if (hit >= 0) {
            m_firstFrame = blockAt + hit;
            return;
        }
        if (consumed >= budget)
            return;
        const QByteArray more = device.read(std::min(kFirstBlock - kOverlap, budget - consumed));
        if (more.isEmpty())
            return;
        const QByteArray kept = block.right(kOverlap);
        blockAt += block.size() - kept.size();
        block = kept + more;
        consumed += more.size();
    }
}

void AudioInfo::confirmFrame(QIODevice& device, qint64 start, qint64 size)
{
    if (!m_header.valid())
        return;
    const qint64 next = m_firstFrame + m_header.frameLength();
    if (next + 4 >= size)
        return;
    const QByteArray bytes = readAt(device, start + next, 4);
    MpegFrameHeader second;
    if (!second.decode(bytesOf(bytes), bytes.size()))
        m_header.invalidate();
}

void AudioInfo::readXing(QIODevice& device, qint64 start, qint64 size)
{
    const qint64 offset = m_firstFrame + 4 + m_header.sideInfoSize();
    if (offset + 12 >= size)
        return;
    const QByteArray xing = readAt(device, start + offset, 12);
    if (xing.size() < 12 || !xing.startsWith("Xing"))
        return;
    m_isVbr = true;
    const bool framesFlag = (static_cast<unsigned char>(xing.at(7)) & 0x01) != 0;
    const qint64 frames = framesFlag ? qint64(readBe32(xing, 8)) : 0;
    if (m_header.sampleRate() <= 0)
        return;
    // Whole seconds, halves to the even neighbour.
    const double seconds =
        std::nearbyint(double(frames) * m_header.samplesPerFrame() / m_header.sampleRate());
    m_durationMs = qint64(seconds) * 1000;
}

} // namespace kelvo
