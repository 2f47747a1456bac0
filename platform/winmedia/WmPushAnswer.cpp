/*
 * Reads the head of a media server's HTTP/1 answer and turns it into results for the push output's
 * two requests. readPushAnswer fills a WmPushAnswer from the bytes received so far. judgePushSetUp
 * maps the set-up answer to a result code, a cookie and possibly a request for a Basic login.
 * judgePushSessionAnswer turns whatever the server sent while the body streamed into the session's
 * result. Header names are stored in lower case, so header() must be asked with lower-case names.
 */
#include "platform/winmedia/WmPushAnswer.h"

#include "platform/winmedia/WmResult.h"

namespace kelvo {

QByteArray WmPushAnswer::header(const QByteArray& name) const
{
    // The first header with that name wins, and an absent header gives an empty array.
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

WmPushAnswer::Read readPushAnswer(const QByteArray& received, WmPushAnswer& answer)
{
    // The answer is reset first, so a read that fails leaves status 0 and no headers.
    answer = {};
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    // Without a blank line, more bytes may still complete the head, unless more than
    // kMaxPushAnswerHead bytes have already come; for example, 17000 bytes with no "\r\n\r\n" are
    // Unreadable.
    if (headEnd < 0)
        return received.size() > kMaxPushAnswerHead ? WmPushAnswer::Read::Unreadable
                                                    : WmPushAnswer::Read::Incomplete;
    if (headEnd > kMaxPushAnswerHead)
        return WmPushAnswer::Read::Unreadable;
    // Splitting on '\n' alone leaves a trailing '\r' on each line; the trimmed() calls below
    // remove it.
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    const QList<QByteArray> words = lines.front().trimmed().split(' ');
    if (words.size() < 2 || !words[0].startsWith("HTTP/1."))
        return WmPushAnswer::Read::Unreadable;
    // toInt gives 0 for a status that is not a number, and 0 is judged a failure later.
    answer.status = words[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines with no colon and lines that start with one; repeated names are
        // all kept, in order.
        if (colon > 0)
            answer.headers.append(
                {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    return WmPushAnswer::Read::Complete;
}

WmPushSetUp judgePushSetUp(const WmPushAnswer& answer, bool loggedIn, bool withTemplate)
{
    WmPushSetUp result;
    // Only 200 and 204 succeed. The cookie keeps only the part before the first ';', so "id=7;
    // path=/" becomes "id=7".
    if (answer.status == 200 || answer.status == 204) {
        result.cookie = answer.header("set-cookie");
        const qsizetype end = result.cookie.indexOf(';');
        if (end >= 0)
            result.cookie.truncate(end);
        return result;
    }
    // A 404 counts as a bad template only when a template was sent.
    if (answer.status == 404 && withTemplate) {
        result.hr = wmhr::kBadTemplate;
        return result;
    }
    // This covers every failure except a first 401. A 401 after a login was sent, or any 403,
    // becomes access denied; any other status becomes kFail.
    if (answer.status != 401 || loggedIn) {
        result.hr =
            answer.status == 401 || answer.status == 403 ? wmhr::kAccessDenied : wmhr::kFail;
        return result;
    }
    const QByteArray challenge = answer.header("www-authenticate");
    const QByteArray lower = challenge.toLower();
    // Only a Basic challenge is answered. The match uses the lowered copy, but the realm is cut
    // from the original so its case is kept.
    if (!lower.startsWith("basic")) {
        result.hr = wmhr::kAccessDenied;
        return result;
    }
    result.loginAsked = true;
    const qsizetype at = lower.indexOf("realm=\"");
    if (at >= 0) {
        // 7 is the length of realm=" and, with no closing quote, the rest of the challenge becomes
        // the realm.
        const qsizetype end = challenge.indexOf('"', at + 7);
        result.realm = QString::fromUtf8(challenge.mid(at + 7, end < 0 ? -1 : end - at - 7));
    }
    return result;
}

std::optional<std::uint32_t> judgePushSessionAnswer(const QByteArray& received, bool bodyEnded)
{
    WmPushAnswer answer;
    const WmPushAnswer::Read read = readPushAnswer(received, answer);
    if (read == WmPushAnswer::Read::Incomplete)
        return std::nullopt;
    // An unreadable answer has status 0: a failure.
    if (!bodyEnded)
        return answer.status == 401 || answer.status == 403 ? wmhr::kAccessDenied : wmhr::kFail;
    // Once the body has ended, any 2xx answer means success (0).
    return answer.status >= 200 && answer.status < 300 ? 0 : wmhr::kFail;
}

} // namespace kelvo
