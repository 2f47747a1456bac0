#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <sys/mman.h>

namespace kelvo {

// For the arrays of an index build (a million keys, their record numbers and
// their sort items): memory that large comes straight from the system, in
// huge pages where the system lends them on request. Each page of new memory
// costs a fault when first touched, and on virtual machines a fault costs
// tens of microseconds: with 4 KiB pages that was most of a reindex.
// Smaller arrays take the ordinary heap.
template <class T> struct LargeArrayAllocator
{
    using value_type = T;

    LargeArrayAllocator() = default;
    template <class U> LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
            return std::allocator<T>().allocate(n);
        // Mapped a huge page larger, then trimmed to start on a huge page.
        const std::size_t length = rounded(bytes);
        void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        auto* first = static_cast<char*>(mapped);
        auto* aligned = reinterpret_cast<char*>(
            (reinterpret_cast<std::uintptr_t>(first) + kHugePage - 1) & ~(kHugePage - 1));
        if (aligned > first)
            ::munmap(first, std::size_t(aligned - first));
        if (const std::size_t tail = kHugePage - std::size_t(aligned - first); tail > 0)
            ::munmap(aligned + length, tail);
        ::madvise(aligned, length, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
            std::allocator<T>().deallocate(p, n);
        else
            ::munmap(p, rounded(bytes));
    }

    template <class U> bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static constexpr std::size_t kLarge = kHugePage;
    static std::size_t rounded(std::size_t bytes)
    {
        return (bytes + kHugePage - 1) / kHugePage * kHugePage;
    }
};

} // namespace kelvo
