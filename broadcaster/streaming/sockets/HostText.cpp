/*
 * Rejects empty host text and any character at or below space, DEL, whitespace, or one of / @ ? #
 * and backslash.
 */
#include "broadcaster/streaming/sockets/HostText.h"

namespace kelvo {

bool IsSafeHostText(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace() ||
            QStringLiteral("/@?#\\").contains(c))
            return false;
    }
    return true;
}

} // namespace kelvo
