#include "product/engine/MeterFifo.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
tarvo::MeterPoint numbered (int k) { return { (float) -k, (float) (-k - 1), (float) -(k % 50), (float) (-k - 2) }; }

void expectPoint (const tarvo::MeterPoint& p, float a, float b, float c, float d)
{
    EXPECT_EQ (p.inputPeakDb, a);
    EXPECT_EQ (p.outputPeakDb, b);
    EXPECT_EQ (p.gainReductionDb, c);
    EXPECT_EQ (p.shortTermLufs, d);
}
} // namespace

TEST (MeterFifo, StartsEmptyWithEveryPointFresh)
{
    auto fifo = std::make_unique<tarvo::MeterFifo>();
    EXPECT_EQ (fifo->getNumReady(), 0);
    for (const auto& p : fifo->points)
        expectPoint (p, -120.0f, -120.0f, 0.0f, -120.0f);
    expectPoint (tarvo::MeterPoint {}, -120.0f, -120.0f, 0.0f, -120.0f);
}

TEST (MeterFifo, AFullQueueDropsNewPointsWithoutBlockingAndKeepsTheOldest)
{
    auto fifo = std::make_unique<tarvo::MeterFifo>();
    int accepted = 0;
    {
        halvex::test::AllocationCounter allocations;
        for (int k = 0; k < 3 * tarvo::MeterFifo::capacity; ++k)
            accepted += fifo->push (numbered (k)) ? 1 : 0;
        EXPECT_EQ (allocations.allocations(), 0);
    }
    EXPECT_EQ (accepted, tarvo::MeterFifo::capacity - 1); // AbstractFifo keeps one slot free

    std::vector<tarvo::MeterPoint> read ((size_t) tarvo::MeterFifo::capacity);
    ASSERT_EQ (fifo->pop (read.data(), (int) read.size()), accepted);
    for (int k = 0; k < accepted; ++k)
        ASSERT_EQ (read[(size_t) k].inputPeakDb, (float) -k) << "the oldest points stay, in order";

    EXPECT_TRUE (fifo->push (numbered (1))) << "room again once the reader drained it";
}

TEST (MeterFifo, OneWriterAndOneReaderSeeEveryAcceptedPointInOrder)
{
    auto fifo = std::make_unique<tarvo::MeterFifo>();
    constexpr int total = 200000;
    constexpr int chunkSize = 37; // prime to the capacity, so reads straddle the wrap
    std::atomic<bool> writerDone { false };
    std::atomic<int> pointsRead { 0 };
    std::vector<int> acceptedIds;
    acceptedIds.reserve (total);

    // When the queue refuses a point, the writer waits until the reader has taken points since
    // before that push. Each refusal so waits for a read of its own, which makes refusals no more
    // than accepted points: at least half of them, far past the capacity, pass through however
    // the two threads are scheduled. (A queue that refuses while it holds nothing ends the wait
    // too, and fails below instead of hanging.)
    std::thread writer (
        [&]
        {
        for (int k = 0; k < total; ++k)
        {
            const auto readBefore = pointsRead.load();
            if (fifo->push (numbered (k)))
                acceptedIds.push_back (k);
            else
                while (pointsRead.load() == readBefore && fifo->getNumReady() > 0)
                    std::this_thread::yield();
        }
        writerDone = true;
    });

    // The reader only collects, so that it never leaves the writer waiting; the checks follow the join.
    std::vector<tarvo::MeterPoint> read;
    read.reserve (total);
    tarvo::MeterPoint chunk[chunkSize];
    for (;;)
    {
        const auto done = writerDone.load();
        const auto n = fifo->pop (chunk, chunkSize);
        read.insert (read.end(), chunk, chunk + n);
        if (n > 0)
            pointsRead += n;
        if (done && n == 0)
            break;
    }
    writer.join();

    std::vector<int> readIds;
    int torn = 0;
    for (const auto& p : read)
    {
        const auto k = (int) -p.inputPeakDb;
        torn += (p.outputPeakDb != (float) (-k - 1) || p.gainReductionDb != (float) -(k % 50)
                 || p.shortTermLufs != (float) (-k - 2))
                    ? 1
                    : 0;
        readIds.push_back (k);
    }
    EXPECT_EQ (torn, 0) << "a point arrives whole";
    EXPECT_EQ (readIds, acceptedIds);
    EXPECT_GT (acceptedIds.size(), (size_t) tarvo::MeterFifo::capacity);
    EXPECT_GE (2 * acceptedIds.size(), (size_t) total) << "no more refusals than accepted points";
}
