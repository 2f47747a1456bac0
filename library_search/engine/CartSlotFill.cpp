/*
 * Turns a library item into what a host cart slot receives: a cut title, a caption and the item's
 * fields. It loads the slot whose number the host's mark names, then resets the mark.
 */
#include "library_search/engine/CartSlotFill.h"

#include "studio_common/LibraryTable.h"

namespace kelvo {

QString shortCartTitle(const QString& title, int cutLength)
{
    // With cutLength 23, a 24-character title becomes its first 23 characters plus "..", which is
    // 25 characters in all.
    if (title.size() <= cutLength)
        return title;
    return title.left(cutLength) + QStringLiteral("..");
}

QString cartCaption(const QString& shortTitle, const QString& time, const QString& type)
{
    if (type == QLatin1String(library::kTypeDynamic))
        return shortTitle + QStringLiteral(" (Dynamic)");
    return shortTitle + QLatin1Char(' ') + time;
}

void fillCartSlot(const CartFillSettings& settings, const AudioItem& item, CartSlotHost& host)
{
    const QString mark = host.cartMark();
    // The mark must equal "CW" followed by n with no leading zero and the same case. "CW01" and
    // "cw1" load nothing, and at most one n can match.
    for (int n = 1; n <= settings.slotCount; ++n) {
        if (mark != QStringLiteral("CW") + QString::number(n))
            continue;
        if (item.mpname.isEmpty())
            continue;
        CartSlotLoad load;
        load.slot = n;
        load.title = shortCartTitle(item.title, settings.cutLength);
        load.caption = cartCaption(load.title, item.time, item.type);
        load.file = item.mpname;
        load.time = item.time;
        load.artist = item.artist;
        load.type = item.type;
        load.comment = item.comment;
        host.loadCartSlot(load);
    }
    // This runs after the loop, so the mark is reset even when no slot matched or the item had no
    // file.
    host.setCartMark(QString::fromLatin1(kNoCartMark));
}

} // namespace kelvo
