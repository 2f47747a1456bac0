/*
 * Puts PCM into one buffer in the format chosen at Open. Other formats go through a TPCMResampler
 * that lives until the source format changes or the stream closes. Close writes the converter's
 * tail into the buffer before releasing both, and Open after Close makes a new buffer of its own.
 */
#include "broadcaster/engine/pcm/TPCMStream.h"

#include "broadcaster/engine/pcm/TBuffer.h"
#include "platform/core/Error.h"

namespace kelvo {

namespace {

IBufferPtr ownBuffer()
{
    return std::make_shared<TBuffer>(5, 8192);
}

} // namespace

// A given buffer is shared with whoever passed it in.
TPCMStream::TPCMStream(IBufferPtr buffer) : m_buffer(buffer ? std::move(buffer) : ownBuffer()) {}

TPCMStream::~TPCMStream()
{
    Close();
}

void TPCMStream::Open(const TPCMFormat& format)
{
    Close();
    // A stream opened again after Close would otherwise have nowhere to put
    // its audio.
    if (!m_buffer)
        m_buffer = ownBuffer();
    m_format = format;
    m_open = true;
}

void TPCMStream::Close()
{
    // Close on a closed stream does nothing, so the destructor and Open can call it freely.
    if (!m_open)
        return;
    drainResampler();
    m_resampler.reset();
    m_buffer.reset();
    m_open = false;
}

void TPCMStream::requireOpen() const
{
    if (!m_open)
        throw Error(QStringLiteral("PCM Stream not open"));
}

void TPCMStream::drainResampler()
{
    if (!m_resampler)
        return;
    if (IChunkPtr tail = m_resampler->Flush())
        m_buffer->Write(tail->GetData(), tail->GetSize());
}

void TPCMStream::Write(const void* data, std::int32_t size, const TPCMFormat& source)
{
    requireOpen();
    // Matching data skips the converter, which stays ready for a later block in another format.
    if (SamePCMFormat(source, m_format)) {
        m_buffer->Write(data, size);
        return;
    }
    if (!m_resampler || !SamePCMFormat(m_resampler->source(), source)) {
        // Only a change of the source format starts a new conversion.
        drainResampler();
        // The old converter's tail is written before it is replaced, so its samples come out ahead
        // of the new source's.
        m_resampler = std::make_unique<TPCMResampler>();
        m_resampler->Open(source, m_format);
    }
    IChunkPtr converted;
    if (m_resampler->Resample(data, size, converted))
        m_buffer->Write(converted->GetData(), converted->GetSize());
    else
        m_buffer->Write(data, size);
}

std::int32_t TPCMStream::Read(void* dest, std::int32_t size)
{
    requireOpen();
    return m_buffer->Read(dest, size);
}

std::int32_t TPCMStream::GetDataSize()
{
    requireOpen();
    return m_buffer->GetDataSize();
}

} // namespace kelvo
