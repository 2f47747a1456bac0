#pragma once

#include <QByteArray>
#include <cstdint>

namespace kelvo::mmsh {

// The MMS-over-HTTP framing of a stream: every piece travels as a chunk of
// "$" and a type letter, the length of what follows (little-endian), then
// for header and data chunks a sequence number, two flag bytes and the
// length again. Pull listeners and the push output use the same chunks.
constexpr int kChunkPrefixSize = 12;
// The 16-bit length counts the 8 bytes after it, so one chunk carries at most this.
constexpr int kMaxPayload = 0xFFFF - 8;

// Empty when the payload does not fit one chunk.
QByteArray headerChunk(const QByteArray& asfHeader);
QByteArray dataChunk(std::uint32_t sequence, const QByteArray& packet);
// The end of the stream (reason 0: it ended normally).
QByteArray endChunk();

} // namespace kelvo::mmsh
