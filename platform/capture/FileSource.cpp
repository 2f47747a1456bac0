#include "platform/capture/FileSource.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

namespace {

// The PCM samples of a RIFF WAVE file; anything but PCM in the recording
// format is refused.
QByteArray wavSamples(const QByteArray& file, const QString& path, const CaptureFormat& format)
{
    const QString notUsable = QStringLiteral("Sound capture: %1 is not %2 Hz %3-bit %4-channel PCM")
                                  .arg(path)
                                  .arg(format.sampleRate)
                                  .arg(format.bitsPerSample)
                                  .arg(format.channels);
    bool formatSeen = false;
    // Chunks begin after the 12-byte header: "RIFF", the size, "WAVE".
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = readLe32(file, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // The fields read are the format tag at 0, channels at 2, rate at 4 and bits at 14, so
            // at least 16 bytes must be present.
            if (size < 16 || body + 16 > file.size())
                throw Error(notUsable);
            const bool pcm = readLe16(file, body) == 1;
            if (!pcm || readLe16(file, body + 2) != format.channels ||
                readLe32(file, body + 4) != std::uint32_t(format.sampleRate) ||
                readLe16(file, body + 14) != format.bitsPerSample)
                throw Error(notUsable);
            formatSeen = true;
        } else if (id == "data") {
            // A data chunk is refused unless a matching fmt chunk came before it.
            if (!formatSeen)
                throw Error(notUsable);
            // Recorders that could not seek write a size too large; take
            // what is there.
            return file.mid(body, std::min(size, file.size() - body));
        }
        // Chunks are padded to even length: a 3-byte chunk takes 8 + 3 + 1 bytes.
        at = body + size + (size & 1);
    }
    throw Error(notUsable);
}

} // namespace

FileSource::FileSource(Clock& clock, QString path) : PacedSource(clock), m_path(std::move(path)) {}

void FileSource::prepare(const CaptureSettings& settings)
{
    QByteArray contents;
    try {
        contents = readWholeFile(m_path, kCaptureFileCap);
    } catch (const Error& error) {
        throw Error(QStringLiteral("Sound capture: ") + error.text());
    }
    const bool wave =
        contents.size() >= 12 && contents.startsWith("RIFF") && contents.mid(8, 4) == "WAVE";
    m_audio = wave ? wavSamples(contents, m_path, settings.format) : contents;
    // A trailing partial frame is cut off: 4001 raw bytes with 4-byte frames keep 4000.
    m_audio.truncate(m_audio.size() / settings.format.frameBytes() * settings.format.frameBytes());
    if (m_audio.isEmpty())
        throw Error(QStringLiteral("Sound capture: %1 holds no audio").arg(m_path));
    m_position = 0;
}

void FileSource::fill(QByteArray& block)
{
    char* out = block.data();
    qsizetype left = block.size();
    while (left > 0) {
        // Copies at most up to the end of the audio. With 3000 bytes, a 2000-byte block and
        // position 2000, it copies 1000, wraps, copies 1000 more and ends at 1000.
        const qsizetype n = std::min(left, m_audio.size() - m_position);
        std::memcpy(out, m_audio.constData() + m_position, n);
        out += n;
        left -= n;
        m_position = (m_position + n) % m_audio.size();
    }
}

} // namespace kelvo
