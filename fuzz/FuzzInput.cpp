/*
 * Cuts one fuzz input into the files it stands for, splitting at each part mark.
 */
#include "fuzz/FuzzInput.h"

namespace kelvo::fuzz {

QList<QByteArray> splitParts(const std::uint8_t* data, std::size_t size, int maxParts)
{
    const QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray mark(kPartMark);
    QList<QByteArray> parts;
    qsizetype from = 0;
    // Stops one part short so the final append keeps the rest, marks included; a maxParts of 1 or
    // less gives the whole input as one part.
    while (parts.size() + 1 < maxParts) {
        const qsizetype at = whole.indexOf(mark, from);
        if (at < 0)
            break;
        parts.append(whole.mid(from, at - from));
        from = at + mark.size();
    }
    parts.append(whole.mid(from));
    return parts;
}

} // namespace kelvo::fuzz
