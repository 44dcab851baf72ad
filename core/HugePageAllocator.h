#pragma once
// An allocator for the big arrays of a World of any side. An attempt reads a few cells and list
// entries at random over the whole World; with pages of 4 KB nearly every such read also misses
// the processor's table of pages. Arrays of 2 MB or more are therefore aligned to 2 MB and the
// kernel is asked to back them with pages of that size (where it keeps them on request only);
// where it does not, they work as any other memory.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvale {

template <class T> struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    HugePageAllocator() = default;
    template <class U> HugePageAllocator(const HugePageAllocator<U>&) { }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) return std::allocator<T>().allocate(n);
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) < kHugePage) return std::allocator<T>().deallocate(p, n);
        std::free(p);
    }

    template <class U> friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&) { return true; }
};

} // namespace quorvale
