#pragma once

#include <QString>

namespace kelvo {

// How much of a server's line a message shows.
constexpr int kShownReplyLength = 80;

// A line a server sent, as a message may show it: cut to kShownReplyLength
// characters with "..." after, and every character that is not printable, a
// backslash or a double quote written as an escape (\x00, \u2028, \"), so a
// hostile server can neither forge log lines nor hide what it sent.
QString ReplyText(const QString& line);
// The same between double quotes.
QString QuotedReply(const QString& line);

} // namespace kelvo
