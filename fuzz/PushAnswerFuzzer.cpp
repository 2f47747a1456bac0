// A media server's answers to the push output, as the server sends them:
// the first byte says whether the set-up names a template, whether the body
// has ended when the session's answer comes, and the size of the pieces the
// bytes arrive in; the rest holds the answer to the set-up, the answer to
// the set-up with a login, and the answer during the session, apart by the
// mark. Each is read as the push connection reads it, up to the end of its
// head, and judged as the connection judges it.
#include "fuzz/FuzzInput.h"
#include "platform/winmedia/WmPushAnswer.h"
#include "platform/winmedia/WmResult.h"

#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using kelvo::WmPushAnswer;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

// The answer's bytes in pieces of at most one read.
template <typename Judge> void arrive(const QByteArray& bytes, qsizetype piece, Judge&& judge)
{
    QByteArray received;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        received += bytes.mid(at, piece);
        if (judge(received))
            return;
    }
}

// A complete head, read as the set-up reads it; none when the server hung
// up first or sent no HTTP answer (the set-up cannot connect then).
std::optional<WmPushAnswer> readHead(const QByteArray& bytes, qsizetype piece)
{
    std::optional<WmPushAnswer> head;
    arrive(bytes, piece, [&](const QByteArray& received) {
        WmPushAnswer answer;
        const WmPushAnswer::Read read = kelvo::readPushAnswer(received, answer);
        if (read == WmPushAnswer::Read::Complete)
            head = answer;
        else
            require(answer.status == 0 && answer.headers.isEmpty());
        if (read == WmPushAnswer::Read::Incomplete)
            require(!received.contains("\r\n\r\n") && received.size() <= kelvo::kMaxPushAnswerHead);
        return read != WmPushAnswer::Read::Incomplete;
    });
    if (head)
        for (const auto& [name, value] : head->headers)
            require(name == name.trimmed().toLower() && value == value.trimmed());
    return head;
}

kelvo::WmPushSetUp judgeSetUp(const WmPushAnswer& answer, bool loggedIn, bool withTemplate)
{
    namespace wmhr = kelvo::wmhr;
    const kelvo::WmPushSetUp verdict = kelvo::judgePushSetUp(answer, loggedIn, withTemplate);
    require(verdict.hr == 0 || verdict.hr == wmhr::kFail || verdict.hr == wmhr::kAccessDenied ||
            verdict.hr == wmhr::kBadTemplate);
    if (verdict.loginAsked)
        require(verdict.hr == 0 && answer.status == 401 && !loggedIn);
    else
        require(verdict.realm.isEmpty());
    if (verdict.hr == 0 && !verdict.loginAsked)
        require(answer.status == 200 || answer.status == 204);
    require(!verdict.cookie.contains(';'));
    if (!verdict.cookie.isEmpty())
        require(verdict.hr == 0 && !verdict.loginAsked);
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool withTemplate = (data[0] & 1) != 0;
    const bool bodyEnded = (data[0] & 2) != 0;
    const qsizetype piece = (data[0] & 4) != 0 ? 4096 : 61;
    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data + 1, size - 1, 3);

    const std::optional<WmPushAnswer> first = readHead(parts.value(0), piece);
    if (!first)
        return 0;
    kelvo::WmPushSetUp verdict = judgeSetUp(*first, false, withTemplate);
    if (verdict.loginAsked) {
        const std::optional<WmPushAnswer> second = readHead(parts.value(1), piece);
        if (!second)
            return 0;
        verdict = judgeSetUp(*second, true, withTemplate);
        require(!verdict.loginAsked);
    }
    if (verdict.hr != 0)
        return 0;

    // The session: whatever the server says before the body ended fails it.
    arrive(parts.value(2), piece, [&](const QByteArray& received) {
        const std::optional<std::uint32_t> result =
            kelvo::judgePushSessionAnswer(received, bodyEnded);
        if (!result)
            return false;
        WmPushAnswer answer;
        const bool readable =
            kelvo::readPushAnswer(received, answer) == WmPushAnswer::Read::Complete;
        const bool accepted = readable && answer.status >= 200 && answer.status < 300;
        require((*result == 0) == (bodyEnded && accepted));
        return true;
    });
    return 0;
}
