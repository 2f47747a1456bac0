#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kelvo::test {

// 16-bit interleaved PCM of a sine tone at half scale, all channels alike.
QByteArray sinePcm(int sampleRate, int channels, double seconds, double frequency);

// The frequency (Hz) with the most energy between 50 Hz and 5 kHz in the
// middle second of mono 16-bit PCM.
double dominantFrequency(const QByteArray& monoPcm, int sampleRate);

bool haveFfprobe();
// Runs a program to its end (60 s at most); its standard output, or a test
// failure with its errors.
QByteArray runTool(const QString& program, const QStringList& arguments);
QJsonObject ffprobeJson(const QStringList& arguments, const QString& file);
// The audio of one stream decoded to mono 16-bit PCM at its own rate.
QByteArray decodeMono(const QString& file, int audioStream = 0);
// The bytes of a packet from ffprobe's -show_data hex dump.
QByteArray bytesOfHexDump(const QString& dump);

// Stream configurations libavcodec can make.
WmStreamConfig wmaStream(std::uint16_t number, std::uint32_t sampleRate, std::uint16_t channels,
                         std::uint32_t bitrate, std::uint16_t formatTag = 0x161);
WmStreamConfig scriptStream(std::uint16_t number);
// A script command sample: type, zero, command, zero in UTF-16LE.
QByteArray scriptSample(const QString& type, const QString& command);

} // namespace kelvo::test
