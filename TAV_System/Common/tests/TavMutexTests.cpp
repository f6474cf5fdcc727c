#include "TavMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(TavMutexTest, PlainMutexSerialisesThreads)
{
    TavMutex mutex;
    mutex.Initialise();
    EXPECT_TRUE(mutex.IsInitialised());
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EXPECT_EQ(mutex.Lock(), 1);
                ++counter;
                mutex.Unlock();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    mutex.Destroy();
    EXPECT_FALSE(mutex.IsInitialised());
}

TEST(TavMutexTest, RecursiveLockCountsNestingAndAnswersTheNewCount)
{
    TavMutex mutex;
    mutex.InitialiseRecursive();
    EXPECT_EQ(mutex.LockRecursive(), 0);  // the first lock answers the lock's result
    EXPECT_EQ(mutex.LockRecursive(), 2);
    EXPECT_EQ(mutex.LockRecursive(), 3);
    EXPECT_EQ(mutex.GetRecursiveCount(), 3);
    mutex.UnlockRecursive();
    EXPECT_EQ(mutex.GetRecursiveCount(), 2);
    mutex.UnlockRecursive();
    mutex.UnlockRecursive();
    EXPECT_EQ(mutex.GetRecursiveCount(), 0);
    mutex.DestroyRecursive();
    EXPECT_FALSE(mutex.IsInitialised());
    mutex.DestroyRecursive();  // a second destroy does nothing
}

TEST(TavMutexTest, AnotherThreadWaitsForTheLastOfThreeUnlocks)
{
    TavMutex mutex;
    mutex.InitialiseRecursive();
    mutex.LockRecursive();
    mutex.LockRecursive();
    mutex.LockRecursive();

    std::atomic<int> unlocks{0};
    std::atomic<int> seenByOther{-1};
    std::atomic<bool> trying{false};
    std::thread other([&] {
        trying = true;
        mutex.LockRecursive();
        seenByOther = unlocks.load();
        mutex.UnlockRecursive();
    });
    while (!trying)
        std::this_thread::yield();
    // Give the other thread a chance to block on the lock; the outcome does
    // not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seenByOther.load(), -1);
        ++unlocks;
        mutex.UnlockRecursive();
    }
    other.join();
    EXPECT_EQ(seenByOther.load(), 3);
    mutex.DestroyRecursive();
}

TEST(TavMutexTest, RecursiveMutexSerialisesNestedLockers)
{
    TavMutex mutex;
    mutex.InitialiseRecursive();
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                TavScopedLockRecursive outer(mutex);
                TavScopedLockRecursive inner(mutex);
                ++counter;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 20000);
    EXPECT_EQ(mutex.GetRecursiveCount(), 0);
    mutex.DestroyRecursive();
}

TEST(TavMutexTest, ScopedLockReleasesAtTheEndOfTheScope)
{
    // Shared with the other thread, which is left behind (and this state
    // with it) should the lock never be released.
    struct State {
        TavMutex mutex;
        std::atomic<bool> scopeEnded{false};
        std::atomic<bool> enteredAfterTheScope{false};
        std::promise<void> entered;
    };
    auto state = std::make_shared<State>();
    state->mutex.Initialise();
    std::future<void> entered = state->entered.get_future();
    std::thread other;
    {
        TavScopedLock lock(state->mutex);
        other = std::thread([state] {
            TavScopedLock inner(state->mutex);
            state->enteredAfterTheScope = state->scopeEnded.load();
            state->entered.set_value();
        });
        // Give the other thread the chance to get in, were the lock not held.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state->scopeEnded = true;
    }
    // A generous bound: only a lock that is never released misses it.
    if (entered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        other.detach();
        FAIL() << "the scoped lock was not released at the end of its scope";
    }
    other.join();
    EXPECT_TRUE(state->enteredAfterTheScope);
    state->mutex.Destroy();
}

}  // namespace
