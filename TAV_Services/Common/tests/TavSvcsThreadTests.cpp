/*
 * Runs tasks through a fixed pool served by a background worker and checks the ids, the order and
 * the status words that come back. A caller's word reads kStatusPending from AddTask until the
 * task's return value replaces it, and Update is what wakes an idle worker. Gate keeps the worker
 * busy while a test arranges the queue, and Counted records when a task ran and whether it saw its
 * cancel flag. Words and task data live in the test's own frame, so they must outlast the tasks
 * that use them.
 */
#include "TavSvcsThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Waits (bounded) until the word is final; false when it stays pending.
bool WaitFinal(const int32_t& word)
{
    // At most 5000 sleeps of a millisecond, so a task that never finishes fails the test instead
    // of hanging it.
    for (int i = 0; i < 5000; ++i) {
        if (TavSvcsThread::ReadStatus(&word) != TavSvcsThread::kStatusPending)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A task that holds the worker until the test opens the gate.
struct Gate {
    // entered is set by the worker and read by the test, open the other way round, hence the
    // atomics.
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

int32_t HoldAtGate(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    gate->entered = true;
    // The wait has an end, so a test that stops early without opening the gate still lets the
    // worker go and Shutdown can complete.
    for (int i = 0; i < 10000 && !gate->open; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 7;
}

// Tasks of one test share the counter behind order. ranAs stays -1 until the task has run, and id
// is filled in from AddTask's result.
struct Counted {
    std::atomic<int32_t>* order;
    int32_t ranAs = -1;
    int32_t id = -1;
    bool sawCancelled = false;
};

int32_t Record(void* data)
{
    auto* task = static_cast<Counted*>(data);
    // Takes the old value and raises the counter in one step: the first task to run gets 0, the
    // next 1.
    task->ranAs = (*task->order)++;
    task->sawCancelled = TavSvcsThread::IsTaskCancelled(task->id);
    return task->sawCancelled ? 1 : 5;
}

int32_t ReturnZero(void*)
{
    return 0;
}

class TavSvcsThreadTest : public ::testing::Test {
protected:
    void SetUp() override { TavSvcsThread::Initialise(TavSvcsThreadSettings{0}); }
    void TearDown() override { TavSvcsThread::Shutdown(); }
};

TEST_F(TavSvcsThreadTest, IdsRunZeroToThirtyOneThenZeroAndAFullPoolRefuses)
{
    Gate gate;
    std::vector<int32_t> words(TavSvcsThread::kTaskCount, -5);
    // With no Update so far none of the tasks finishes, so every slot taken here and in the loop
    // stays taken.
    EXPECT_EQ(TavSvcsThread::AddTask(&HoldAtGate, &gate, &words[0]), 0);
    for (int32_t i = 1; i < TavSvcsThread::kTaskCount; ++i) {
        EXPECT_EQ(TavSvcsThread::AddTask(&ReturnZero, nullptr, &words[i]), i);
        EXPECT_EQ(words[i], TavSvcsThread::kStatusPending);
    }
    // Starts as pending to show that a refused call writes the word itself; a caller waiting on it
    // would otherwise wait for a task that does not exist.
    int32_t refused = TavSvcsThread::kStatusPending;
    EXPECT_EQ(TavSvcsThread::AddTask(&ReturnZero, nullptr, &refused), -1);
    EXPECT_EQ(refused, TavSvcsThread::kStatusRefused);

    TavSvcsThread::Update();
    gate.open = true;
    for (int32_t i = 0; i < TavSvcsThread::kTaskCount; ++i)
        ASSERT_TRUE(WaitFinal(words[i])) << "task " << i;
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 0) << "a result of 0 is stored as it is";

    int32_t again = -5;
    // The last id given was 31 and the refused call used none up, so the count goes round to 0 and
    // then on to 1.
    EXPECT_EQ(TavSvcsThread::AddTask(&ReturnZero, nullptr, &again), 0);
    int32_t next = -5;
    EXPECT_EQ(TavSvcsThread::AddTask(&ReturnZero, nullptr, &next), 1);
    TavSvcsThread::Update();
    EXPECT_TRUE(WaitFinal(again));
    EXPECT_TRUE(WaitFinal(next));
}

TEST_F(TavSvcsThreadTest, ATaskAddedWhileIdleWaitsForUpdate)
{
    std::atomic<int32_t> order{0};
    Counted task{&order};
    int32_t word = -5;
    task.id = TavSvcsThread::AddTask(&Record, &task, &word);
    // Nothing wakes the worker until Update.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(TavSvcsThread::ReadStatus(&word), TavSvcsThread::kStatusPending);
    EXPECT_EQ(task.ranAs, -1);
    TavSvcsThread::Update();
    ASSERT_TRUE(WaitFinal(word));
    EXPECT_EQ(word, 5);
    EXPECT_EQ(task.ranAs, 0);
}

TEST_F(TavSvcsThreadTest, ACancelledTaskStillRunsAndSeesItsFlag)
{
    Gate gate;
    int32_t gateWord = -5;
    TavSvcsThread::AddTask(&HoldAtGate, &gate, &gateWord);
    TavSvcsThread::Update();
    // Once entered is set the worker is inside the gate task, so neither Record task can start
    // before the cancel call below.
    for (int i = 0; i < 5000 && !gate.entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gate.entered);

    std::atomic<int32_t> order{0};
    Counted cancelled{&order};
    Counted kept{&order};
    int32_t cancelledWord = -5;
    int32_t keptWord = -5;
    // Storing the id after AddTask is sound because the held worker cannot reach Record, which
    // reads it, yet.
    cancelled.id = TavSvcsThread::AddTask(&Record, &cancelled, &cancelledWord);
    kept.id = TavSvcsThread::AddTask(&Record, &kept, &keptWord);
    // Cancelling only marks the task. It still runs first, finds the flag and returns 1 by its own
    // choice.
    TavSvcsThread::CancelTask(cancelled.id);
    EXPECT_TRUE(TavSvcsThread::IsTaskCancelled(cancelled.id));
    EXPECT_FALSE(TavSvcsThread::IsTaskCancelled(kept.id));
    EXPECT_FALSE(TavSvcsThread::IsTaskCancelled(20)) << "an id that is not pending";
    TavSvcsThread::CancelTask(20); // not pending: changes nothing

    gate.open = true;
    TavSvcsThread::Update();
    ASSERT_TRUE(WaitFinal(cancelledWord));
    ASSERT_TRUE(WaitFinal(keptWord));
    EXPECT_TRUE(cancelled.sawCancelled);
    EXPECT_FALSE(kept.sawCancelled);
    EXPECT_EQ(cancelledWord, 1);
    EXPECT_EQ(keptWord, 5);
    EXPECT_EQ(cancelled.ranAs, 0);
    EXPECT_EQ(kept.ranAs, 1) << "tasks run in the order they were added";
    EXPECT_FALSE(TavSvcsThread::IsTaskCancelled(cancelled.id)) << "a finished task's flag is gone";
}

TEST(TavSvcsThreadShutdown, RunsPendingTasksInOrder)
{
    TavSvcsThread::Initialise(TavSvcsThreadSettings{1000});
    std::atomic<int32_t> order{0};
    // The vector has its full size before any address is handed out; growing it later would leave
    // the worker with stale pointers.
    std::vector<Counted> tasks(3, Counted{&order});
    std::vector<int32_t> words(3, -5);
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i].id = TavSvcsThread::AddTask(&Record, &tasks[i], &words[i]);
    TavSvcsThread::Shutdown(); // no Update: the final pass runs them
    EXPECT_FALSE(TavSvcsThread::IsInitialised());
    for (size_t i = 0; i < tasks.size(); ++i) {
        // Shutdown returns after the tasks have run, so the words are compared without waiting.
        EXPECT_EQ(words[i], 5);
        EXPECT_EQ(tasks[i].ranAs, static_cast<int32_t>(i));
    }
    // A second start gets a fresh pool.
    TavSvcsThread::Initialise(TavSvcsThreadSettings{0});
    int32_t word = -5;
    // The first run used ids 0 to 2, and the new start counts from 0 again.
    EXPECT_EQ(TavSvcsThread::AddTask(&ReturnZero, nullptr, &word), 0);
    TavSvcsThread::Shutdown();
    EXPECT_EQ(word, 0);
}

} // namespace
