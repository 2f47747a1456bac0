/*
 * Makes a tone MP3 once per process with sox and lame, and offers two peers on a loopback server:
 * a feed that logs in as a source and then sends the file in a loop, and a listener that asks for
 * a mount and counts what arrives. Each connects in its constructor, reads the first answer line
 * before starting its thread, and in its destructor stops that thread through an atomic flag
 * before closing the socket. The tools run through runToEnd, so each run is bounded and a failure
 * throws with the tool's output.
 */
#include "testsupport/peers/Mp3SourceFeed.h"

#include "testsupport/LoopbackPeer.h"
#include "testsupport/peers/ChildProcess.h"

#include <QFile>
#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace kelvo::test {
namespace {

void runTool(const QString& program, const QStringList& arguments)
{
    const ToolResult tool = runToEnd(program, arguments, 60000);
    // Throws when the tool ran past a minute or exited non-zero.
    if (!tool.finished || tool.exitCode != 0)
        throw std::runtime_error(
            ("mp3 fixture: " + program + " failed: " + QString::fromUtf8(tool.output))
                .toStdString());
}

QByteArray firstLine(int fd)
{
    QByteArray line;
    // Reads one byte at a time so nothing past the line is taken from the socket; an empty read
    // ends the line as far as it got.
    while (!line.endsWith("\r\n")) {
        const QByteArray more = readExactly(fd, 1, 10000);
        if (more.isEmpty())
            break;
        line += more;
    }
    return line.trimmed();
}

} // namespace

QByteArray tone128kMp3()
{
    // Static, so the folder and its files last for the whole process and later calls reuse the
    // MP3.
    static QTemporaryDir folder(QStringLiteral("/tmp/kelvo-mp3-XXXXXX"));
    const QString wav = folder.path() + QStringLiteral("/tone.wav");
    const QString mp3 = folder.path() + QStringLiteral("/tone.mp3");
    // Made only when missing: sox writes a four-second 440 Hz stereo WAV, which lame encodes at a
    // constant 128 kb/s.
    if (!QFile::exists(mp3)) {
        runTool(QStringLiteral("sox"),
                {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "4", "sine", "440"});
        runTool(QStringLiteral("lame"), {"--quiet", "-b", "128", "--cbr", wav, mp3});
    }
    QFile file(mp3);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("mp3 fixture: no file");
    return file.readAll();
}

Mp3SourceFeed::Mp3SourceFeed(int port, const QString& mount, const QString& sourcePassword)
{
    // The file is ready before connecting, so a tool failure throws before any login.
    const QByteArray mp3 = tone128kMp3();
    m_fd = connectTo(port);
    writeAll(m_fd, "SOURCE " + mount.toUtf8() +
                       " HTTP/1.0\r\n"
                       "Authorization: Basic " +
                       ("source:" + sourcePassword.toUtf8()).toBase64() +
                       "\r\n"
                       "Content-Type: audio/mpeg\r\n"
                       "ice-name: Test tone\r\n"
                       "ice-bitrate: 128\r\n"
                       "ice-audio-info: ice-samplerate=44100;ice-bitrate=128;ice-channels=2\r\n"
                       "\r\n");
    const QByteArray answer = firstLine(m_fd);
    // Any answer without "200" throws before the thread starts.
    if (!answer.contains("200"))
        throw std::runtime_error(("mp3 fixture: source refused: " + answer).toStdString());
    // The thread gets its own copy of the file.
    m_thread = std::thread([this, mp3] { pace(mp3); });
}

Mp3SourceFeed::~Mp3SourceFeed()
{
    m_stopping = true;
    m_thread.join();
    closeFd(m_fd);
}

// 1600 bytes every 100 ms is 128 kb/s.
void Mp3SourceFeed::pace(QByteArray mp3)
{
    constexpr qsizetype kPiece = 1600;
    auto next = std::chrono::steady_clock::now();
    // When the size is not a multiple of 1600 the last piece is short and the next starts past 0;
    // with 4000 bytes the offsets run 0, 1600, 3200 (800 bytes), then 800.
    for (qsizetype offset = 0; !m_stopping; offset = (offset + kPiece) % mp3.size()) {
        const QByteArray piece = mp3.mid(offset, kPiece);
        // MSG_NOSIGNAL keeps a closed server from raising SIGPIPE; a failed or zero send ends the
        // feed.
        if (::send(m_fd, piece.constData(), piece.size(), MSG_NOSIGNAL) <= 0)
            return;
        // Deadlines step from the start time, not from each wake, so a late wake does not lower
        // the average rate.
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
    }
}

StreamListener::StreamListener(int port, const QString& mount)
{
    m_fd = connectTo(port);
    writeAll(m_fd, "GET " + mount.toUtf8() + " HTTP/1.0\r\nUser-Agent: test listener\r\n\r\n");
    // Read before the thread starts, so statusLine() is set once the constructor returns.
    m_statusLine = firstLine(m_fd);
    m_thread = std::thread([this] {
        char buffer[4096];
        while (!m_stopping) {
            pollfd wait{m_fd, POLLIN, 0};
            // The 50 ms bound lets the loop see m_stopping between polls.
            if (::poll(&wait, 1, 50) != 1)
                continue;
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero or an error marks the stream ended and ends the thread.
            if (got <= 0) {
                m_ended = true;
                return;
            }
            m_bytes += got;
        }
    });
}

StreamListener::~StreamListener()
{
    m_stopping = true;
    m_thread.join();
    closeFd(m_fd);
}

} // namespace kelvo::test
