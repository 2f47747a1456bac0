// A listener's request to the pull output, as its bytes arrive: the first
// byte picks the stream's header (one that fits a chunk, or one too large)
// and whether a place is free; the rest arrives in the pieces the mark
// splits it into. The server reads until it can answer, then answers as the
// request and its circumstances say.
#include "fuzz/FuzzInput.h"
#include "platform/winmedia/MmshFraming.h"
#include "platform/winmedia/WmPullRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kPieces = 16;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

// The answer is a whole HTTP/1.0 head; a served one is followed by the
// header in one chunk.
void checkAnswer(const QByteArray& answer, const QByteArray& header, bool served)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    require(answer.startsWith("HTTP/1.0 ") && headEnd > 0);
    if (served)
        require(answer.mid(headEnd + 4) == kelvo::mmsh::headerChunk(header));
    else
        require(answer.size() == headEnd + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using kelvo::WmPullRequest;
    if (size == 0)
        return 0;
    const bool headerFits = (data[0] & 1) == 0;
    const bool placeFree = (data[0] & 2) == 0;
    const QByteArray header(headerFits ? 5000 : kelvo::mmsh::kMaxPayload + 1, 'h');

    QByteArray received;
    WmPullRequest asked = WmPullRequest::Incomplete;
    for (const QByteArray& piece : kelvo::fuzz::splitParts(data + 1, size - 1, kPieces)) {
        received += piece;
        asked = kelvo::readPullRequest(received);
        if (asked != WmPullRequest::Incomplete)
            break; // nothing more is read from the listener
    }
    const bool ended = received.contains("\r\n\r\n");
    switch (asked) {
    case WmPullRequest::Incomplete:
        require(!ended && received.size() <= kelvo::kMaxPullRequest);
        return 0;
    case WmPullRequest::TooLong:
        require(!ended && received.size() > kelvo::kMaxPullRequest);
        return 0;
    case WmPullRequest::NotGet:
        require(ended && !received.startsWith("GET "));
        checkAnswer(kelvo::pullRefusal("405 Method Not Allowed"), header, false);
        return 0;
    case WmPullRequest::Description:
    case WmPullRequest::Stream:
        require(ended && received.startsWith("GET "));
        break;
    }
    if (!placeFree) {
        checkAnswer(kelvo::pullRefusal("503 Service Unavailable"), header, false);
        return 0;
    }
    bool served = false;
    const QByteArray answer =
        kelvo::pullStreamStart(header, asked == WmPullRequest::Stream, served);
    require(served == headerFits);
    checkAnswer(answer, header, served);
    return 0;
}
