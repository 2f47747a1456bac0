#pragma once

#include "audio_manager/engine/Id3v1Tag.h"
#include "audio_manager/engine/MpegFrameHeader.h"

class QIODevice;

namespace kelvo {

// What the manager reads from an MP3 or MP2 file itself: the first frame
// header, a Xing header, the ID3v1 tag and an estimate of the duration.
class AudioInfo
{
public:
    static constexpr qint64 kSearchLimit = 10240;

    void clear();
    // Throws kelvo::Error when the file cannot be opened or is no regular file.
    void loadFromFile(const QString& path);
    // Analyses size bytes from the device's position.
    void loadFromStream(QIODevice& device, qint64 size);

    const MpegFrameHeader& header() const { return m_header; }
    const Id3v1Tag& tag() const { return m_tag; }
    Id3v1Tag& tag() { return m_tag; }
    // From the start of the region; -1 when none was found.
    qint64 firstFrame() const { return m_firstFrame; }
    bool isVbr() const { return m_isVbr; }
    // An estimate in whole seconds times 1000, also from a header that did
    // not prove to be a frame: 0 when no bitrate was found, negative when
    // the last bytes tried held a forbidden one.
    qint64 durationMs() const { return m_durationMs; }
    qint64 fileSize() const { return m_fileSize; }

private:
    qint64 skipId3v2(QIODevice& device, qint64 start, qint64 size) const;
    void findFirstFrame(QIODevice& device, qint64 start, qint64 from, qint64 size);
    void confirmFrame(QIODevice& device, qint64 start, qint64 size);
    void readXing(QIODevice& device, qint64 start, qint64 size);

    MpegFrameHeader m_header;
    Id3v1Tag m_tag;
    qint64 m_firstFrame = -1;
    bool m_isVbr = false;
    qint64 m_durationMs = 0;
    qint64 m_fileSize = -1;
};

} // namespace kelvo
