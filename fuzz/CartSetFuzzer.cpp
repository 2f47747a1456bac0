// A cart set or the cart machine's defaults file as an operator, another
// program or a full disk may have left it. Each slot takes its seven lines,
// and a slot whose caption line is missing is empty; the fade speed is within
// the spinner's range or its line is reported; what is read, saved and read
// again is the same.
#include "cart_machine/engine/CartSetFile.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvo;

void checkSlots(const CartSlotSet& cartSlots, const QStringList& lines)
{
    for (int n = 1; n <= kCartSlotCount; ++n) {
        const CartSlotTexts& slot = cartSlots.at(std::size_t(n - 1));
        const int first = (n - 1) * kCartBlockLines;
        const QString caption = first < lines.size() ? lines.at(first) : emptyCartCaption(n);
        if (slot.caption != caption || slot.file != lines.value(first + kCartBlockLines - 1))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFolder scratch;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = linefile::parse(bytes);
    scratch.put(QStringLiteral("vcdefaults.ini"), bytes);
    const QString path = scratch.path(QStringLiteral("vcdefaults.ini"));
    const QString again = scratch.path(QStringLiteral("again.dat"));
    try {
        const CartSlotSet cartSet = readCartSet(path);
        checkSlots(cartSet, lines);
        const CartDefaultsRead defaults = readCartDefaults(path);
        if (defaults.cartSlots != cartSet)
            std::abort();
        const bool speedLine = lines.size() > kCartSetLines;
        if (defaults.fadeSpeed
                ? *defaults.fadeSpeed < 1 || *defaults.fadeSpeed > 20 || !defaults.problem.isEmpty()
                : defaults.problem.isEmpty() == speedLine)
            std::abort();

        writeCartSet(again, cartSet);
        if (readCartSet(again) != cartSet)
            std::abort();
        const int speed = defaults.fadeSpeed.value_or(5);
        writeCartDefaults(again, cartSet, speed);
        const CartDefaultsRead back = readCartDefaults(again);
        if (back.cartSlots != cartSet || back.fadeSpeed != speed)
            std::abort();
    } catch (const Error&) {
        // Only a file above the cap may be refused.
        if (qint64(size) <= kCartFileCap.maxBytes)
            std::abort();
    }
    return 0;
}
