/*
 * Runs camera state machines built from recording states and compares the logged calls with the
 * exact order expected. A state is queued, entered and updated until it answers 1 or its timer
 * runs out; this is its entry phase. After that a passing transition or a queued request moves the
 * machine on, within the same update if possible, and a state with no way out is left. The
 * machine's own Update answers 0 while it has a current state and 1 when it has none. States,
 * rules and transitions write to one shared log, which must outlive the machines.
 */
#include "AI/FsmStateTransition.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A state that records its calls and answers a settable update result.
class TestState : public CameraFsmState {
public:
    TestState(const char* name, CameraFsm* fsm, Log* log) : CameraFsmState(name, fsm), m_log(log) {}
    ~TestState() override { m_log->push_back(std::string("delete ") + GetName()); }

    // The overrides log before calling the base, so a state's own line comes ahead of whatever the
    // base call sets off, such as the calls of a child machine.
    void Deinitialise() override
    {
        m_log->push_back(std::string("deinit ") + GetName());
        CameraFsmState::Deinitialise();
    }
    void Enter(FsmState* previous) override
    {
        m_log->push_back(std::string("enter ") + GetName());
        CameraFsmState::Enter(previous);
    }
    int Update(float dt) override
    {
        ++updates;
        m_log->push_back(std::string("update ") + GetName());
        // With a child machine the base decides when the state is finished, and updateResult is
        // ignored.
        return child ? CameraFsmState::Update(dt) : updateResult;
    }
    void Exit(FsmState* next) override
    {
        m_log->push_back(std::string("exit ") + GetName());
        CameraFsmState::Exit(next);
    }

    // 0 keeps the state in its entry phase and 1 finishes it. The default of 1 lets a chain of
    // states run through in one update, so a test sets 0 where the machine should stop.
    int updateResult = 1;
    int updates = 0;

private:
    Log* m_log;
};

// Reads the test's own bool through a pointer, so a test can open or close a transition after the
// machine is built. The destructor does not touch the flag, which matters because TearDown may
// delete the rule after the test's local bool is gone.
class FlagRule : public FsmStateTransitionRule {
public:
    FlagRule(const bool* flag, Log* log) : m_flag(flag), m_log(log) {}
    ~FlagRule() override { m_log->push_back("delete rule"); }
    bool Evaluate() override { return *m_flag; }

private:
    const bool* m_flag;
    Log* m_log;
};

class LoggedTransition : public FsmStateTransition {
public:
    LoggedTransition(bool interrupts, Log* log) : FsmStateTransition(interrupts), m_log(log) {}
    ~LoggedTransition() override { m_log->push_back("delete transition"); }
    // Logged apart from the destructor so that the order of removal and deletion can be checked.
    void OnRemoved() override { m_log->push_back("transition removed"); }

private:
    Log* m_log;
};

// Build takes its names from here, so a machine can have five states at most.
const char* const kNames[] = {"S0", "S1", "S2", "S3", "S4"};

// A machine of `count` recording states, destroyed with the fixture.
class CameraFsmTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Null in tests that keep their machine in a local variable or a camera; those destroy it
        // themselves. The machine goes before the log member it still writes to while being
        // deleted.
        if (fsm)
            fsm->Destroy();
    }

    // Does not store the machine in fsm. A caller that assigns the result there leaves the
    // destruction to TearDown, any other must call Destroy.
    CameraFsm* Build(int count, const char* name = "Test")
    {
        CameraFsm* machine = CameraFsm::Create(name, nullptr);
        for (int i = 0; i < count; ++i)
            machine->AddState(i, new TestState(kNames[i], machine, &log));
        return machine;
    }
    // The cast holds because Build and the child machines passed here contain TestState objects;
    // it is not checked.
    TestState* State(CameraFsm* machine, int index) { return static_cast<TestState*>(machine->GetState(index)); }
    TestState* S(int index) { return State(fsm, index); }

    // Without a flag the transition has no rule and passes as soon as its state has finished. The
    // machine deletes the transition, so the returned pointer is for reading counters and setting
    // limits while the machine lives.
    FsmStateTransition* Join(CameraFsm* machine, int from, int to, const bool* flag = nullptr, bool interrupts = false)
    {
        auto* transition = new LoggedTransition(interrupts, &log);
        if (flag)
            transition->AddRule(new FlagRule(flag, &log));
        machine->AddTransition(State(machine, from), State(machine, to), transition);
        return transition;
    }
    FsmStateTransition* Join(int from, int to, const bool* flag = nullptr, bool interrupts = false)
    {
        return Join(fsm, from, to, flag, interrupts);
    }

    Log log;
    CameraFsm* fsm = nullptr;
};

TEST_F(CameraFsmTest, FirstUpdateEntersStateZeroAndUpdatesIt)
{
    fsm = Build(1);
    S(0)->updateResult = 0;
    EXPECT_EQ(fsm->Update(0.1f), 1); // nothing queued: idle
    EXPECT_TRUE(log.empty());
    fsm->QueueState(S(0));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(log, (Log{"enter S0", "update S0"}));
    EXPECT_EQ(fsm->GetCurrentState(), S(0));
    EXPECT_EQ(S(0)->running, 1);
}

// S0 and S1 answer 1 and are left at once, while S2 answers 0 and stops the chain. A single update
// therefore makes eight logged calls.
TEST_F(CameraFsmTest, ChainOfFinishingStatesPassesInOneUpdate)
{
    fsm = Build(3);
    Join(0, 1);
    Join(1, 2);
    S(2)->updateResult = 0;
    fsm->QueueState(S(0));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(log, (Log{"enter S0", "update S0", "exit S0", "enter S1", "update S1", "exit S1", "enter S2",
                        "update S2"}));
    EXPECT_EQ(fsm->GetCurrentState(), S(2));
    ASSERT_EQ(fsm->GetQueue().GetCount(), 1u);
    EXPECT_EQ(fsm->GetQueue()[0], S(2)); // the entering state is the front
}

// The rule passes from the start, but S0 answers 0 twice and is updated twice without being left.
// A transition that does not interrupt is not taken until the state has finished.
TEST_F(CameraFsmTest, PassingTransitionWaitsForTheEntryPhase)
{
    fsm = Build(2);
    bool pass = true;
    Join(0, 1, &pass);
    S(0)->updateResult = 0;
    S(1)->updateResult = 0;
    fsm->QueueState(S(0));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetCurrentState(), S(0));
    EXPECT_EQ(S(0)->updates, 2);
    // Taken in the same update in which the entry phase ends.
    S(0)->updateResult = 1;
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetCurrentState(), S(1));
    EXPECT_EQ(S(1)->updates, 1);
}

// Both rules pass, and only the second transition may interrupt. It ends the entry phase, but the
// choice is then made in the order of adding, so the first one is taken and counted.
TEST_F(CameraFsmTest, InterruptingTransitionEndsTheEntryPhaseAndTheFirstPassingOneIsTaken)
{
    fsm = Build(3);
    bool pass = true;
    FsmStateTransition* a = Join(0, 1, &pass, false);
    FsmStateTransition* b = Join(0, 2, &pass, true);
    S(0)->updateResult = 0;
    S(1)->updateResult = 0;
    fsm->QueueState(S(0));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(S(0)->updates, 0); // no Update that frame
    EXPECT_EQ(fsm->GetCurrentState(), S(1));
    EXPECT_EQ(a->useCount, 1);
    EXPECT_EQ(b->useCount, 0);
}

TEST_F(CameraFsmTest, TimerEndsTheEntryPhase)
{
    fsm = Build(2);
    Join(0, 1);
    S(0)->updateResult = 0;
    S(1)->updateResult = 0;
    S(0)->timer.SetDuration(60.0f);
    fsm->QueueState(S(0));
    // Five steps of 10 reach 50 of the 60 seconds, so S0 stays and is updated five times. The
    // sixth step reaches 60 and moves on without a further update.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fsm->Update(10.0f), 0);
        EXPECT_EQ(fsm->GetCurrentState(), S(0)) << i;
    }
    EXPECT_EQ(fsm->Update(10.0f), 0); // elapsed reaches 60 s
    EXPECT_EQ(fsm->GetCurrentState(), S(1));
    EXPECT_EQ(S(0)->updates, 5); // not updated in the frame its timer ran out
    EXPECT_FALSE(S(0)->timer.IsRunning());
    EXPECT_EQ(S(0)->timer.GetElapsed(), 0.0f); // left: timer stopped
}

TEST_F(CameraFsmTest, TwoWayTransitionIsTakenBackwardsAndOneWayIsNot)
{
    for (bool oneWay : {false, true}) {
        SCOPED_TRACE(oneWay ? "one-way" : "two-way");
        // A local machine for each round, destroyed at the end of the loop body, because the
        // fixture can hold just one.
        CameraFsm* machine = Build(2);
        FsmStateTransition* t = Join(machine, 0, 1);
        t->oneWay = oneWay ? 1 : 0;
        // S1 has to stop the first update here; with the default answer it would finish and be
        // left before the current state could be checked.
        State(machine, 1)->updateResult = 0;
        machine->QueueState(State(machine, 0));
        EXPECT_EQ(machine->Update(0.1f), 0);
        ASSERT_EQ(machine->GetCurrentState(), State(machine, 1));
        State(machine, 1)->updateResult = 1;
        State(machine, 0)->updateResult = 0;
        if (oneWay) {
            // Settled with no way out: a dead end.
            EXPECT_EQ(machine->Update(0.1f), 1);
            EXPECT_EQ(machine->GetCurrentState(), nullptr);
            EXPECT_EQ(log.back(), "exit S1");
        } else {
            EXPECT_EQ(machine->Update(0.1f), 0);
            EXPECT_EQ(machine->GetCurrentState(), State(machine, 0));
            // The way there and the way back count as uses of the same transition.
            EXPECT_EQ(t->useCount, 2);
        }
        machine->Destroy();
    }
}

TEST_F(CameraFsmTest, UseLimitIsHonoured)
{
    fsm = Build(2);
    FsmStateTransition* once = Join(0, 1);
    // One use is spent on the first S0 -> S1. Back in S0 the transition is used up, so the machine
    // waits there instead of circling within a single update.
    once->maxUses = 1;
    Join(1, 0);
    fsm->QueueState(S(0));
    // S0 -> S1 -> S0; then the limit holds S0, which still has a way out.
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetCurrentState(), S(0));
    EXPECT_EQ(once->useCount, 1);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetCurrentState(), S(0));
    EXPECT_EQ(S(0)->updates, 2); // settled: not updated again
}

// A finished state that has a transition waits for its rule, unlike a dead end, which is left at
// once. While waiting it is not updated again, so updates stays at 1.
TEST_F(CameraFsmTest, SettledStateWithAWayOutButNoPassingTransitionStays)
{
    fsm = Build(2);
    bool pass = false;
    Join(0, 1, &pass);
    fsm->QueueState(S(0));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(S(0)->updates, 1);
    pass = true;
    // S1 finishes in the same update and has nowhere to go. This relies on a transition from Join
    // not being taken backwards unless oneWay is cleared.
    EXPECT_EQ(fsm->Update(0.1f), 1); // S1 is a dead end once it finishes
    EXPECT_EQ(fsm->GetCurrentState(), nullptr);
}

TEST_F(CameraFsmTest, DeadEndInAChildMachineFinishesTheParentState)
{
    fsm = Build(2, "Parent");
    Join(0, 1);
    S(1)->updateResult = 0;
    // Nothing is queued in the child by this test: it begins at its state 0 once S0 is updated. C1
    // has no way out, so the child ends with no current state, and that finishes S0 and lets it
    // pass to S1.
    CameraFsm* child = CameraFsm::Create("S0", nullptr);
    child->AddState(0, new TestState("C0", child, &log));
    child->AddState(1, new TestState("C1", child, &log));
    child->AddTransition(State(child, 0), State(child, 1), new LoggedTransition(false, &log));
    S(0)->child = child; // owned by the state from now on

    fsm->QueueState(S(0));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(child->GetCurrentState(), nullptr); // the child finished at C1
    EXPECT_EQ(fsm->GetCurrentState(), S(1));
    EXPECT_EQ(log, (Log{"enter S0", "update S0", "enter C0", "update C0", "exit C0", "enter C1", "update C1",
                        "exit C1", "exit S0", "enter S1", "update S1"}));
}

TEST_F(CameraFsmTest, RandomChoiceGivesEveryTransitionTheSameShare)
{
    // The expected index is r times n rounded down and held at n - 1. For n = 3, 0.33 gives 0.99
    // and so 0, 0.34 gives 1.02 and so 1, and 1.0 gives 3, which is held at 2.
    struct Case {
        float r;
        uint32_t n, expected;
    } cases[] = {{0.0f, 3, 0}, {0.33f, 3, 0}, {0.34f, 3, 1}, {0.66f, 3, 1}, {0.67f, 3, 2},
                 {1.0f, 3, 2},  {0.0f, 1, 0},  {1.0f, 1, 0},  {0.5f, 2, 1},  {0.49f, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CameraFsm::ChooseIndex(c.r, c.n), c.expected) << c.r << " of " << c.n;

    fsm = Build(4);
    S(0)->randomChoice = 1;
    for (int i = 1; i <= 3; ++i) {
        Join(0, i);
        // Answering 0 makes the chosen state stay current, so it can be counted after the update.
        S(i)->updateResult = 0;
    }
    int picks[4] = {};
    constexpr int kTrials = 3000;
    for (int trial = 0; trial < kTrials; ++trial) {
        // Leaves the state chosen in the previous trial, so that the machine starts from S0 again.
        fsm->Reset();
        fsm->QueueState(S(0));
        fsm->Update(0.1f);
        for (int i = 1; i <= 3; ++i)
            picks[i] += fsm->GetCurrentState() == S(i);
    }
    for (int i = 1; i <= 3; ++i) {
        // An even share is 1000 of 3000, and the bounds are 840 and 1170. The spread of such a
        // count is about 26, so a fair choice practically never falls outside them.
        EXPECT_GT(picks[i], kTrials * 0.28) << i;
        EXPECT_LT(picks[i], kTrials * 0.39) << i;
    }
}

TEST_F(CameraFsmTest, SaveAndLoadWithAChildMachine)
{
    fsm = Build(3);
    CameraFsm* child = CameraFsm::Create("S1", nullptr);
    child->AddState(0, new TestState("C0", child, &log));
    child->AddState(1, new TestState("C1", child, &log));
    S(1)->child = child;

    TavDictionary dictionary;
    TavDictionaryEntry* root = dictionary.GetRoot();
    fsm->SaveStates(root);
    TavStringT text;
    dictionary.ToString(&text, root, 1);
    // Objects are matched to states by position, so states with nothing to save still write an
    // empty one. A child machine is nested under Fsm in the entry of its state.
    EXPECT_STREQ(text.CStr(), R"({"FsmStates":[{},{"Fsm":{"FsmStates":[{},{}]}},{}]})");
    EXPECT_TRUE(fsm->LoadStates(root));

    // Without "FsmStates" nothing is loaded and nothing is wrong.
    TavDictionary empty;
    EXPECT_TRUE(fsm->LoadStates(empty.GetRoot()));

    TavDictionaryEntry* states = TavDictionaryEntry::GetEntry(root, "FsmStates", 1);
    TavDictionaryEntry* fsmEntry = TavDictionaryEntry::GetEntry(TavDictionaryEntry::GetEntryByIndex(states, 1), "Fsm", 1);
    ASSERT_NE(fsmEntry, nullptr);
    // S1 still has a child machine but its saved data is gone, which makes the load fail.
    TavDictionaryEntry::Delete(fsmEntry);
    EXPECT_FALSE(fsm->LoadStates(root));
    // The name is matched exactly.
    TavDictionary other;
    // One empty object would not fit this machine, whose S1 needs an Fsm entry. Loading succeeds
    // because the array is not recognised and counts as absent.
    TavDictionaryEntry* wrongCase = other.AddArray(other.GetRoot(), "fsmstates");
    other.AddObject(wrongCase, nullptr);
    EXPECT_TRUE(fsm->LoadStates(other.GetRoot()));
}

TEST_F(CameraFsmTest, DestroyExitsTheCurrentStateBeforeDeletingAnything)
{
    CameraFsm* machine = Build(2);
    // The closed rule keeps S0 current, so there is a state to exit when the machine is destroyed.
    bool pass = false;
    Join(machine, 0, 1, &pass);
    machine->QueueState(State(machine, 0));
    machine->Update(0.1f);
    log.clear();
    machine->Destroy();
    // Transitions go before states. The rule is deleted ahead of the line from the transition's
    // destructor, so it goes while the transition still exists. Each state is then deinitialised
    // and deleted before the next one is touched.
    EXPECT_EQ(log, (Log{"exit S0", "transition removed", "delete rule", "delete transition", "deinit S0",
                        "delete S0", "deinit S1", "delete S1"}));
}

// No transitions are joined here, so the queued requests alone move the machine. S1 finishes at
// once but is no dead end, because the request for S2 is still waiting behind it.
TEST_F(CameraFsmTest, RequestsWaitForTheEntryPhaseAndAreWorkedThroughInOrder)
{
    fsm = Build(3);
    S(0)->updateResult = 0;
    S(1)->updateResult = 1;
    S(2)->updateResult = 0;
    fsm->QueueState(S(0));
    fsm->Update(0.1f);
    fsm->QueueState(S(1));
    fsm->QueueState(S(2));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetCurrentState(), S(0)); // S0 still entering: the requests wait
    S(0)->updateResult = 1;
    log.clear();
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(log, (Log{"update S0", "exit S0", "enter S1", "update S1", "exit S1", "enter S2", "update S2"}));
    EXPECT_EQ(fsm->GetCurrentState(), S(2));
}

// Records the labels the diagnostic walk hands to each state.
class LabelState : public CameraFsmState {
public:
    LabelState(const char* name, CameraFsm* fsm, Log* log) : CameraFsmState(name, fsm), m_log(log) {}
    void DebugDraw(const char* label) override
    {
        m_log->push_back(label);
        // The base call carries the walk on into a child machine, so the log shows a parent ahead
        // of its child's states.
        CameraFsmState::DebugDraw(label);
    }

private:
    Log* m_log;
};

TEST_F(CameraFsmTest, DebugWalkLabelsEveryStateAndRestartsInAChildMachine)
{
    Camera camera("Cam");
    camera.fsm = CameraFsm::Create("Main", &camera);
    camera.fsm->AddState(0, new LabelState("Frame", camera.fsm, &log));
    camera.fsm->AddState(1, new LabelState("Pause", camera.fsm, &log));
    CameraFsm* child = CameraFsm::Create("Frame", &camera);
    child->AddState(0, new LabelState("Wide", child, &log));
    camera.fsm->GetState(0)->child = child;
    camera.fsm->DebugDraw();
    // A label is made of the camera, machine and state names. The child's label starts again from
    // the camera instead of extending its parent's, and Wide comes before Pause because a child is
    // walked before the next state.
    EXPECT_EQ(log, (Log{"Cam Main Frame", "Cam Frame Wide", "Cam Main Pause"}));
    // The machine belongs to the local camera and not to the fixture, so it is released here while
    // the camera still exists.
    CameraFsm::ReleaseForCamera(&camera);
}

TEST_F(CameraFsmTest, ReleaseClearsTheCamerasMachine)
{
    Camera camera("Cam");
    camera.fsm = CameraFsm::Create("Main", &camera);
    camera.fsm->AddState(0, CameraFsmStateNULL::Create("Idle", camera.fsm));
    // Clearing the camera's pointer is what makes the second call below harmless.
    CameraFsm::ReleaseForCamera(&camera);
    EXPECT_EQ(camera.fsm, nullptr);
    CameraFsm::ReleaseForCamera(&camera); // nothing without a machine
}

} // namespace
