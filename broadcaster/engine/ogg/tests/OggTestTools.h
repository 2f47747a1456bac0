#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// 16-bit stereo PCM of a sine tone (half scale) at 44100 Hz, continuing
// from startFrame so consecutive blocks join.
QByteArray toneBlock(double hz, int frames, std::int64_t startFrame);

struct ToolRun
{
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs a program to its end (bounded to timeoutMs).
ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// The tone frequency of a 16-bit WAV file (left channel, zero crossings),
// or -1 when the file is no such WAV or too short.
double toneFrequency(const QString& wavFile);

// ogginfo's words on a file; exit code 0 means it found no errors.
ToolRun ogginfo(const QString& file);

// Decodes with oggdec into wavFile; true when oggdec reported success.
bool oggdec(const QString& file, const QString& wavFile);

} // namespace kelvo::test
