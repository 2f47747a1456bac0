#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace kelvo {

// The Accept and User-Agent lines a request goes with: the program's own
// requests, or those of the blocking client the settings pages and the
// station lookup ask with ("text/html, */*", naming itself).
enum class HttpHeaders
{
    Program,
    PageClient
};

// One HTTP request as the worker thread and the main thread share it. The
// main thread fills it before the worker takes it and owns the handler; the
// worker alone fills the answer until it posts the result.
struct HttpTransfer
{
    using DoneHandler = std::function<void(int code, const QString& text)>;

    QString url;
    QString user;
    QString password;
    bool post = false;
    QByteArray body;
    HttpHeaders headers = HttpHeaders::Program;

    DoneHandler onDone;     // main thread only
    bool cancelled = false; // main thread only

    QByteArray answer;
    QString reason;
    bool answerTooLarge = false;
    // No answer came (refused, timed out, too large): the code is then 404
    // like a server's, and only this tells them apart.
    bool failed = false;
};

} // namespace kelvo
