// A studio window's saved place (PosSettings.ini) and where it then goes on
// the screens. Parts, split by the mark: the Left and the Top text (mapped
// onto digits, signs and blanks, so they are numbers of any length or no
// number at all) and the layout (screens and the window's size). The
// answers come from the rules alone: a value is read when it is a decimal
// number of 64 bits, else the window is centred on that axis; the window
// ends wholly on a screen, stays where it was when it lay on one, and from
// far beyond every screen lands on the outermost screen on that side.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/ui/WindowPlacement.h"
#include "studio_common/PositionsFile.h"

#include <QList>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

using namespace kelvo;

constexpr char kAlphabet[] = "0123456789+- \t";
constexpr std::int64_t kFar = std::int64_t(1) << 40;
constexpr std::int64_t kNear = std::int64_t(1) << 20;

// Characters of the alphabet stay, so seeds read as the files they stand for.
QByteArray numberText(const QByteArray& bytes)
{
    const QByteArray alphabet(kAlphabet);
    QByteArray text;
    for (const char c : bytes)
        text +=
            alphabet.contains(c) ? c : alphabet.at(static_cast<unsigned char>(c) % alphabet.size());
    return text;
}

// A decimal number with an optional sign, blanks around it, within 64 bits.
std::optional<std::int64_t> plainNumber(QByteArray text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    const bool negative = text.startsWith('-');
    if (negative || text.startsWith('+'))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    __int128 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > __int128(std::numeric_limits<std::int64_t>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return std::int64_t(value);
}

struct Layout
{
    QList<QRect> screens;
    QSize window{800, 572};
};

// Up to four screens of 8 bytes (x, y, width, height) after the window's
// 4 bytes; one screen of 1280 x 1024 when the part holds none.
Layout layoutOf(const QByteArray& bytes)
{
    const auto u16 = [&](qsizetype at) {
        return int(static_cast<unsigned char>(bytes[at])) << 8 |
               static_cast<unsigned char>(bytes[at + 1]);
    };
    Layout layout;
    if (bytes.size() >= 4)
        layout.window = QSize(1 + u16(0) % 3000, 1 + u16(2) % 3000);
    for (qsizetype at = 4; at + 8 <= bytes.size() && layout.screens.size() < 4; at += 8)
        layout.screens << QRect(std::int16_t(u16(at)), std::int16_t(u16(at + 2)),
                                1 + u16(at + 4) % 4096, 1 + u16(at + 6) % 4096);
    if (layout.screens.isEmpty())
        layout.screens << QRect(0, 0, 1280, 1024);
    return layout;
}

// The window lies on the screen: wholly, or with its corner at the screen's
// on an axis it is larger than.
bool liesOn(QPoint at, QSize window, const QRect& screen)
{
    const auto onAxis = [](std::int64_t p, std::int64_t size, std::int64_t first,
                           std::int64_t room) {
        return size > room ? p == first : p >= first && p + size <= first + room;
    };
    return onAxis(at.x(), window.width(), screen.x(), screen.width()) &&
           onAxis(at.y(), window.height(), screen.y(), screen.height());
}

void checkPlacement(std::int64_t left, std::int64_t top, const Layout& layout)
{
    const QList<QRect>& screens = layout.screens;
    const QSize window = layout.window;
    const QPoint at = placeOnNearestScreen(left, top, window, screens);
    const auto on = [&](const auto& pick) {
        return std::any_of(screens.begin(), screens.end(),
                           [&](const QRect& s) { return pick(s) && liesOn(at, window, s); });
    };
    if (!on([](const QRect&) { return true; }))
        std::abort();
    const bool lay = std::any_of(screens.begin(), screens.end(), [&](const QRect& s) {
        return left >= s.x() && top >= s.y() &&
               __int128(left) + window.width() <= s.x() + s.width() &&
               __int128(top) + window.height() <= s.y() + s.height();
    });
    if (lay && (at.x() != left || at.y() != top))
        std::abort();
    const auto extreme = [&](auto edge, bool most) {
        std::int64_t best = edge(screens.front());
        for (const QRect& s : screens)
            best = most ? std::max<std::int64_t>(best, edge(s))
                        : std::min<std::int64_t>(best, edge(s));
        return best;
    };
    const auto right = [](const QRect& s) { return std::int64_t(s.x()) + s.width(); };
    const auto bottom = [](const QRect& s) { return std::int64_t(s.y()) + s.height(); };
    const auto x = [](const QRect& s) { return std::int64_t(s.x()); };
    const auto y = [](const QRect& s) { return std::int64_t(s.y()); };
    const bool nearRow = top > -kNear && top < kNear;
    const bool nearColumn = left > -kNear && left < kNear;
    if (nearRow && left >= kFar &&
        !on([&](const QRect& s) { return right(s) == extreme(right, true); }))
        std::abort();
    if (nearRow && left <= -kFar && !on([&](const QRect& s) { return x(s) == extreme(x, false); }))
        std::abort();
    if (nearColumn && top >= kFar &&
        !on([&](const QRect& s) { return bottom(s) == extreme(bottom, true); }))
        std::abort();
    if (nearColumn && top <= -kFar &&
        !on([&](const QRect& s) { return y(s) == extreme(y, false); }))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFolder scratch;
    const QList<QByteArray> parts = fuzz::splitParts(data, size, 3);
    const QByteArray leftText = numberText(parts.value(0));
    const QByteArray topText = numberText(parts.value(1));
    const Layout layout = layoutOf(parts.value(2));
    const QRect screen = layout.screens.front();
    const QString prefix = PositionsFile::keyPrefix(QStringLiteral("OnAirS211"), screen.size());
    scratch.put(QStringLiteral("PosSettings.ini"),
                "[Dialog_Positions]\r\n" + prefix.toLatin1() + "Left=" + leftText + "\r\n" +
                    prefix.toLatin1() + "Top=" + topText + "\r\n");

    const SavedPosition saved = PositionsFile(scratch.path(QStringLiteral("PosSettings.ini")))
                                    .load(QStringLiteral("OnAirS211"), screen, layout.window);
    const std::int64_t centredLeft =
        screen.x() + (std::int64_t(screen.width()) - layout.window.width()) / 2;
    const std::int64_t centredTop =
        screen.y() + (std::int64_t(screen.height()) - layout.window.height()) / 2;
    if (saved.left != plainNumber(leftText).value_or(centredLeft) ||
        saved.top != plainNumber(topText).value_or(centredTop))
        std::abort();
    checkPlacement(saved.left, saved.top, layout);
    return 0;
}
