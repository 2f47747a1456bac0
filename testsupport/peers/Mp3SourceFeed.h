#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace kelvo::test {

// An MP3 source on an Icecast 2 mount, for tests that need a live MP3
// stream before the program has an MP3 encoder of its own: a 128 kb/s
// file made once by sox and lame, sent with a SOURCE login carrying the
// headers the program's Icecast 2 login sends, and then paced
// at its bitrate in a loop until the feed is destroyed.
class Mp3SourceFeed
{
public:
    Mp3SourceFeed(int port, const QString& mount, const QString& sourcePassword);
    ~Mp3SourceFeed();
    Mp3SourceFeed(const Mp3SourceFeed&) = delete;
    Mp3SourceFeed& operator=(const Mp3SourceFeed&) = delete;

private:
    void pace(QByteArray mp3);

    int m_fd = -1;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// One listener on a mount: connects, asks for the stream and reads it
// until destroyed.
class StreamListener
{
public:
    StreamListener(int port, const QString& mount);
    ~StreamListener();
    StreamListener(const StreamListener&) = delete;
    StreamListener& operator=(const StreamListener&) = delete;

    // The server's answer line, e.g. "HTTP/1.0 200 OK".
    QByteArray statusLine() const { return m_statusLine; }
    // Bytes of the stream received so far, and whether the server ended it.
    qint64 bytes() const { return m_bytes; }
    bool ended() const { return m_ended; }

private:
    int m_fd = -1;
    QByteArray m_statusLine;
    std::atomic<qint64> m_bytes = 0;
    std::atomic<bool> m_ended = false;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// The MP3 file the feed sends, made on first use in a folder of the process.
QByteArray tone128kMp3();

} // namespace kelvo::test
