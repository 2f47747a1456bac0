/*
 * Turns the thirty seven-line slot blocks into a list of lines and back, and reads and writes
 * cart-set and defaults files through linefile under the 64 KiB cap. A defaults file is a cart set
 * with one more line, the fade speed. A read error from linefile propagates to the caller
 * unchanged.
 */
#include "cart_machine/engine/CartSetFile.h"

#include "cart_machine/engine/FadeSpeed.h"
#include "platform/core/LineFile.h"

namespace kelvo {

QString emptyCartCaption(int slot)
{
    return QStringLiteral("Cart Slot %1 Empty").arg(slot);
}

CartSlotSet parseCartSlots(const QStringList& lines)
{
    CartSlotSet cartSlots;
    int line = 0;
    int number = 0;
    for (CartSlotTexts& slot : cartSlots) {
        ++number;
        // A short file (cut off by a full disk, or written by hand) leaves the
        // slots it lacks empty, not loaded with a blank caption.
        slot.caption = line < lines.size() ? lines.at(line) : emptyCartCaption(number);
        ++line;
        for (QString* field :
             {&slot.title, &slot.time, &slot.artist, &slot.type, &slot.comment, &slot.file})
            *field = lines.value(line++);
    }
    return cartSlots;
}

QStringList renderCartSlots(const CartSlotSet& cartSlots)
{
    QStringList lines;
    // The one extra line leaves room for the fade speed that writeCartDefaults appends.
    lines.reserve(kCartSetLines + 1);
    for (const CartSlotTexts& slot : cartSlots)
        lines << slot.caption << slot.title << slot.time << slot.artist << slot.type << slot.comment
              << slot.file;
    return lines;
}

CartSlotSet readCartSet(const QString& path)
{
    return parseCartSlots(linefile::read(path, kCartFileCap));
}

void writeCartSet(const QString& path, const CartSlotSet& cartSlots)
{
    linefile::write(path, renderCartSlots(cartSlots));
}

CartDefaultsRead readCartDefaults(const QString& path)
{
    const QStringList lines = linefile::read(path, kCartFileCap);
    CartDefaultsRead read;
    read.cartSlots = parseCartSlots(lines);
    // With 210 lines or fewer there is no speed line: the speed stays unset and nothing is
    // reported.
    if (lines.size() <= kCartSetLines)
        return read;
    const QString speedLine = lines.at(kCartSetLines);
    bool ok = false;
    // The line is trimmed before parsing. "25" is clamped to 20, and "x" or an empty line becomes
    // a problem text quoting the line.
    const int speed = speedLine.trimmed().toInt(&ok);
    if (ok)
        read.fadeSpeed = clampFadeSpeed(speed);
    else
        read.problem = QStringLiteral("'%1' is not a valid integer value").arg(speedLine);
    return read;
}

void writeCartDefaults(const QString& path, const CartSlotSet& cartSlots, int fadeSpeed)
{
    linefile::write(path, renderCartSlots(cartSlots) << QString::number(fadeSpeed));
}

} // namespace kelvo
