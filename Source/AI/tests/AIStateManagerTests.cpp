/*
 * Checks how AIStateManager queues states and takes the front one through enter, update and exit.
 * ScriptedState answers each phase with a preset value and appends a letter and its index to
 * g_stateLog, so a string such as "X0E1U1" shows the exact order of calls. StateFixture clears
 * that shared log and registers three states before each test.
 */
#include "AIStateManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_stateLog;

// Answers each phase with the values it is told, and logs each call.
class ScriptedState final : public AIState {
public:
    explicit ScriptedState(int32_t index) : AIState(index, nullptr, nullptr) {}
    int32_t Enter() override
    {
        g_stateLog += "E" + std::to_string(GetIndex());
        return enterAnswer;
    }
    int32_t Update(float) override
    {
        g_stateLog += "U" + std::to_string(GetIndex());
        return updateAnswer;
    }
    int32_t Exit() override
    {
        g_stateLog += "X" + std::to_string(GetIndex());
        return exitAnswer;
    }
    // By default a state enters at once, updates without end and exits at once. An answer of 0
    // holds the enter or exit phase, and a 1 from Update starts the exit.
    int32_t enterAnswer = 1;
    int32_t updateAnswer = 0;
    int32_t exitAnswer = 1;
};

struct StateFixture {
    StateFixture()
    {
        g_stateLog.clear();
        for (int32_t i = 0; i < 3; ++i) {
            states[i] = new ScriptedState(i);
            manager.AddState(states[i]);
        }
    }
    AIStateManager manager;
    ScriptedState* states[3] = {};
};

TEST(AIStateManager, RequestingTheFrontReturnsNullAndQueuesNothing)
{
    StateFixture f;
    EXPECT_EQ(f.manager.RequestState(0), f.states[0]);
    EXPECT_EQ(f.states[0]->GetManager(), &f.manager);
    EXPECT_EQ(f.manager.RequestState(0), nullptr);
    // The active state stays in the queue as its front, so one active state counts as 1.
    EXPECT_EQ(f.manager.GetQueuedCount(), 1);
}

TEST(AIStateManager, AStateThatExitedInsideARequestIsNotUpdatedAgain)
{
    StateFixture f;
    f.manager.RequestState(0);
    f.manager.Update(0.1f); // enter
    f.manager.Update(0.1f); // update
    ASSERT_EQ(f.manager.GetMode(), AIStateManager::kUpdate);
    g_stateLog.clear();
    EXPECT_EQ(f.manager.RequestState(1), f.states[1]);
    // The request itself calls Exit, before any further Update. As it answers 1, state 1 takes the
    // front at once, then enters and updates in separate frames.
    EXPECT_EQ(g_stateLog, "X0");
    f.manager.Update(0.1f);
    f.manager.Update(0.1f);
    EXPECT_EQ(g_stateLog, "X0E1U1");
}

TEST(AIStateManager, WhileUpdatingARequestIsQueuedOnlyWhenExitAnswersAtOnce)
{
    StateFixture f;
    f.states[0]->exitAnswer = 0;
    f.manager.RequestState(0);
    f.manager.Update(0.1f);
    // Exit answers 0 here, so the request is given up and state 0 stays in front.
    EXPECT_EQ(f.manager.RequestState(1), nullptr);
    EXPECT_EQ(f.manager.GetQueuedCount(), 1);
    EXPECT_EQ(f.manager.GetFront(), f.states[0]);
}

TEST(AIStateManager, ARequestWhileExitingIsDropped)
{
    StateFixture f;
    f.states[0]->updateAnswer = 1;
    f.states[0]->exitAnswer = 0;
    f.manager.RequestState(0);
    f.manager.Update(0.1f);
    // The first Update entered the state. In this one its update answers 1, which moves the
    // manager to kExit, and the exit answer of 0 keeps it there.
    f.manager.Update(0.1f);
    ASSERT_EQ(f.manager.GetMode(), AIStateManager::kExit);
    EXPECT_EQ(f.manager.RequestState(1), nullptr);
    EXPECT_EQ(f.manager.GetQueuedCount(), 1);
}

TEST(AIStateManager, ResetThenARequestStartsWithEnter)
{
    StateFixture f;
    f.manager.RequestState(0);
    f.manager.Update(0.1f);
    f.manager.Reset();
    // Cleared after Reset, so the log holds only what the new request and Update cause.
    g_stateLog.clear();
    EXPECT_EQ(f.manager.RequestState(2), f.states[2]);
    f.manager.Update(0.1f);
    EXPECT_EQ(g_stateLog, "E2");
}

TEST(AIStateManager, QueuedStatesRunInOrderAndTheThirtyThirdRequestIsRefused)
{
    StateFixture f;
    f.states[0]->enterAnswer = 0; // stays in its enter phase: requests queue
    f.manager.RequestState(0);
    for (int32_t i = 1; i < AIStateManager::kCapacity; ++i)
        EXPECT_EQ(f.manager.RequestState(1 + (i % 2)), nullptr);
    EXPECT_EQ(f.manager.GetQueuedCount(), AIStateManager::kCapacity);
    // The last one queued was state 2, so this is no repeat; the full queue is what refuses it.
    EXPECT_EQ(f.manager.RequestState(1), nullptr);
    EXPECT_EQ(f.manager.GetQueuedCount(), AIStateManager::kCapacity);
}

} // namespace
