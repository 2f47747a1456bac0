#pragma once

#include <QHash>
#include <QSet>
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

    // Reads the file (a shorter file fills only its own length; a longer
    // one is no rotation memory and is refused with kelvo::Error); a missing
    // file is created at once from the all-zero memory. Only 1 means played:
    // any other byte is read as free, so the file is saved back holding only
    // 0 and 1.
    void load(const QString& path);
    void save(const QString& path) const;

    // list and record count from 1.
    std::uint8_t flag(int list, int record) const;
    void setFlag(int list, int record, std::uint8_t value);
    bool blocked(int list, int record) const;

    // Chooses a record of a pool of poolSize records for list and takes it:
    // its played flag set, its artist remembered as the newest of the last
    // 30. A record whose artist is among those is held back (blocked) until
    // the list resets. The list resets when every record is played or held
    // back: the holds are lifted, the played flags too once every record has
    // played (no title repeats before), and when only artists recent now hold
    // records back, the list forgets the oldest of them. Forgetting is the
    // list's own: another list (a type whose titles all share one artist)
    // never frees the artists this one keeps apart. artistOf(n) gives the
    // ARTIST of record n (and may move the library there). An empty artist is
    // never counted as recent. Lists above 100 keep their flags for the run
    // only; records beyond 5000 are never drawn. Returns 0 for an empty pool.
    int pick(int list, int poolSize, const std::function<QString(int record)>& artistOf,
             Random& random);

    // Artist separation off: nothing counts as recent.
    void forgetRecentArtists();
    // The artists of the last 30 picks, oldest first.
    std::array<QString, kRecentArtists> recentArtists() const;

private:
    struct Flags
    {
        std::uint8_t* used;
        std::uint8_t* blocked;
        // Who holds each held-back record back, and the picks (by number)
        // whose artists this list has forgotten.
        QHash<int, QString>* heldBy;
        QSet<std::uint64_t>* forgotten;
    };
    struct Recent
    {
        QString artist;
        std::uint64_t pick = 0;
    };
    Flags flags(int list);
    int choose(const Flags& f, int pool, Random& random) const;
    bool isRecent(const Flags& f, const QString& artist) const;
    void hold(const Flags& f, int record, const QString& artist);
    // Every record played or held back. Returns the records still played.
    int reset(const Flags& f, int pool);

    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_blocked;
    // Lists beyond the file's extent: never saved.
    std::vector<std::uint8_t> m_spareUsed;
    std::vector<std::uint8_t> m_spareBlocked;
    // One per list, the last for the lists beyond the file's extent.
    std::vector<QHash<int, QString>> m_heldBy;
    std::vector<QSet<std::uint64_t>> m_forgotten;
    std::array<Recent, kRecentArtists> m_recent;
    std::uint64_t m_picks = 0;
};

} // namespace kelvo
