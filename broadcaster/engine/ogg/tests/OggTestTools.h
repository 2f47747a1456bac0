#pragma once

#include <QByteArray>
#include <QList>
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

// Runs a program to its end (bounded to timeoutMs), input on its standard input.
ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
                const QByteArray& input = {});

// The tone frequency of a 16-bit WAV file (left channel, zero crossings),
// or -1 when the file is no such WAV or too short.
double toneFrequency(const QString& wavFile);

// ogginfo's words on a file; exit code 0 means it found no errors.
ToolRun ogginfo(const QString& file);

// Decodes with oggdec into wavFile, reading the file in order as a player
// reads a stream; true when oggdec reported success.
bool oggdec(const QString& file, const QString& wavFile);

// The whole Ogg pages the bytes begin with, as the format lays them out (a
// 27-byte header, its segment table, the body); stops at the first bytes
// that are not a whole page, such as one still arriving.
QList<QByteArray> oggPages(const QByteArray& stream);

} // namespace kelvo::test
