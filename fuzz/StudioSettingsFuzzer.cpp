// The studios' own settings and state files as a crash, a full disk, another
// program or a hand may have left them. Parts, split by the mark: Tessaly's
// settings (defaultsh.ini), its recovery file and on-air row, and a file
// Quillon reads both as its settings (djdefaults.ini) and as a playlist.
// Every value read lies within its range, a slot the file lacks is empty, and
// what is written back from what was read reads the same again.
#include "dj_studio/engine/DjSettingsFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "studio_common/FadeDefaults.h"

#include <QDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvo;

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

void checkOnAir(const fuzz::ScratchFolder& scratch)
{
    const QString folder = scratch.path(QStringLiteral("data"));
    const OnAirSettings settings = readOnAirSettings(folder);
    if (!within(settings.manFadeSecs, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax) ||
        !within(settings.dropFadeSecs, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax) ||
        !within(settings.dropPercent, FadeDefaults::kDropMin, FadeDefaults::kDropMax) ||
        !within(settings.clockMode, 1, 3))
        std::abort();
    writeOnAirSettings(folder, settings);
    if (readOnAirSettings(folder) != settings)
        std::abort();

    const Recovery recovery = readRecoveryFile(scratch.path(QStringLiteral("SafeRecovery.ini")));
    if (recovery.resume != (recovery.playlistRecovery || recovery.shuffleMode))
        std::abort();

    const QString rowFile = scratch.path(QStringLiteral("SafeRecoveryRow.ini"));
    if (const std::optional<OnAirRow> row = readOnAirRow(rowFile)) {
        if (row->recNo == 0)
            std::abort();
        writeOnAirRow(rowFile, *row);
        if (readOnAirRow(rowFile) != row)
            std::abort();
    }
}

void checkEmptyPastTheEnd(const DjSlots& read, const QStringList& lines, int firstLine)
{
    // Slot blocks of 13 lines, then the bed's caption.
    for (int n = 1; n <= kDjSlotCount; ++n) {
        const int caption = firstLine - 1 + (n - 1) * 13;
        if (caption >= lines.size() &&
            read.cart.at(std::size_t(n - 1)).caption != emptySlotCaption(n))
            std::abort();
    }
    if (firstLine - 1 + kDjSlotCount * 13 >= lines.size() && read.bed.caption != emptyBedCaption())
        std::abort();
}

void checkDj(const fuzz::ScratchFolder& scratch, const QStringList& lines)
{
    const QString path = scratch.path(QStringLiteral("djdefaults.ini"));
    const DjDefaultsRead read = readDjDefaults(path);
    const DjSettings& s = read.settings;
    if (!within(s.manFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax) ||
        !within(s.dropFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax) ||
        !within(s.drop, FadeDefaults::kDropMin, FadeDefaults::kDropMax) ||
        !within(s.clockMode, 1, 2))
        std::abort();
    if (read.hasSlots)
        checkEmptyPastTheEnd(read.cart, lines, 5);
    const QString again = scratch.path(QStringLiteral("again.ini"));
    writeDjDefaults(again, s, read.cart, read.slotRotation);
    const DjDefaultsRead back = readDjDefaults(again);
    if (back.settings.manFade != s.manFade || back.settings.dropFade != s.dropFade ||
        back.settings.drop != s.drop || back.settings.clockMode != s.clockMode ||
        !back.problems.isEmpty())
        std::abort();
    // A first slot caption that is empty means the file holds no slots.
    if (back.hasSlots && (back.cart.cart != read.cart.cart || back.cart.bed != read.cart.bed ||
                          back.slotRotation != read.slotRotation))
        std::abort();

    // A playlist is text: a file with a control character other than a tab
    // on any line is refused, and only such a file.
    const bool text = std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return std::none_of(line.begin(), line.end(),
                            [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
    });
    if (!text) {
        try {
            readDjPlaylist(path);
        } catch (const Error&) {
            return;
        }
        std::abort();
    }
    const DjSlots playlist = readDjPlaylist(path);
    checkEmptyPastTheEnd(playlist, lines, 1);
    writeDjPlaylist(again, playlist);
    const DjSlots playlistBack = readDjPlaylist(again);
    if (playlistBack.cart != playlist.cart || playlistBack.bed != playlist.bed)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFolder scratch;
    static const bool dataFolder = QDir().mkpath(scratch.path(QStringLiteral("data")));
    if (!dataFolder)
        std::abort();
    const QList<QByteArray> parts = fuzz::splitParts(data, size, 4);
    // A part the input lacks is a file that is not there.
    scratch.putParts({QStringLiteral("data/defaultsh.ini"), QStringLiteral("SafeRecovery.ini"),
                      QStringLiteral("SafeRecoveryRow.ini"), QStringLiteral("djdefaults.ini")},
                     parts);
    checkOnAir(scratch);
    if (parts.size() == 4)
        checkDj(scratch, linefile::parse(parts.at(3)));
    return 0;
}
