/*
 * Replaces the global operator new and delete of the program it is linked into, so that heap calls
 * can be counted per thread. The operators lead to four helpers over the C allocator, which raise
 * the thread's counts only while a counter object is armed there. A counter notes the counts when
 * it is built and reports the difference. As everything is thread-local, it must be built, read
 * and destroyed on the same thread.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace
{
// Plain zero-initialised thread locals: no dynamic initialisation, safe inside operator new.
thread_local int armedCounters = 0;
// These totals are never set back to zero, so counters can be nested: each subtracts its own
// starting value.
thread_local long allocationCount = 0;
thread_local long deallocationCount = 0;

void* allocate (std::size_t size, bool throwOnFailure)
{
    // Counted before the attempt, so a failed allocation counts too.
    if (armedCounters > 0)
        ++allocationCount;

    // malloc may return null for size 0, but operator new must return a valid pointer, so at least
    // one byte is requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    if (throwOnFailure)
        throw std::bad_alloc();
    return nullptr;
}

void* allocateAligned (std::size_t size, std::align_val_t alignment, bool throwOnFailure)
{
    if (armedCounters > 0)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc expects a size that is a multiple of the alignment: 20 bytes at alignment 16
    // become (20 + 15) / 16 * 16 = 32, and 0 bytes become 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
#if defined(_WIN32)
    // The Windows C runtime has no aligned_alloc; its aligned blocks go back through _aligned_free.
    if (void* p = _aligned_malloc (rounded, align))
#else
    if (void* p = std::aligned_alloc (align, rounded))
#endif
        return p;

    if (throwOnFailure)
        throw std::bad_alloc();
    return nullptr;
}

void release (void* p) noexcept
{
    // Deleting null is legal and does nothing, so it is not counted.
    if (p == nullptr)
        return;
    if (armedCounters > 0)
        ++deallocationCount;
    std::free (p);
}

void releaseAligned (void* p) noexcept
{
#if defined(_WIN32)
    if (p == nullptr)
        return;
    if (armedCounters > 0)
        ++deallocationCount;
    _aligned_free (p);
#else
    // Memory from aligned_alloc goes back through plain free, and release does the counting, so it
    // must not be counted here as well.
    release (p);
#endif
}
} // namespace

namespace halvex::test
{
AllocationCounter::AllocationCounter() noexcept
    : allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount)
{
    // A number rather than a flag, so that the end of an inner counter does not stop an outer one.
    ++armedCounters;
}

AllocationCounter::~AllocationCounter() { --armedCounters; }

long AllocationCounter::allocations() const noexcept { return allocationCount - allocationsAtStart; }

long AllocationCounter::deallocations() const noexcept { return deallocationCount - deallocationsAtStart; }
} // namespace halvex::test

void* operator new (std::size_t size) { return allocate (size, true); }
void* operator new[] (std::size_t size) { return allocate (size, true); }
// The nothrow forms return null on failure; throwing out of a noexcept function would end the
// program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, false); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, false); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, true); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, true); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a, false);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a, false);
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
// The size is not needed, since free knows its block.
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
// Aligned forms need their own path because blocks from _aligned_malloc must not reach free.
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
