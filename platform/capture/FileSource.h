#pragma once

#include "platform/capture/PacedSource.h"

namespace kelvo {

// Plays a WAV file (PCM in the recording format) or a raw file of that
// format in a loop.
class FileSource final : public PacedSource
{
public:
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
