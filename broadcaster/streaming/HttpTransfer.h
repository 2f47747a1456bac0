#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace kelvo {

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

    DoneHandler onDone;     // main thread only
    bool cancelled = false; // main thread only

    QByteArray answer;
    QString reason;
    bool answerTooLarge = false;
};

} // namespace kelvo
