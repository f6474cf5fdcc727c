/*
 * Exercises a stack whose capacity is fixed by Create: a push beyond it is refused, and pushes
 * within it request no further memory. Storage comes from a default source, or from a
 * RecordingAllocator that logs requests and can refuse them. After Destroy or a refused Create the
 * capacity is zero, so Push returns false.
 */
#include "TavStack.h"

#include "TavContainerTests.h"

#include <gtest/gtest.h>

namespace {

TavMemoryId s_stackId("Stack Test");

TEST(TavStackTest, FullStackRefusesAndPopsInReverseOrder)
{
    TavStack<int> stack;
    ASSERT_TRUE(stack.Create(2, &s_stackId));
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_TRUE(stack.Push(1));
    EXPECT_TRUE(stack.Push(2));
    EXPECT_TRUE(stack.IsFull());
    EXPECT_FALSE(stack.Push(3));
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_EQ(*stack.Top(), 2);
    stack.Pop();
    EXPECT_EQ(*stack.Top(), 1);
    stack.Pop();
    EXPECT_EQ(stack.Top(), nullptr);
    stack.Pop();  // nothing on an empty stack
    EXPECT_EQ(stack.GetCount(), 0u);
}

TEST(TavStackTest, CreateAllocatesOnceAndDestroyZeroesTheFields)
{
    RecordingAllocator allocator;
    TavStack<int> stack;
    ASSERT_TRUE(stack.Create(34, &s_stackId, &allocator));
    ASSERT_EQ(allocator.requests.size(), 1u);
    EXPECT_EQ(allocator.requests[0].memoryId, &s_stackId);
    EXPECT_EQ(allocator.requests[0].size, 34 * sizeof(int));
    for (int i = 0; i < 34; ++i)
        stack.Push(i);
    // Still the single request made by Create: filling all 34 slots must not reach the allocator
    // again.
    EXPECT_EQ(allocator.requests.size(), 1u);
    stack.Destroy();
    EXPECT_EQ(stack.GetCapacity(), 0u);
    EXPECT_EQ(stack.GetCount(), 0u);
    EXPECT_EQ(allocator.live, 0);
    EXPECT_FALSE(stack.Push(1));
}

TEST(TavStackTest, AllocatorWithoutRoomGivesAnEmptyStack)
{
    RecordingAllocator allocator;
    allocator.refuse = true;
    TavStack<int> stack;
    EXPECT_FALSE(stack.Create(4, &s_stackId, &allocator));
    EXPECT_EQ(stack.GetCapacity(), 0u);
    EXPECT_FALSE(stack.Push(1));
}

TEST(TavStackTest, ItemsAreDestroyed)
{
    const int before = Counted::alive;
    {
        TavStack<Counted> stack;
        stack.Create(3, &s_stackId);
        stack.Push(Counted(1));
        stack.Push(Counted(2));
        // The temporaries given to Push are gone by the end of their statements, so the two
        // counted here are the stack's own items; the unused third slot holds no live object.
        EXPECT_EQ(Counted::alive - before, 2);
    }
    EXPECT_EQ(Counted::alive, before);
}

}  // namespace
