/*
 * Grows a single private anonymous mapping with mremap, which keeps the contents but may move
 * them, so any pointer taken from data() is stale after the buffer grows. Only the destructor
 * releases the mapping; resize never gives memory back.
 */
#include "platform/dbase/RowBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace kelvo::dbase {
namespace {

constexpr qsizetype kPage = 4096;
constexpr qsizetype kHugePage = qsizetype(2) << 20;
// Small tables (playlists) stay on ordinary pages: a huge page each would waste memory.
constexpr qsizetype kHugeFrom = 4 * kHugePage;

qsizetype roundUp(qsizetype n)
{
    // Sizes below 8 MiB round up to 4 KiB pages and larger ones to 2 MiB: 10,000,000 bytes become
    // five huge pages, or 10,485,760 bytes.
    const qsizetype unit = n >= kHugeFrom ? kHugePage : kPage;
    return (n + unit - 1) / unit * unit;
}

} // namespace

RowBuffer::~RowBuffer()
{
    if (m_data)
        ::munmap(m_data, std::size_t(m_capacity));
}

void RowBuffer::reserve(qsizetype capacity)
{
    if (capacity <= m_capacity)
        return;
    // Each growth adds at least half the current capacity: from 4096, a request for 5000 takes
    // 6144, which rounds up to 8192.
    const qsizetype wanted = roundUp(std::max(capacity, m_capacity + m_capacity / 2));
    void* p = m_data
                  ? ::mremap(m_data, std::size_t(m_capacity), std::size_t(wanted), MREMAP_MAYMOVE)
                  : ::mmap(nullptr, std::size_t(wanted), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    if (wanted >= kHugeFrom)
        ::madvise(p, std::size_t(wanted), MADV_HUGEPAGE);
    m_data = static_cast<char*>(p);
    m_capacity = wanted;
}

void RowBuffer::resize(qsizetype size)
{
    reserve(size);
    m_size = size;
}

void RowBuffer::append(const char* bytes, qsizetype length)
{
    reserve(m_size + length);
    std::memcpy(m_data + m_size, bytes, std::size_t(length));
    m_size += length;
}

} // namespace kelvo::dbase
