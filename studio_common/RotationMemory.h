#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvo {

class Random;

// Which library records each rotation list has played since its last reset:
// 100 lists of 5000 flags, kept whole in "rotation.dat" (500000 bytes, no
// header). The on-air studio's shuffle and the playlist editor's autofill
// share the file and the pick. A record is counted by its position (from 1)
// in the library's ARTIST order within the pool the caller filtered.
class RotationMemory
{
public:
    static constexpr int kLists = 100;
    static constexpr int kRecords = 5000;
    static constexpr int kBytes = kLists * kRecords;
    static constexpr int kRecentArtists = 30;
    // Random tries before a pick scans for the first free record.
    static constexpr int kTries = 200;

    RotationMemory();

    // Reads up to kBytes (a shorter file fills only its own length); a
    // missing file is created at once from the all-zero memory.
    void load(const QString& path);
    void save(const QString& path) const;

    // list and record count from 1.
    std::uint8_t flag(int list, int record) const;
    void setFlag(int list, int record, std::uint8_t value);
    bool blocked(int list, int record) const;

    // Chooses a record of a pool of poolSize records for list and takes it:
    // its played flag set, its artist remembered as the newest of the last
    // 30. Records whose artist is among those are held back (blocked) for
    // this pick; when every record is played or held back the oldest
    // remembered artist is forgotten and the holds lifted, and once every
    // record has played the list starts afresh: no title repeats before. artistOf(n) gives the
    // ARTIST of record n (and may move the library there). An empty artist is never counted as
    // recent. Lists above 100 keep their flags for the run only; records
    // beyond 5000 are never drawn. Returns 0 for an empty pool.
    int pick(int list, int poolSize, const std::function<QString(int record)>& artistOf,
             Random& random);

    // Artist separation off: nothing counts as recent.
    void forgetRecentArtists();
    const std::array<QString, kRecentArtists>& recentArtists() const { return m_recent; }

private:
    struct Flags
    {
        std::uint8_t* used;
        std::uint8_t* blocked;
    };
    Flags flags(int list);
    int choose(const Flags& f, int pool, Random& random) const;
    bool isRecent(const QString& artist) const;
    // Every record played or held back: forgets the oldest remembered
    // artist and lifts the holds; the played flags too once all have played.
    // Returns the records still played.
    int reset(const Flags& f, int pool);

    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_blocked;
    // Lists beyond the file's extent: never saved.
    std::vector<std::uint8_t> m_spareUsed;
    std::vector<std::uint8_t> m_spareBlocked;
    std::array<QString, kRecentArtists> m_recent;
};

} // namespace kelvo
