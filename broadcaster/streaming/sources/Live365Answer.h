#pragma once

#include <QString>

namespace kelvo {

// What the Live365 service's API answers about a stream.
struct Live365Answer
{
    int code = 0;
    QString reason;
    QString status;  // "ON" when the stream is on
    QString address; // "host:port", may be empty
};

// Reads the answer's XML: the document element's children "Code",
// "Reason", "Stream_status" and "Stream_addr". Throws kelvo::Error with the
// reason when the text is no XML or its code is no number.
Live365Answer ParseLive365Answer(const QString& text);

} // namespace kelvo
