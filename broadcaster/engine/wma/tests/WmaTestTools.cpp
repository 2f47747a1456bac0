/*
 * Test helpers that run ffprobe and ffmpeg as child processes, turn ffprobe's hex dump back into
 * bytes, and hold or find a TCP port on the loopback address. SilentListener owns one socket,
 * which is closed when the listener is destroyed, and freeLoopbackPort builds a listener only to
 * read its port.
 */
#include "broadcaster/engine/wma/tests/WmaTestTools.h"

#include "broadcaster/engine/ogg/tests/OggTestTools.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo::test {

QJsonObject ffprobeJson(const QStringList& arguments, const QString& input)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                              QStringLiteral("json")} +
                      arguments + QStringList{input});
    // The wait is capped at 60 seconds; on timeout the child is killed and reaped, and the result
    // is an empty object.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QByteArray bytesOfHexDump(const QString& dump)
{
    // "00000000: 4300 4100 5000 5400  C.A.P.T." per line: offset, groups of
    // hex digits, two blanks, the characters.
    static const QRegularExpression line(
        QStringLiteral("^[0-9a-fA-F]{8}: ((?:[0-9a-fA-F]{2,4} ?)+)"));
    QByteArray hex;
    for (const QString& text : dump.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            hex += match.captured(1).remove(QLatin1Char(' ')).toLatin1();
    }
    return QByteArray::fromHex(hex);
}

bool decodeToWav(const QString& input, const QString& wavFile)
{
    const ToolRun run = runTool(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"),
                                 QStringLiteral("-y"), QStringLiteral("-i"), input,
                                 QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), wavFile});
    return run.exitCode == 0;
}

SilentListener::SilentListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 in the zeroed address lets the system choose a port, and getsockname reads the choice
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::uint16_t freeLoopbackPort()
{
    // The temporary closes before the caller gets the port, so the port is free again, for anyone;
    // the result is 0 when listening failed.
    return SilentListener().port();
}

} // namespace kelvo::test
