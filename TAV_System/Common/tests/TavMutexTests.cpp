#include "TavMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    TavMutex mutex;
    mutex.Initialise();
    {
        TavScopedLock lock(mutex);
    }
    std::thread other([&] {
        TavScopedLock lock(mutex);
    });
    other.join();
    mutex.Destroy();
}

}  // namespace
