/*
 * Turns a line a server sent into text a message can show. Only the first kShownReplyLength
 * characters are looked at. Each is kept as it is, preceded by a backslash, or replaced by a
 * hexadecimal escape, and "..." marks a line that was cut.
 */
#include "broadcaster/streaming/sources/ReplyText.h"

namespace kelvo {
namespace {

// A line or paragraph separator would start a new line in a log viewer.
bool shownAsItIs(const QChar c)
{
    return c.isPrint() && c.category() != QChar::Separator_Line &&
           c.category() != QChar::Separator_Paragraph;
}

} // namespace

QString ReplyText(const QString& line)
{
    QString shown;
    for (const QChar c : line.left(kShownReplyLength)) {
        // A QChar holds one UTF-16 unit, so the code always fits four hex digits; each half of a
        // surrogate pair is not printable and is escaped on its own.
        const ushort code = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            shown += QLatin1Char('\\') + QString(c);
        else if (shownAsItIs(c))
            shown += c;
        else if (code < 0x100)
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    // Compares the length of the whole line, not of the shown part, so a line of exactly 80
    // characters gets no "...".
    if (line.size() > kShownReplyLength)
        shown += QStringLiteral("...");
    return shown;
}

QString QuotedReply(const QString& line)
{
    return QLatin1Char('"') + ReplyText(line) + QLatin1Char('"');
}

} // namespace kelvo
