/*
 * Reads what a pull listener asked for from the bytes gathered so far, and builds the HTTP/1.0
 * answers. An answer is either a bodiless refusal, or a head followed by the ASF header in its
 * MMS-over-HTTP chunk.
 */
#include "platform/winmedia/WmPullRequest.h"

#include "platform/winmedia/MmshFraming.h"

namespace kelvo {

namespace {

QByteArray httpAnswer(const char* status, const char* contentType)
{
    QByteArray text = QByteArray("HTTP/1.0 ") + status + "\r\n";
    // With a content type, the body runs until the connection closes, so no length is sent.
    // Without one, the answer has no body and says so.
    if (contentType != nullptr)
        text += QByteArray("Content-Type: ") + contentType + "\r\n";
    else
        text += "Content-Length: 0\r\n";
    text += "Cache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n\r\n";
    return text;
}

} // namespace

WmPullRequest readPullRequest(const QByteArray& received)
{
    // Exactly kMaxPullRequest bytes with no blank line is still Incomplete; one byte more is
    // TooLong.
    if (!received.contains("\r\n\r\n"))
        return received.size() > kMaxPullRequest ? WmPullRequest::TooLong
                                                 : WmPullRequest::Incomplete;
    if (!received.startsWith("GET "))
        return WmPullRequest::NotGet;
    // The player asks twice: first for the description (the header), then,
    // naming the streams it wants, for the stream itself.
    return received.toLower().contains("xplaystrm=1") ? WmPullRequest::Stream
                                                      : WmPullRequest::Description;
}

QByteArray pullRefusal(const char* status)
{
    return httpAnswer(status, nullptr);
}

QByteArray pullStreamStart(const QByteArray& asfHeader, bool play, bool& served)
{
    const QByteArray chunk = mmsh::headerChunk(asfHeader);
    served = !chunk.isEmpty();
    if (!served)
        return httpAnswer("500 Internal Server Error", nullptr);
    return httpAnswer("200 OK",
                      play ? "application/x-mms-framed" : "application/vnd.ms.wms-hdr.asfv1") +
           chunk;
}

} // namespace kelvo
