/*
 * Drives a worker thread from the test thread and checks how its runs and completions pair up.
 * Create starts a thread with a callback and an argument, Signal asks for one run, and WaitDone or
 * PollDone takes the completion that a finished run leaves. CountRun counts runs, while GatedRun
 * stops halfway on a pair of events so that a test can look at the thread during a run. The last
 * two tests check the priority arithmetic and the range recorded for the calling thread's policy.
 */
#include "TavThread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<int> g_runs{0};

void CountRun(void*)
{
    ++g_runs;
}

// Two-way handshake: the worker posts entered, the test posts release. The callback reaches it by
// pointer, so the thread must be destroyed before the Gate leaves scope.
struct Gate {
    TavEvent entered;
    TavEvent release;
    std::atomic<int> runs{0};
    Gate()
    {
        entered.Initialise();
        release.Initialise();
    }
    ~Gate()
    {
        entered.Destroy();
        release.Destroy();
    }
};

void GatedRun(void* argument)
{
    Gate* gate = static_cast<Gate*>(argument);
    gate->entered.Signal();
    gate->release.Wait();
    // Counted after the wait, so a value of 1 means the callback got past the gate, not merely
    // that it started.
    ++gate->runs;
}

TEST(TavThreadTest, EachSignalGivesOneRunAndOneDoneSignal)
{
    g_runs = 0;
    TavThread* thread = TavThread::Create("Counter", &CountRun, nullptr, -1);
    TavThread::Signal(thread);
    TavThread::Signal(thread);
    TavThread::WaitDone(thread);
    TavThread::WaitDone(thread);
    EXPECT_EQ(g_runs.load(), 2);
    EXPECT_EQ(TavThread::PollDone(thread), 0);

    TavThread::Signal(thread);
    TavThread::WaitDone(thread);
    EXPECT_EQ(g_runs.load(), 3);
    TavThread::Destroy(thread);
    EXPECT_EQ(g_runs.load(), 3);
}

TEST(TavThreadTest, PollDoneAnswersZeroWhileARunIsInProgressAndOneOnceAfterIt)
{
    Gate gate;
    TavThread* thread = TavThread::Create("Gated", &GatedRun, &gate, -1);
    TavThread::Signal(thread);
    // Without this wait the polls below could answer 0 just because the run had not begun.
    gate.entered.Wait();
    EXPECT_EQ(TavThread::PollDone(thread), 0);  // returns although the run is blocked
    EXPECT_EQ(TavThread::PollDone(thread), 0);
    gate.release.Signal();
    // The completion follows the release at an unknown moment, hence the loop; the poll that
    // answers 1 also consumes it.
    while (TavThread::PollDone(thread) == 0)
        sched_yield();
    EXPECT_EQ(gate.runs.load(), 1);
    EXPECT_EQ(TavThread::PollDone(thread), 0);
    TavThread::Destroy(thread);
}

TEST(TavThreadTest, DestroyRightAfterCreateRunsNothing)
{
    g_runs = 0;
    TavThread* thread = TavThread::Create("Idle", &CountRun, nullptr, -1);
    TavThread::Destroy(thread);
    EXPECT_EQ(g_runs.load(), 0);
    TavThread::Destroy(nullptr);
}

TEST(TavThreadTest, DestroyLetsTheRunInProgressFinish)
{
    Gate gate;
    TavThread* thread = TavThread::Create("Finishing", &GatedRun, &gate, -1);
    TavThread::Signal(thread);
    gate.entered.Wait();
    // Posted before Destroy, which lets the run finish and would otherwise wait on a blocked
    // callback.
    gate.release.Signal();
    TavThread::Destroy(thread);
    EXPECT_EQ(gate.runs.load(), 1);
}

struct NameProbe {
    char name[32] = {};
};

void ReadName(void* argument)
{
    NameProbe* probe = static_cast<NameProbe*>(argument);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
}

TEST(TavThreadTest, ThreadCarriesItsNameAndKeepsItsPriority)
{
    NameProbe probe;
    TavThread* thread = TavThread::Create("File-System thread", &ReadName, &probe, 7);
    EXPECT_EQ(thread->GetStoredPriority(), 7);
    EXPECT_STREQ(thread->GetName(), "File-System thread");
    TavThread::Signal(thread);
    TavThread::WaitDone(thread);
    EXPECT_STREQ(probe.name, "File-System thr");  // the system keeps 15 characters
    TavThread::Destroy(thread);
}

TEST(TavThreadTest, WorkerPriorityStepsOneBelowWithinThePolicysRange)
{
    struct Case {
        int32_t current, minimum, maximum, expected;
    };
    // One step down, held at the minimum: 31 gives 30, but 15 in 15..47 stays 15. The last two
    // rows swap the bounds, and there 10 gives 11 and 31 gives 15.
    const Case cases[] = {
        {31, 15, 47, 30}, {15, 15, 47, 15}, {16, 15, 47, 15}, {47, 15, 47, 46},
        {0, 0, 0, 0},     {5, 5, 5, 5},     {31, 47, 15, 15}, {10, 47, 15, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavThread::WorkerPriority(c.current, c.minimum, c.maximum), c.expected)
            << c.current << " in " << c.minimum << ".." << c.maximum;
}

TEST(TavThreadTest, ThreadManagerRecordsTheMainPolicysRange)
{
    TavThread::InitialiseThreadManager();
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    EXPECT_EQ(TavThread::GetMinimumPriority(), sched_get_priority_min(policy));
    EXPECT_EQ(TavThread::GetMaximumPriority(), sched_get_priority_max(policy));
    EXPECT_EQ(TavThread::GetPriority(), parameters.sched_priority);
    TavThread::ApplyWorkerPriority();  // within the range, whatever it is
    EXPECT_GE(TavThread::GetPriority(), TavThread::GetMinimumPriority());
}

}  // namespace
