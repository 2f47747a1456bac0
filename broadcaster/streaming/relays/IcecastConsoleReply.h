#pragma once

#include <QByteArray>

namespace kelvo {

// What an Icecast 1 console sends after the sources command, collected as
// it arrives, and the result it comes to: 200 and the listing once it holds
// its closing line; 500 and what came so far when the console hung up or
// sent more than kMaxBytes; 501 when time ran out first.
class IcecastConsoleReply
{
public:
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    struct Result
    {
        int code = 0;
        QByteArray text;
    };

    // Takes bytes as received; false once nothing more is read (the listing
    // is complete or too long).
    bool take(const char* bytes, qsizetype size);
    // The console ended the connection (or it failed) before that.
    void hungUp() { m_hungUp = true; }
    Result result() const;

private:
    QByteArray m_text;
    bool m_complete = false;
    bool m_tooLong = false;
    bool m_hungUp = false;
};

} // namespace kelvo
