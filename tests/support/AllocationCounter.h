#pragma once

namespace halvex::test
{
/** Counts global operator new calls made by the constructing thread while it lives.

    The test executable replaces the global allocation functions (AllocationCounter.cpp); they
    count only on threads where a counter is armed, so JUCE's own threads do not disturb a test.
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations on this thread since construction. */
    long count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    long startCount;
};
} // namespace halvex::test
