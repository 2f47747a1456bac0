#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kelvo::test {

// ffprobe's JSON on a file or URL (-of json plus the arguments); empty when
// ffprobe failed.
QJsonObject ffprobeJson(const QStringList& arguments, const QString& input);

// The bytes of ffprobe's -show_data hex dump.
QByteArray bytesOfHexDump(const QString& dump);

// Decodes the first audio stream into a 16-bit WAV file; true on success.
bool decodeToWav(const QString& input, const QString& wavFile);

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freeLoopbackPort();

// A socket listening on 127.0.0.1 that never accepts: the port is taken,
// and a client's connection stands but nobody answers.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace kelvo::test
