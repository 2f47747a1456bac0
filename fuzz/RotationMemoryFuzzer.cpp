// "rotation.dat" as another program, a crash or a hand may have left it,
// followed by the picks that shuffle play and autofill make from it. The
// first five bytes choose the list, the pool (up to the memory's 5000
// records and a little beyond) and the artists; the rest is the file.
// Whatever the file held, the picks first take every record it left
// unplayed, each once, and then every record of the pool once: no record is
// ever lost to a pick. The flags a save writes are only played and free.
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"
#include "platform/core/Random.h"
#include "studio_common/RotationMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// How many picks one input checks: each costs a pass over the pool, and a
// pick that must hold back records of recent artists may try a large part
// of the pool many times over. Over large pools an input checks its first
// picks only, so that it stays well under a second.
int pickBudget(bool holds, int pool)
{
    pool = std::max(pool, 1);
    return holds ? std::max(4, 100000 / std::max(1, pool * pool / 64))
                 : std::max(64, 5000000 / pool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    if (size < 5)
        return 0;
    const int list = kListChoices[data[0] % std::size(kListChoices)];
    const int mode = (data[2] >> 5) & 3;
    const int kinds = 1 + (data[2] & 0x1F);
    const bool holds = mode == 1 || mode == 2;
    // A pool of nothing or less draws nothing; beyond the memory's records
    // only its records are drawn.
    const int poolSize = int((data[1] | data[4] << 8) % (RotationMemory::kRecords + 8)) - 2;
    const int pool = std::min(poolSize, RotationMemory::kRecords);
    int budget = pickBudget(holds, pool);
    kelvo::Random random(data[3]);
    scratch.put(QStringLiteral("rotation.dat"),
                QByteArray(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5)));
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
    const bool kept = list >= 1 && list <= RotationMemory::kLists;
    std::vector<bool> unplayed(std::size_t(pool) + 1, false);
    int unplayedCount = 0;
    for (int record = 1; record <= pool; ++record) {
        const std::uint8_t flag = kept ? memory.flag(list, record) : std::uint8_t(0);
        if (flag > 1)
            std::abort();
        if (flag == 0) {
            unplayed[std::size_t(record)] = true;
            ++unplayedCount;
        }
    }
    // The records the file left unplayed, each once, then the whole pool,
    // each once.
    for (const bool first : {true, false}) {
        std::vector<bool> drawn(std::size_t(pool) + 1, false);
        for (int k = 0; k < (first ? unplayedCount : pool) && budget > 0; ++k, --budget) {
            const int record = memory.pick(list, poolSize, artists, random);
            if (record < 1 || record > pool || drawn[std::size_t(record)] ||
                (first && !unplayed[std::size_t(record)]))
                std::abort();
            drawn[std::size_t(record)] = true;
        }
    }
    // What a save writes of this list: only played and free flags.
    for (int record = 1; kept && record <= pool; ++record) {
        if (memory.flag(list, record) > 1)
            std::abort();
    }
    return 0;
}
