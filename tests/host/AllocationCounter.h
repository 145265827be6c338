#pragma once

#include <cstddef>

namespace halvex::test
{
/** Counts the heap allocations made on the calling thread while it lives: every form of the
    global operator new and, outside sanitizer builds, the malloc family (which also catches
    JUCE's HeapBlock, e.g. AudioBuffer::setSize).

    The replacements are defined in this executable and exported from it, so a plug-in's shared
    object loaded at run time binds to them as well: its allocations on this thread are counted
    too. Allocations on other threads (the plug-in's own message thread, say) are not.

    One counter per thread at a time; cheap enough to wrap thousands of process calls.
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations on this thread since construction. */
    std::size_t getCount() const noexcept;

    /** True when malloc, calloc, realloc and the aligned forms are counted as well as operator new. */
    static bool countsMallocFamily() noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

/** True when the dynamic linker resolves the given symbol (e.g. "_Znwm", "malloc") to this
    executable's replacement, i.e. a shared object loaded later binds to it. */
bool executableExportsReplacement (const char* symbolName);
} // namespace halvex::test
