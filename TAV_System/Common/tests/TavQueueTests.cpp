/*
 * Checks a fixed-capacity ring queue: where its storage comes from, its first-in, first-out order
 * and when its items are destroyed. Enqueue writes behind the last item and refuses when full,
 * while Dequeue moves the head forward, so freed slots are reused. Front answers null on an empty
 * queue, which the draining loop uses as its end.
 */
#include "TavQueue.h"

#include "TavContainerTests.h"

#include <gtest/gtest.h>

namespace {

TavMemoryId s_queueId("Queue Test");

TEST(TavQueueTest, StorageIsTakenOnceAtConstruction)
{
    RecordingAllocator allocator;
    {
        TavQueue<int> queue(32, &s_queueId, &allocator);
        ASSERT_EQ(allocator.requests.size(), 1u);
        EXPECT_EQ(allocator.requests[0].memoryId, &s_queueId);
        EXPECT_EQ(allocator.requests[0].size, 32 * sizeof(int));
        // A hundred passes over 32 slots wrap the ring three times without a second request.
        for (int i = 0; i < 100; ++i) {
            queue.Enqueue(i);
            queue.Dequeue();
        }
        EXPECT_EQ(allocator.requests.size(), 1u);
    }
    EXPECT_EQ(allocator.live, 0);
}

TEST(TavQueueTest, FullQueueRefusesAndWrapsAroundAfterADequeue)
{
    TavQueue<int> queue(3, &s_queueId);
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_TRUE(queue.Enqueue(1));
    EXPECT_TRUE(queue.Enqueue(2));
    EXPECT_TRUE(queue.Enqueue(3));
    EXPECT_TRUE(queue.IsFull());
    EXPECT_FALSE(queue.Enqueue(4));
    EXPECT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(*queue.Front(), 1);

    queue.Dequeue();
    EXPECT_EQ(queue.GetHead(), 1u);
    EXPECT_TRUE(queue.Enqueue(4));  // goes to slot (1 + 2) mod 3 = 0
    EXPECT_EQ(*queue.At(2), 4);

    int expected = 2;
    while (queue.Front()) {
        EXPECT_EQ(*queue.Front(), expected++);
        queue.Dequeue();
    }
    EXPECT_EQ(expected, 5);
    EXPECT_TRUE(queue.IsEmpty());
    queue.Dequeue();  // nothing on an empty queue
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST(TavQueueTest, ItemsAreDestroyedOnDequeueAndDestruction)
{
    const int before = Counted::alive;
    {
        TavQueue<Counted> queue(4, &s_queueId);
        queue.Enqueue(Counted(1));
        queue.Enqueue(Counted(2));
        queue.Enqueue(Counted(3));
        queue.Dequeue();
        // The temporaries are gone by now, so the count covers stored items alone: 3 - 1 = 2.
        EXPECT_EQ(Counted::alive - before, 2);
    }
    EXPECT_EQ(Counted::alive, before);
}

}  // namespace
