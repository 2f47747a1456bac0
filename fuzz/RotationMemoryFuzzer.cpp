// "rotation.dat" as another program, a crash or a hand may have left it,
// followed by the picks that shuffle play and autofill make from it. The
// first four bytes choose the list, the pool and the artists; the rest is the
// file. Whatever the file held, the picks first take every record it left
// unplayed, each once, and then every record of the pool once: no record is
// ever lost to a pick. The flags a save writes are only played and free.
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"
#include "platform/core/Random.h"
#include "studio_common/RotationMemory.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kelvo::RotationMemory;

// Lists within the file, beyond its usual length, and the ones kept for the
// run only.
constexpr int kListChoices[] = {1, 1, 2, 100, 0, 101};

QString artistOf(int record, int mode, int kinds)
{
    switch (mode) {
    case 0:
        return {}; // never counted as recent
    case 1:
        return QStringLiteral("One");
    case 2:
        return QString::number(record % kinds);
    default:
        return QString::number(record);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    if (size < 4)
        return 0;
    const int list = kListChoices[data[0] % std::size(kListChoices)];
    const int mode = (data[2] >> 5) & 3;
    const int kinds = 1 + (data[2] & 0x1F);
    // A pick that must hold back records of recent artists tries the pool
    // over and over: such pools stay small to keep a run quick. A pool of
    // nothing or less draws nothing.
    const bool holds = mode == 1 || mode == 2;
    const int poolSize = holds ? int(data[1] % 16) - 2 : int(data[1]) - 2;
    kelvo::Random random(data[3]);
    scratch.put(QStringLiteral("rotation.dat"),
                QByteArray(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4)));
    const QString path = scratch.path(QStringLiteral("rotation.dat"));

    // A fresh memory for each input, copied over the last one's storage:
    // a new megabyte at every run would cost more than the run itself.
    static const RotationMemory fresh;
    static RotationMemory memory;
    memory = fresh;
    memory.load(path);
    if (mode == 0)
        memory.forgetRecentArtists();
    const auto artists = [&](int record) { return artistOf(record, mode, kinds); };
    if (poolSize < 1) {
        if (memory.pick(list, poolSize, artists, random) != 0)
            std::abort();
        return 0;
    }
    QSet<int> unplayed;
    for (int record = 1; record <= poolSize; ++record) {
        const std::uint8_t flag = list >= 1 && list <= RotationMemory::kLists
                                      ? memory.flag(list, record)
                                      : std::uint8_t(0);
        if (flag > 1)
            std::abort();
        if (flag == 0)
            unplayed.insert(record);
    }
    // The records the file left unplayed, each once.
    QSet<int> drawn;
    for (qsizetype k = 0; k < unplayed.size(); ++k) {
        const int record = memory.pick(list, poolSize, artists, random);
        if (!unplayed.contains(record) || drawn.contains(record))
            std::abort();
        drawn.insert(record);
    }
    // Then the whole pool, each once.
    drawn.clear();
    for (int k = 0; k < poolSize; ++k) {
        const int record = memory.pick(list, poolSize, artists, random);
        if (record < 1 || record > poolSize || drawn.contains(record))
            std::abort();
        drawn.insert(record);
    }
    // What a save writes of this list: only played and free flags.
    for (int record = 1; list >= 1 && list <= RotationMemory::kLists && record <= poolSize;
         ++record) {
        if (memory.flag(list, record) > 1)
            std::abort();
    }
    return 0;
}
