/*
 * Writes the archive in order: the first header and each packet are appended as they arrive, then
 * finish appends the trailer and seeks back to overwrite the header, and OnEndWriting flushes and
 * closes. The first failed write closes the file, so every later write is skipped.
 */
#include "platform/winmedia/WmFileSink.h"

#include "platform/winmedia/WmResult.h"

namespace kelvo {

WmFileSink::WmFileSink(QString fileName) : m_fileName(std::move(fileName)), m_file(m_fileName) {}

WmFileSink::~WmFileSink() = default;

void WmFileSink::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw WmFailure(wmhr::kFail, QStringLiteral("Cannot create the archive file \"%1\": %2")
                                         .arg(m_fileName, m_file.errorString()));
    m_error.clear();
}

void WmFileSink::OnHeader(const QByteArray& header)
{
    // Kept so finish can refuse a final header of another length, which would overwrite packet
    // bytes or leave old header bytes behind.
    m_headerSize = header.size();
    write(header);
}

void WmFileSink::OnDataUnit(const QByteArray& packet, std::uint32_t)
{
    write(packet);
}

void WmFileSink::finish(const QByteArray& finalHeader, const QByteArray& trailer)
{
    if (!m_file.isOpen())
        return;
    write(trailer);
    // write closes the file when it fails, so nothing is put over the header after a lost trailer.
    if (!m_file.isOpen())
        return;
    if (finalHeader.size() != m_headerSize) {
        fail(QStringLiteral("the final header does not fit"));
        return;
    }
    if (!m_file.seek(0)) {
        fail(m_file.errorString());
        return;
    }
    write(finalHeader);
}

void WmFileSink::OnEndWriting()
{
    if (m_file.isOpen() && !m_file.flush())
        fail(m_file.errorString());
    m_file.close();
}

void WmFileSink::write(const QByteArray& bytes)
{
    if (!m_file.isOpen())
        return;
    if (m_file.write(bytes) != bytes.size())
        fail(m_file.errorString());
}

void WmFileSink::fail(const QString& what)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("Cannot write the archive file \"%1\": %2").arg(m_fileName, what);
    m_file.close();
}

} // namespace kelvo
