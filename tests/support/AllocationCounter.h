#pragma once

namespace halvex::test
{
/** Counts heap allocations and deallocations made on the thread that created it, while it lives.

    The test executables replace the global operator new and delete (AllocationCounter.cpp); the
    replacements only count while a counter is armed on the calling thread, so other threads
    (the message thread, JUCE's timers) never disturb a measurement.
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Calls of any operator new on this thread since construction. */
    long allocations() const noexcept;
    /** Calls of any operator delete with a non-null pointer on this thread since construction. */
    long deallocations() const noexcept;

private:
    long allocationsAtStart;
    long deallocationsAtStart;
};
} // namespace halvex::test
