// Replaces the global allocation functions of the hosting test. The link exports them (see
// tests/CMakeLists.txt), so the plug-in's shared object binds to them instead of libstdc++'s
// and libc's: what the plug-in allocates on the counting thread is seen here.

#include "tests/host/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <string_view>

// Sanitizer runtimes own malloc themselves: there only operator new is replaced.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALVEX_COUNT_MALLOC_FAMILY 0
#else
#define HALVEX_COUNT_MALLOC_FAMILY 1
#endif

#if HALVEX_COUNT_MALLOC_FAMILY
// glibc's own entry points, which its malloc, calloc, ... forward to.
extern "C" void* __libc_malloc (std::size_t) noexcept;
// Calling these entry points instead of malloc and its relatives keeps the replacements below from
// calling themselves and from counting one operator new twice.
extern "C" void* __libc_calloc (std::size_t, std::size_t) noexcept;
extern "C" void* __libc_realloc (void*, std::size_t) noexcept;
extern "C" void* __libc_memalign (std::size_t, std::size_t) noexcept;
#endif

namespace
{
// Plain thread-locals with constant initialisation: reading them never allocates.
thread_local bool counting = false;
// Keeps its value after a counter ends; the next counter on the thread sets it back to zero.
thread_local std::size_t allocations = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

// A request for 0 bytes becomes 1, because operator new must return a non-null pointer even then,
// while malloc (0) may return null and would look like a failure.
void* rawAllocate (std::size_t size) noexcept
{
#if HALVEX_COUNT_MALLOC_FAMILY
    return __libc_malloc (size == 0 ? 1 : size);
#else
    return std::malloc (size == 0 ? 1 : size);
#endif
}

void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    // posix_memalign rejects alignments smaller than a pointer, so on a 64-bit system 4 is raised
    // to 8.
    alignment = alignment < sizeof (void*) ? sizeof (void*) : alignment;
#if HALVEX_COUNT_MALLOC_FAMILY
    return __libc_memalign (alignment, size == 0 ? 1 : size);
#else
    void* result = nullptr;
    // posix_memalign reports failure through its return value, which is turned into the null the
    // callers test for.
    return posix_memalign (&result, alignment, size == 0 ? 1 : size) == 0 ? result : nullptr;
#endif
}

void* allocateOrThrow (std::size_t size)
{
    // Counted before the attempt, so a request that fails is counted too.
    noteAllocation();
    if (auto* result = rawAllocate (size))
        return result;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* result = rawAllocateAligned (size, static_cast<std::size_t> (alignment)))
        return result;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

// The nothrow forms hand a failed allocation back as null instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (alignment));
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (alignment));
}

// Every form of operator new above takes its memory from the malloc heap, aligned or not, so free
// releases it and the size and alignment arguments aren't needed. Releases aren't counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#if HALVEX_COUNT_MALLOC_FAMILY
// C linkage gives these the plain symbol names that other objects look up.
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    // The overflow check on count * size and the zeroing are left to glibc.
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Each call counts as one allocation, even if the block shrinks or stays in place.
    void* realloc (void* p, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // The alignment must be a power of two no smaller than a pointer: 16 & 15 = 0 passes, 24 &
        // 23 = 16 gives EINVAL. The call has been counted by then, and on either error *result
        // stays untouched.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#endif

namespace halvex::test
{
AllocationCounter::AllocationCounter() noexcept
{
    // Reset before counting starts. A second counter on the same thread would wipe the first one's
    // count and, when destroyed, stop its counting.
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

// Reads the calling thread's own count, so it must be called on the thread that created the
// counter.
std::size_t AllocationCounter::getCount() const noexcept { return allocations; }

bool AllocationCounter::countsMallocFamily() noexcept { return HALVEX_COUNT_MALLOC_FAMILY != 0; }

bool executableExportsReplacement (const char* symbolName)
{
    const std::string_view name (symbolName);
    void* ours = nullptr;

    // The mangled name of operator new (unsigned long). The cast picks that overload, since the
    // bare name is ambiguous.
    if (name == "_Znwm")
        ours = reinterpret_cast<void*> (static_cast<void* (*) (std::size_t)> (&::operator new));
    else if (name == "_Znam")
        ours = reinterpret_cast<void*> (static_cast<void* (*) (std::size_t)> (&::operator new[]));
#if HALVEX_COUNT_MALLOC_FAMILY
    else if (name == "malloc")
        ours = reinterpret_cast<void*> (&::malloc);
    else if (name == "calloc")
        ours = reinterpret_cast<void*> (&::calloc);
#endif

    // A name not listed above leaves ours null and gives false, as "realloc" does, and "malloc" in
    // sanitizer builds. RTLD_DEFAULT searches in the linker's default order, so another library's
    // definition found first gives false too.
    return ours != nullptr && dlsym (RTLD_DEFAULT, symbolName) == ours;
}
} // namespace halvex::test
