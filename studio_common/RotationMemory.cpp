#include "studio_common/RotationMemory.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Random.h"

#include <QFileInfo>
#include <algorithm>

namespace kelvo {

RotationMemory::RotationMemory()
    : m_bytes(kBytes, 0), m_blocked(kBytes, 0), m_spareUsed(kRecords, 0),
      m_spareBlocked(kRecords, 0)
{
}

void RotationMemory::load(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        save(path);
        return;
    }
    const QByteArray bytes = readWholeFile(path);
    const auto count = std::min<qsizetype>(bytes.size(), kBytes);
    std::copy_n(bytes.constData(), count, m_bytes.begin());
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

RotationMemory::Flags RotationMemory::flags(int list)
{
    if (list < 1 || list > kLists)
        return {m_spareUsed.data(), m_spareBlocked.data()};
    const std::size_t base = std::size_t(list - 1) * kRecords;
    return {m_bytes.data() + base, m_blocked.data() + base};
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

bool RotationMemory::isRecent(const QString& artist) const
{
    return !artist.isEmpty() &&
           std::find(m_recent.begin(), m_recent.end(), artist) != m_recent.end();
}

int RotationMemory::reset(const Flags& f, int pool)
{
    const auto oldest = std::find_if(m_recent.begin(), m_recent.end(),
                                     [](const QString& a) { return !a.isEmpty(); });
    if (oldest != m_recent.end())
        oldest->clear();
    std::fill_n(f.blocked, pool, 0);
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
    // Held back for the artists recent at an earlier pick: those may have
    // been forgotten since.
    std::fill_n(f.blocked, pool, 0);
    // Played and held-back flags, kept as they change rather than counted
    // over the pool at each attempt.
    int taken = int(std::count(f.used, f.used + pool, 1));
    // Each reset forgets one more remembered artist, so this many attempts
    // always end with an artist that is not recent.
    const long long attempts = (kRecentArtists + 1LL) * (pool + 1LL);
    int n = 1;
    QString artist;
    for (long long attempt = 0; attempt < attempts; ++attempt) {
        n = choose(f, pool, random);
        artist = artistOf(n);
        const bool recent = isRecent(artist);
        if (recent && f.blocked[n - 1] == 0) {
            f.blocked[n - 1] = 1;
            ++taken;
        }
        if (taken >= pool)
            taken = reset(f, pool);
        if (!recent)
            break;
    }
    f.used[n - 1] = 1;
    f.blocked[n - 1] = 0;
    std::rotate(m_recent.begin(), m_recent.begin() + 1, m_recent.end());
    m_recent.back() = artist;
    return n;
}

void RotationMemory::forgetRecentArtists()
{
    m_recent.fill(QString());
}

} // namespace kelvo
