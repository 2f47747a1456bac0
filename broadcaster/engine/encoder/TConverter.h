#pragma once

#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/TPCMFormat.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kelvo {

// Turns PCM into compressed bytes. Open and Close never throw: a failure
// becomes the last error, which the encoder's status shows. A concrete
// converter calls Close() in its own destructor (the base destructor cannot
// reach DoClose).
class TConverter
{
public:
    TConverter() = default;
    virtual ~TConverter() = default;
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    void Open(const TPCMFormat& format);
    void Close();
    bool IsOpen() const { return m_open; }
    std::int32_t GetBitrate() const { return m_bitrate; }
    QString GetName() const { return m_name; }
    const TPCMFormat& InputFormat() const { return m_inputFormat; }

    virtual QString GetLastError() const { return m_lastError; }
    virtual void Load(IConfigDoc& section);
    virtual void Save(IConfigDoc& section);
    // Encodes size bytes of PCM; whether it fills out and what the result
    // means is the concrete converter's own.
    virtual bool Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out) = 0;
    // At the end of a stream: encodes what the converter and its encoder
    // still hold and returns it. Afterwards the converter is only closed.
    virtual QByteArray Drain() { return {}; }

protected:
    virtual void DoOpen() {}
    virtual void DoClose() {}
    // Keeps text as the last error and throws it.
    [[noreturn]] void fail(const QString& text);
    // Encode for a converter that writes into output (which exists while
    // open): runs encode, flushes output even when encode throws, and hands
    // its complete chunks to out.
    bool encodeBuffered(const IBufferPtr& output, const std::function<void()>& encode,
                        IChunkPtr& out);
    // Everything output holds, the chunk being filled included.
    static QByteArray takeAll(IBuffer& output);

    bool m_open = false;
    std::int32_t m_bitrate = 0; // kb/s
    QString m_name = QStringLiteral("Unknown");
    TPCMFormat m_inputFormat;
    QString m_lastError;
};

} // namespace kelvo
