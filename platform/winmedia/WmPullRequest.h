#pragma once

#include <QByteArray>

namespace kelvo {

// What a listener of the pull output asks for, read from the bytes it sent
// so far; the server answers once a blank line ends the request's head.
enum class WmPullRequest
{
    Incomplete,  // the head goes on
    TooLong,     // no end within kMaxPullRequest bytes: the listener is dropped
    NotGet,      // refused with "405 Method Not Allowed"
    Description, // the header alone
    Stream       // the player named its streams: the header, then the packets
};

// A request head longer than this is never answered.
inline constexpr qsizetype kMaxPullRequest = 16 * 1024;

WmPullRequest readPullRequest(const QByteArray& received);

// The whole answer to a request that is refused ("503 Service Unavailable").
QByteArray pullRefusal(const char* status);

// What a granted listener is sent first: the answer's head and the header
// chunk. A header that does not fit a chunk cannot be served: the answer is
// "500 Internal Server Error" and served is false.
QByteArray pullStreamStart(const QByteArray& asfHeader, bool play, bool& served);

} // namespace kelvo
