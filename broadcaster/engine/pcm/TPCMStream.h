#pragma once

#include "broadcaster/engine/pcm/IPCMStream.h"
#include "broadcaster/engine/pcm/TPCMResampler.h"

#include <memory>

namespace kelvo {

// Keeps one converter for the whole opening, so every converted block
// continues the previous one.
class TPCMStream : public IPCMStream
{
public:
    // Without a buffer the stream makes its own (5 chunks of 8192 bytes).
    explicit TPCMStream(IBufferPtr buffer = nullptr);
    ~TPCMStream() override;

    IBufferPtr GetBuffer() override { return m_buffer; }
    TPCMFormat GetFormat() override { return m_format; }
    void Open(const TPCMFormat& format) override;
    void Close() override;
    void Write(const void* data, std::int32_t size, const TPCMFormat& source) override;
    std::int32_t Read(void* dest, std::int32_t size) override;
    std::int32_t GetDataSize() override;

private:
    void requireOpen() const;
    void drainResampler();

    IBufferPtr m_buffer;
    std::unique_ptr<TPCMResampler> m_resampler;
    bool m_open = false;
    TPCMFormat m_format;
};

} // namespace kelvo
