/*
 * Shared base of converters. Open and Close wrap the DoOpen and DoClose hooks and turn their
 * exceptions into m_lastError instead of throwing. fail records a text and throws it.
 * encodeBuffered and takeAll carry encoded bytes out of an IBuffer.
 */
#include "broadcaster/engine/encoder/TConverter.h"

#include "broadcaster/engine/pcm/CollectChunks.h"
#include "platform/core/Error.h"

#include <exception>

namespace kelvo {
namespace {

QString messageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

void TConverter::Open(const TPCMFormat& format)
{
    // Cleared at each Open so an old failure does not outlive a successful reopen.
    m_lastError.clear();
    if (m_open)
        Close();
    m_inputFormat = format;
    m_open = true;
    try {
        DoOpen();
    } catch (const std::exception& e) {
        m_lastError = QStringLiteral("Unable to open converter (Err: %1)").arg(messageOf(e));
        // Left closed after a failed DoOpen, so a later Close does not call DoClose.
        m_open = false;
    }
}

void TConverter::Close()
{
    if (!m_open)
        return;
    // Cleared before DoClose so a throwing DoClose still leaves the converter closed.
    m_open = false;
    try {
        DoClose();
    } catch (const std::exception& e) {
        m_lastError = QStringLiteral("Unable to close converter (Err: %1)").arg(messageOf(e));
    }
}

void TConverter::fail(const QString& text)
{
    m_lastError = text;
    throw Error(text);
}

bool TConverter::encodeBuffered(const IBufferPtr& output, const std::function<void()>& encode,
                                IChunkPtr& out)
{
    out.reset();
    if (!m_open)
        return false;
    try {
        encode();
    } catch (...) {
        // Flushed on failure too, then rethrown, so the buffer is not left half-filled.
        output->Flush();
        throw;
    }
    output->Flush();
    return CollectChunks(*output, out);
}

QByteArray TConverter::takeAll(IBuffer& output)
{
    // Flushed first so the chunk being filled is collected as well.
    output.Flush();
    QByteArray bytes;
    while (const IChunkPtr chunk = output.GetChunk())
        bytes.append(reinterpret_cast<const char*>(chunk->GetData()), chunk->GetSize());
    return bytes;
}

void TConverter::Load(IConfigDoc&) {}

void TConverter::Save(IConfigDoc&) {}

} // namespace kelvo
