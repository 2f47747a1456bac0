#include "studio_common/RotationMemory.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Random.h"

#include <QFileInfo>
#include <algorithm>

namespace kelvo {

RotationMemory::RotationMemory()
    : m_bytes(kBytes, 0), m_blocked(kBytes, 0), m_spareUsed(kRecords, 0),
      m_spareBlocked(kRecords, 0), m_heldBy(kLists + 1), m_forgotten(kLists + 1)
{
}

void RotationMemory::load(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        save(path);
        return;
    }
    const QByteArray bytes = readWholeFile(path, {kBytes, "a rotation memory"});
    // A byte that is neither flag would be neither free nor played: every
    // draw would miss it and no reset would ever count it.
    std::transform(bytes.constData(), bytes.constData() + bytes.size(), m_bytes.begin(),
                   [](char byte) { return std::uint8_t(byte == 1 ? 1 : 0); });
}

void RotationMemory::save(const QString& path) const
{
    writeFileAtomically(path, QByteArray(reinterpret_cast<const char*>(m_bytes.data()), kBytes));
}

std::uint8_t RotationMemory::flag(int list, int record) const
{
    return m_bytes.at(std::size_t(list - 1) * kRecords + std::size_t(record - 1));
}

void RotationMemory::setFlag(int list, int record, std::uint8_t value)
{
    m_bytes.at(std::size_t(list - 1) * kRecords + std::size_t(record - 1)) = value;
}

bool RotationMemory::blocked(int list, int record) const
{
    return m_blocked.at(std::size_t(list - 1) * kRecords + std::size_t(record - 1)) != 0;
}

std::array<QString, RotationMemory::kRecentArtists> RotationMemory::recentArtists() const
{
    std::array<QString, kRecentArtists> artists;
    std::transform(m_recent.begin(), m_recent.end(), artists.begin(),
                   [](const Recent& r) { return r.artist; });
    return artists;
}

RotationMemory::Flags RotationMemory::flags(int list)
{
    if (list < 1 || list > kLists)
        return {m_spareUsed.data(), m_spareBlocked.data(), &m_heldBy.back(), &m_forgotten.back()};
    const std::size_t base = std::size_t(list - 1) * kRecords;
    return {m_bytes.data() + base, m_blocked.data() + base, &m_heldBy[std::size_t(list - 1)],
            &m_forgotten[std::size_t(list - 1)]};
}

int RotationMemory::choose(const Flags& f, int pool, Random& random) const
{
    const auto free = [&](int n) { return f.used[n - 1] == 0 && f.blocked[n - 1] == 0; };
    int tries = 1;
    int chosen = 0;
    for (; tries <= kTries; ++tries) {
        // Every record as likely as any other.
        const int n = 1 + random.below(pool);
        if (free(n)) {
            chosen = n;
            break;
        }
    }
    if (chosen != 0 && tries < kTries - 1)
        return chosen;
    for (int n = 1; n <= pool; ++n) {
        if (free(n))
            return n;
    }
    return 1;
}

bool RotationMemory::isRecent(const Flags& f, const QString& artist) const
{
    return !artist.isEmpty() && std::any_of(m_recent.begin(), m_recent.end(), [&](const Recent& r) {
        return r.artist == artist && !f.forgotten->contains(r.pick);
    });
}

void RotationMemory::hold(const Flags& f, int record, const QString& artist)
{
    f.blocked[record - 1] = 1;
    f.heldBy->insert(record, artist);
}

int RotationMemory::reset(const Flags& f, int pool)
{
    // Only when artists recent now hold every held record back does the list
    // forget one of them, the oldest. A hold whose artist is no longer recent
    // is only lifted: its record is free again, and no recent artist may be
    // let through while it is.
    bool allRecent = !f.heldBy->isEmpty();
    for (const QString& artist : std::as_const(*f.heldBy))
        allRecent = allRecent && isRecent(f, artist);
    if (allRecent) {
        const QList<QString> holders = f.heldBy->values();
        const auto oldest = std::find_if(m_recent.begin(), m_recent.end(), [&](const Recent& r) {
            return !r.artist.isEmpty() && !f.forgotten->contains(r.pick) &&
                   holders.contains(r.artist);
        });
        if (oldest != m_recent.end())
            f.forgotten->insert(oldest->pick);
    }
    std::fill_n(f.blocked, kRecords, 0);
    f.heldBy->clear();
    // Titles not played yet come first: the played flags go only once every
    // title of the pool has played, so no title repeats before.
    const auto played = std::count(f.used, f.used + pool, 1);
    if (played < pool)
        return int(played);
    std::fill_n(f.used, pool, 0);
    return 0;
}

int RotationMemory::pick(int list, int poolSize, const std::function<QString(int record)>& artistOf,
                         Random& random)
{
    const int pool = std::min(poolSize, kRecords);
    if (pool < 1)
        return 0;
    const Flags f = flags(list);
    // Played and held-back records, kept as they change rather than counted
    // over the pool at each attempt.
    int taken = 0;
    for (int n = 0; n < pool; ++n)
        taken += (f.used[n] | f.blocked[n]) != 0 ? 1 : 0;
    // Each attempt holds one more record back or ends the pick, and each
    // reset past the first two (holds out of date, a list played through)
    // forgets one more remembered artist: this many attempts always end with
    // an artist that is not recent.
    const long long attempts = (kRecentArtists + 2LL) * (pool + 1LL);
    int n = 1;
    QString artist;
    for (long long attempt = 0; attempt < attempts; ++attempt) {
        if (taken >= pool)
            taken = reset(f, pool);
        n = choose(f, pool, random);
        artist = artistOf(n);
        if (!isRecent(f, artist))
            break;
        hold(f, n, artist);
        ++taken;
    }
    f.used[n - 1] = 1;
    f.blocked[n - 1] = 0;
    f.heldBy->remove(n);
    // The oldest pick leaves the window: what lists forgot of it goes too.
    for (QSet<std::uint64_t>& forgotten : m_forgotten)
        forgotten.remove(m_recent.front().pick);
    std::rotate(m_recent.begin(), m_recent.begin() + 1, m_recent.end());
    m_recent.back() = {artist, ++m_picks};
    return n;
}

void RotationMemory::forgetRecentArtists()
{
    m_recent.fill(Recent{});
    for (QSet<std::uint64_t>& forgotten : m_forgotten)
        forgotten.clear();
}

} // namespace kelvo
