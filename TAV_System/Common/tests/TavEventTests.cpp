/*
 * Treats the event as a counter: Signal adds one, Wait takes one and blocks at zero, and Poll
 * takes one if it can without blocking. Initialise comes before any use and Destroy after the
 * last.
 */
#include "TavEvent.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(TavEventTest, SignalsGivenBeforeAWaitAreCounted)
{
    TavEvent event;
    event.Initialise();
    EXPECT_EQ(event.GetCount(), 0);
    event.Signal();
    event.Signal();
    EXPECT_EQ(event.GetCount(), 2);
    event.Wait();
    event.Wait();  // neither blocks
    EXPECT_EQ(event.GetCount(), 0);
    event.Destroy();
}

TEST(TavEventTest, PollTakesOneSignalOrAnswersZero)
{
    TavEvent event;
    event.Initialise();
    EXPECT_EQ(event.Poll(), 0);
    event.Signal();
    EXPECT_EQ(event.Poll(), 1);
    EXPECT_EQ(event.Poll(), 0);
    event.Destroy();
}

TEST(TavEventTest, EverySignalLetsExactlyOneWaitThroughUnderContention)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    TavEvent event;
    event.Initialise();
    std::vector<std::thread> threads;
    // Waiting threads start first, so many will block. Both sides make 4 * 2000 = 8000 calls; one
    // lost signal would leave a waiter blocked and the join would not return, while a signal too
    // many would show in the final count.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i)
                event.Wait();
        });
    }
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i)
                event.Signal();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(event.GetCount(), 0);
    event.Destroy();
}

}  // namespace
