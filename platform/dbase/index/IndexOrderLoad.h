#pragma once

#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/mdx/MdxTag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

namespace kelvo::dbase {

// Reads an index file a slice at a time into two buffers kept for the whole
// read: a walk moves forward through the leaves and keeps coming back to the
// few pages of the nodes above them. The file is never held whole.
class IndexSlices
{
public:
    explicit IndexSlices(const PosixFile& file) : m_file(file) {}

    QByteArrayView read(qint64 offset, qint64 length)
    {
        Slice* oldest = &m_slices[0];
        for (Slice& slice : m_slices) {
            if (slice.start >= 0 && offset >= slice.start &&
                offset + length <= slice.start + slice.bytes.size()) {
                slice.used = ++m_clock;
                return QByteArrayView(slice.bytes).sliced(offset - slice.start, length);
            }
            if (slice.used < oldest->used)
                oldest = &slice;
        }
        oldest->bytes.resize(std::max(kSliceBytes, qsizetype(length)));
        oldest->bytes.resize(m_file.readInto(offset, oldest->bytes.data(), oldest->bytes.size()));
        oldest->start = offset;
        oldest->used = ++m_clock;
        return QByteArrayView(oldest->bytes)
            .first(std::min(qsizetype(length), oldest->bytes.size()));
    }

private:
    static constexpr qsizetype kSliceBytes = qsizetype(256) << 10;

    struct Slice
    {
        qint64 start = -1;
        QByteArray bytes;
        std::uint64_t used = 0;
    };
    const PosixFile& m_file;
    std::array<Slice, 2> m_slices;
    std::uint64_t m_clock = 0;
};

// The orders of a table's current production index, read on a thread of
// its own while the table is already in use: the open of a large library
// reads only the index's header and the first leaf of each order; the rest
// comes while the program starts, and whoever needs a whole order first
// waits for it (Table::takeIndexLoad()).
class IndexOrderLoad
{
public:
    struct Tag
    {
        int field = -1;
        int tag = -1;
    };
    struct Result
    {
        // Every order holds every live row once, and only rows the stamp
        // speaks for.
        bool sound = false;
        // The tree could not be walked: a damaged file.
        bool damaged = false;
        std::map<int, std::vector<std::uint32_t>> orders;
    };

    IndexOrderLoad(QString indexPath, const MdxStamp& stamp, std::vector<Tag> tags);
    // Stops the read and waits for the thread.
    ~IndexOrderLoad();
    IndexOrderLoad(const IndexOrderLoad&) = delete;
    IndexOrderLoad& operator=(const IndexOrderLoad&) = delete;

    const MdxStamp& stamp() const { return m_stamp; }
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Share of the keys read, 0..1.
    double fraction() const;
    // Waits for the read; call once.
    Result wait();

private:
    void run();

    QString m_indexPath;
    MdxStamp m_stamp;
    std::vector<Tag> m_tags;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<std::uint64_t> m_keysRead{0};
    Result m_result;
    std::thread m_thread;
};

} // namespace kelvo::dbase
