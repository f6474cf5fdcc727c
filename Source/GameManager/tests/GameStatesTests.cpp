/*
 * Runs the game state machine with functions that write their kind and state number to a shared
 * log, so that a test can read the order of the calls. A request only notes the wanted state;
 * SwitchIfRequested then runs the old state's exit followed by the new state's enter, while
 * UpdateCurrent runs whichever state is current. State 0 logs nothing, so leaving it adds no
 * entry.
 */
#include "GameStates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

template <int N>
void Enter()
{
    g_log.push_back("enter" + std::to_string(N));
}
template <int N>
void Update()
{
    g_log.push_back("update" + std::to_string(N));
}
template <int N>
void Exit()
{
    g_log.push_back("exit" + std::to_string(N));
}
void Nothing() {}

class GameStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameStates::Reset();
        g_log.clear();
        GameStates::SetStateFunctions(0, Nothing, Nothing, Nothing);
        GameStates::SetStateFunctions(1, Enter<1>, Update<1>, Exit<1>);
        GameStates::SetStateFunctions(4, Enter<4>, Update<4>, Exit<4>);
        GameStates::SetStateFunctions(5, Enter<5>, Update<5>, Exit<5>);
    }
    void TearDown() override { GameStates::Reset(); }
};

} // namespace

TEST_F(GameStatesTest, ARequestSwitchesAtTheNextSwitchOnly)
{
    GameStates::RequestState(4);
    EXPECT_EQ(GameStates::GetCurrentState(), 0);
    EXPECT_TRUE(g_log.empty());
    GameStates::SwitchIfRequested();
    GameStates::UpdateCurrent();
    EXPECT_EQ(GameStates::GetCurrentState(), 4);
    EXPECT_EQ(GameStates::GetPreviousState(), 0);
    GameStates::RequestState(1);
    GameStates::UpdateCurrent(); // still 4 this frame
    GameStates::SwitchIfRequested();
    const std::vector<std::string> expected = {"enter4", "update4", "update4", "exit4", "enter1"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(GameStates::GetPreviousState(), 4);
}

TEST_F(GameStatesTest, RequestingTheCurrentStateDoesNothing)
{
    GameStates::RequestState(1);
    GameStates::SwitchIfRequested();
    // Clearing after the first entry means that an exit or a second enter would show. The previous
    // state must also stay 0 and not become 1.
    g_log.clear();
    GameStates::RequestState(1);
    GameStates::SwitchIfRequested();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(GameStates::GetPreviousState(), 0);
}

TEST_F(GameStatesTest, DeinitialiseSettingsAreKept)
{
    GameStates::SetDeinitialiseNextState(4);
    GameStates::SetServicesStopFlag(true);
    EXPECT_EQ(GameStates::GetDeinitialiseNextState(), 4);
    EXPECT_TRUE(GameStates::GetServicesStopFlag());
}

TEST_F(GameStatesTest, MissingExitOrUpdateIsAFatalStop)
{
    GameStates::SetStateFunctions(2, Enter<2>, nullptr, nullptr);
    GameStates::RequestState(2);
    GameStates::SwitchIfRequested();
    EXPECT_DEATH(GameStates::UpdateCurrent(), "game state 2 has no update function");
    GameStates::RequestState(1);
    // EXPECT_DEATH runs its statement in a child process, so state 2 is still current here and the
    // request for state 1 is still pending.
    EXPECT_DEATH(GameStates::SwitchIfRequested(), "game state 2 has no exit function");
    EXPECT_DEATH(GameStates::RequestState(7), "game state 7 does not exist");
}
