#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kelvo::test {

// Short files made by sox and lame, once per test process, in a temporary folder.
class AudioFixtures
{
public:
    static constexpr double kToneSeconds = 3.0;
    // Peak of the tone; its RMS level at full volume is this over the square root of two.
    static constexpr double kToneAmplitude = 0.5;

    static AudioFixtures& instance();

    // A 440 Hz stereo tone of kToneSeconds at 44.1 kHz: "wav", "mp3" (lame) or "ogg".
    QString tone(const QString& format);
    // Bytes that are no audio at all, under a name that says MP3.
    QString damaged();
    QString missing() const;
    QString folder() const { return m_dir.path(); }

private:
    AudioFixtures() = default;

    QTemporaryDir m_dir;
};

// Runs a tool to its end; fails the calling test with its output when it does not succeed.
QString runTool(const QString& program, const QStringList& arguments);

} // namespace kelvo::test
