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
    std::atomic<bool> writerDone { false };
    std::vector<int> acceptedIds;
    acceptedIds.reserve (total);

    std::thread writer (
        [&]
        {
        for (int k = 0; k < total; ++k)
            if (fifo->push (numbered (k)))
                acceptedIds.push_back (k);
        writerDone = true;
    });

    std::vector<int> readIds;
    readIds.reserve (total);
    tarvo::MeterPoint chunk[37];
    for (;;)
    {
        const auto done = writerDone.load();
        const auto n = fifo->pop (chunk, 37);
        for (int i = 0; i < n; ++i)
        {
            const auto k = (int) -chunk[i].inputPeakDb;
            ASSERT_EQ (chunk[i].outputPeakDb, (float) (-k - 1)) << "a point arrives whole";
            ASSERT_EQ (chunk[i].shortTermLufs, (float) (-k - 2));
            readIds.push_back (k);
        }
        if (done && n == 0)
            break;
    }
    writer.join();

    EXPECT_EQ (readIds, acceptedIds);
    EXPECT_GT (readIds.size(), (size_t) tarvo::MeterFifo::capacity);
}
