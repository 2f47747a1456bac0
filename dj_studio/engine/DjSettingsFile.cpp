#include "dj_studio/engine/DjSettingsFile.h"

#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "studio_common/FadeDefaults.h"

#include <QDir>
#include <algorithm>

namespace kelvo {
namespace {

constexpr int kFirstSlotLine = 5; // counted from 1
// 4 setting lines + 10 slots × 13 + bed 11 = 145, so the rotation flag is the next line.
constexpr int kRotationLine = 146;

class LineReader
{
public:
    LineReader(const QStringList& lines, int firstLine) : m_lines(lines), m_index(firstLine - 1) {}
    // Past the end, value() returns an empty QString, which is how a short file leaves a field
    // empty.
    QString next() { return m_lines.value(m_index++); }
    // The next line, or the fallback when the file ends before it.
    QString next(const QString& fallback)
    {
        const int index = m_index++;
        return index < m_lines.size() ? m_lines.at(index) : fallback;
    }

private:
    const QStringList& m_lines;
    int m_index;
};

// A short file (cut off by a full disk, or written by hand) leaves the slots
// it lacks empty, not loaded with a blank caption.
void readSlot(LineReader& in, SlotRecord& slot, bool bed, const QString& emptyCaption)
{
    // Only the caption gets a fallback, because a slot counts as empty exactly when its caption
    // equals its empty caption.
    slot.caption = in.next(emptyCaption);
    slot.shortTitle = in.next();
    slot.time = in.next();
    slot.artist = in.next();
    slot.title = in.next();
    slot.intro = in.next();
    slot.fadeOutPos = in.next();
    slot.fadeOutSp = in.next();
    slot.fadeInPos = in.next();
    slot.fadeInSp = in.next();
    // The bed has no type or comment line, which is why its record is 11 lines and not 13.
    if (!bed) {
        slot.type = in.next();
        slot.comment = in.next();
    }
    slot.fileName = in.next();
}

void writeSlot(QStringList& out, const SlotRecord& slot, bool bed)
{
    out << slot.caption << slot.shortTitle << slot.time << slot.artist << slot.title << slot.intro
        << slot.fadeOutPos << slot.fadeOutSp << slot.fadeInPos << slot.fadeInSp;
    if (!bed)
        out << slot.type << slot.comment;
    out << slot.fileName;
}

void readSlots(LineReader& in, DjSlots& cart)
{
    int number = 0;
    for (SlotRecord& slot : cart.cart)
        readSlot(in, slot, false, emptySlotCaption(++number));
    readSlot(in, cart.bed, true, emptyBedCaption());
}

QStringList renderSlots(const DjSlots& cart)
{
    QStringList out;
    for (const SlotRecord& slot : cart.cart)
        writeSlot(out, slot, false);
    writeSlot(out, cart.bed, true);
    return out;
}

// line counts from 1. A missing line gives the fallback silently. Text that is not a whole number
// adds a problem and gives the fallback. Anything else is clamped, so a value above maximum
// becomes maximum. Surrounding spaces are ignored.
int readNumber(const QStringList& lines, int line, int fallback, int minimum, int maximum,
               QStringList& problems)
{
    if (line > lines.size())
        return fallback;
    const QString& text = lines.at(line - 1);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        problems << QStringLiteral("line %1 \"%2\" is not a number, %3 is used")
                        .arg(line)
                        .arg(text)
                        .arg(fallback);
        return fallback;
    }
    return std::clamp(value, minimum, maximum);
}

bool isTextLine(const QString& line)
{
    // Any character below 0x20 other than tab marks the line as not text.
    return std::none_of(line.begin(), line.end(),
                        [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
}

} // namespace

QString emptySlotCaption(int slot)
{
    return QStringLiteral("Playlist Slot %1 Empty").arg(slot);
}

QString emptyBedCaption()
{
    return QStringLiteral("Music Bed Empty");
}

DjDefaultsRead readDjDefaults(const QString& path)
{
    const QStringList lines = linefile::read(path, kDjFileCap);
    DjDefaultsRead read;
    const DjSettings defaults;
    QStringList problems;
    read.settings.manFade = readNumber(lines, 1, defaults.manFade, FadeDefaults::kSecondsMin,
                                       FadeDefaults::kSecondsMax, problems);
    read.settings.dropFade = readNumber(lines, 2, defaults.dropFade, FadeDefaults::kSecondsMin,
                                        FadeDefaults::kSecondsMax, problems);
    read.settings.drop = readNumber(lines, 3, defaults.drop, FadeDefaults::kDropMin,
                                    FadeDefaults::kDropMax, problems);
    if (!problems.isEmpty())
        read.problems =
            QStringLiteral("The DJ settings file %1: %2.").arg(path, problems.join("; "));
    read.settings.clockMode = lines.value(3) == QLatin1String("2") ? 2 : 1;
    read.hasSlots = !lines.value(kFirstSlotLine - 1).isEmpty();
    if (read.hasSlots) {
        LineReader in(lines, kFirstSlotLine);
        readSlots(in, read.cart);
        if (lines.size() >= kRotationLine)
            read.slotRotation = lines.at(kRotationLine - 1) == QLatin1String("TRUE");
    }
    return read;
}

QStringList renderDjDefaults(const DjSettings& settings, const DjSlots& cart, bool slotRotation)
{
    // The order must match the line numbers readDjDefaults reads: three numbers, then the clock
    // mode.
    QStringList out{QString::number(settings.manFade), QString::number(settings.dropFade),
                    QString::number(settings.drop), QString::number(settings.clockMode)};
    out << renderSlots(cart);
    out << (slotRotation ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    return out;
}

void writeDjDefaults(const QString& path, const DjSettings& settings, const DjSlots& cart,
                     bool slotRotation)
{
    linefile::write(path, renderDjDefaults(settings, cart, slotRotation));
}

DjSlots readDjPlaylist(const QString& path)
{
    const QStringList lines = linefile::read(path, kDjFileCap);
    // A playlist is text, one value a line: a table or any other binary file
    // typed into the dialog's name field would fill the slots with its bytes.
    if (!std::all_of(lines.begin(), lines.end(), isTextLine))
        throw Error(QStringLiteral("This file is not an On Air DJ Studio playlist: %1")
                        .arg(QDir::toNativeSeparators(path)));
    DjSlots cart;
    LineReader in(lines, 1);
    readSlots(in, cart);
    return cart;
}

void writeDjPlaylist(const QString& path, const DjSlots& cart)
{
    linefile::write(path, renderSlots(cart));
}

} // namespace kelvo
