#pragma once

#include "platform/winmedia/IWmWriterSink.h"

#include <QFile>
#include <QString>

namespace kelvo {

// The archive output: the header and the packets go to a file as they come;
// at the end the header is rewritten with the file's sizes and duration and
// the index follows the packets. A file cut off early (a crash) still plays
// as a stream.
class WmFileSink final : public IWmWriterSink
{
public:
    explicit WmFileSink(QString fileName);
    ~WmFileSink() override;

    // Creates (or empties) the file. Throws WmFailure naming the file.
    void open();
    const QString& fileName() const { return m_fileName; }
    // The first write that failed, in words; empty while all is well. The
    // file is closed at that point.
    const QString& error() const { return m_error; }

    void OnHeader(const QByteArray& header) override;
    void OnDataUnit(const QByteArray& packet, std::uint32_t sendTimeMs) override;
    // Puts finalHeader (of the same length) over the header written first
    // and appends trailer; call before OnEndWriting.
    void finish(const QByteArray& finalHeader, const QByteArray& trailer);
    void OnEndWriting() override;

private:
    void write(const QByteArray& bytes);
    void fail(const QString& what);

    QString m_fileName;
    QFile m_file;
    qint64 m_headerSize = 0;
    QString m_error;
};

} // namespace kelvo
