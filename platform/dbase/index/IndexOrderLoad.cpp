/*
 * Reads each requested tag's whole key order from an index file on a thread the constructor
 * starts, checking every order against the stamp. The owner polls fraction() and takes the result
 * through wait(), whose join makes m_result visible; the destructor raises m_cancel and joins.
 */
#include "platform/dbase/index/IndexOrderLoad.h"

#include "platform/core/Error.h"
#include "platform/core/ThreadName.h"
#include "platform/dbase/mdx/MdxReader.h"

#include <QFileInfo>

namespace kelvo::dbase {
namespace {

// Thrown inside the key walk to unwind out of forEachKey on cancel; run() turns it into an empty
// result.
struct Stopped
{
};

} // namespace

IndexOrderLoad::IndexOrderLoad(QString indexPath, const MdxStamp& stamp, std::vector<Tag> tags)
    : m_indexPath(std::move(indexPath)), m_stamp(stamp), m_tags(std::move(tags))
{
    m_thread = std::thread([this] {
        nameCurrentThread(QStringLiteral("kelvo-index"));
        run();
        m_finished.store(true, std::memory_order_release);
    });
}

IndexOrderLoad::~IndexOrderLoad()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

IndexOrderLoad::Result IndexOrderLoad::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_result);
}

double IndexOrderLoad::fraction() const
{
    const std::uint64_t all = std::uint64_t(m_stamp.liveRows) * m_tags.size();
    return all == 0
               ? 1.0
               : std::min(1.0, double(m_keysRead.load(std::memory_order_relaxed)) / double(all));
}

void IndexOrderLoad::run()
{
    try {
        const PosixFile file(m_indexPath, false);
        IndexSlices slices(file);
        const MdxReader reader(
            [&](qint64 offset, qint64 length) { return slices.read(offset, length); },
            QFileInfo(m_indexPath).fileName());
        const std::uint32_t rows = m_stamp.recordCount;
        for (const Tag& tag : m_tags) {
            std::vector<std::uint32_t> order;
            order.reserve(m_stamp.liveRows);
            // One bit per record number 0..rows, so rows 100 gives two words; a set bit catches a
            // duplicate record.
            std::vector<std::uint64_t> seen((std::size_t(rows) + 64) / 64, 0);
            bool sound = true;
            reader.forEachKey(tag.tag, [&](QByteArrayView, quint32 recno) {
                if ((order.size() & 0xFFFF) == 0) {
                    if (m_cancel.load(std::memory_order_relaxed))
                        throw Stopped{};
                    m_keysRead.fetch_add(0x10000, std::memory_order_relaxed);
                }
                // Clamping keeps the index inside seen for an out-of-range recno, which the range
                // test then rejects.
                std::uint64_t& word = seen[std::min<std::size_t>(recno, rows) >> 6];
                const std::uint64_t bit = std::uint64_t(1) << (recno & 63);
                sound = sound && recno >= 1 && recno <= rows && (word & bit) == 0 &&
                        order.size() < m_stamp.liveRows;
                if (sound) {
                    word |= bit;
                    order.push_back(recno);
                }
            });
            // Returning here leaves sound false, while orders from earlier tags stay in m_result.
            if (!sound || order.size() != m_stamp.liveRows)
                return;
            m_result.orders[tag.field] = std::move(order);
        }
        m_result.sound = true;
    } catch (const Stopped&) {
        m_result = {};
    } catch (const Error&) {
        m_result = {};
        m_result.damaged = true;
    }
}

} // namespace kelvo::dbase
