#pragma once

#include "platform/capture/PacedSource.h"
#include "platform/core/AtomicFile.h"

namespace kelvo {

// Plays a WAV file (PCM in the recording format) or a raw file of that
// format in a loop.
class FileSource final : public PacedSource
{
public:
    // The file is held whole in memory: six minutes of 44.1 kHz 16-bit
    // stereo, far more than a test or demo loop needs.
    static constexpr FileSizeCap kCaptureFileCap{64 * 1024 * 1024, "a capture file"};

    FileSource(Clock& clock, QString path);

protected:
    void prepare(const CaptureSettings& settings) override;
    void fill(QByteArray& block) override;

private:
    QString m_path;
    QByteArray m_audio;
    qsizetype m_position = 0;
};

} // namespace kelvo
