/*
 * Steps machines built mostly from recording states and compares the calls they make, in order,
 * with an expected trace. A recording state writes its enter, update and exit into the shared
 * trace and answers Update with a result the test chooses: 1 for finished, 0 for still running.
 * RequestState and QueueState pick what runs next, and the machine's Update enters it, follows
 * transitions and returns 1 once nothing is left to run. Later tests play one script on two
 * differently built machines and require equal traces, count allocations in steady running, and
 * build a machine from a table.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalFsmTable.h"
#include "AI/FsmStateTransition.h"
#include "AnimalTestKit.h"
#include "CountingNew.h"
#include "TavDictionary.h"
#include "TavMemory.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class AnimalFsmTest : public ::testing::Test {
protected:
    // A test that destroys its machine itself sets fsm back to null so that it is not destroyed
    // twice here. Extra machines that a test builds on its own are not covered.
    void TearDown() override
    {
        if (fsm)
            fsm->Destroy();
    }

    // A machine of `count` recording states S0, S1, ...
    AnimalFsm* Build(uint32_t count, AnimalFsm** out = nullptr, const char* prefix = "S")
    {
        AnimalFsm* machine = AnimalFsm::Create("Top", &animal);
        machine->SetStateCount(count);
        for (uint32_t i = 0; i < count; ++i) {
            // The index in the name is the state's index in the machine, so a trace entry such as
            // "exit S0>S1" can be read directly as indices.
            names.push_back(std::string(prefix) + std::to_string(i));
            machine->AddState(i, new RecordingState(Intern(names.back()), machine, &trace));
        }
        if (out)
            *out = machine;
        return machine;
    }
    // Returns a pointer that stays valid as more names are added. Each string has its own
    // allocation, because the characters of a short string kept directly in the vector would move
    // when the vector grows.
    const char* Intern(const std::string& name)
    {
        interned.push_back(std::make_unique<std::string>(name));
        return interned.back()->c_str();
    }
    // The cast holds only for machines filled with recording states. Without a second argument it
    // uses fsm, so that must be assigned first.
    RecordingState* S(uint32_t i, AnimalFsm* machine = nullptr)
    {
        return static_cast<RecordingState*>((machine ? machine : fsm)->GetState(i));
    }
    // Appends a transition, so the order of Join calls is the order in which a finished state
    // tries its ways out. The machine owns the result; callers use the pointer to change its
    // limits or rules.
    FsmStateTransition* Join(uint32_t from, uint32_t to, bool interrupts = false, AnimalFsm* machine = nullptr)
    {
        AnimalFsm* m = machine ? machine : fsm;
        FsmStateTransition* t = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), interrupts);
        m->AddTransition(m->GetState(from), m->GetState(to), t);
        return t;
    }

    TestAnimal animal;
    AnimalTrace trace;
    AnimalFsm* fsm = nullptr;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<std::string>> interned;
};

TEST_F(AnimalFsmTest, IdleMachineFinishesAndCallsNothing)
{
    fsm = Build(2);
    // With no request there is no current state, and a machine with nothing to run reports that it
    // has finished.
    EXPECT_EQ(fsm->Update(0.1f), 1);
    EXPECT_TRUE(trace.empty());
}

TEST_F(AnimalFsmTest, RequestedPlainStateRunsAndEndsInOneCall)
{
    fsm = Build(2);
    EXPECT_EQ(fsm->RequestState(0, 1), 1);
    EXPECT_EQ(fsm->Update(0.1f), 1);
    // S0 finishes on its first update and has no way out, so the same call exits it towards null
    // and ends the machine.
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0", "exit S0>null"}));
    EXPECT_EQ(fsm->GetCurrentState(), nullptr);
    // Empty and missing entries are refused.
    AnimalFsm* sparse = AnimalFsm::Create("Sparse", &animal);
    sparse->SetStateCount(2);
    // Index 1 alone is filled: 0 is an empty slot, 2 is one past the end and -1 is below the
    // range.
    sparse->AddState(1, AnimalFsmStates::CreatePlainState("P", sparse));
    EXPECT_EQ(sparse->RequestState(0, 1), 0);
    EXPECT_EQ(sparse->RequestState(2, 1), 0);
    EXPECT_EQ(sparse->RequestState(-1, 1), 0);
    EXPECT_EQ(sparse->RequestState(1, 1), 1);
    sparse->Destroy();
}

TEST_F(AnimalFsmTest, ZeroDurationFinishesWithoutUpdate)
{
    fsm = Build(2);
    S(0)->timer.SetDuration(0.0f);
    // The result 0 would keep S0 running if it were asked, so leaving it shows that the timer
    // alone ended it. S1 has no such duration and does get its update.
    S(0)->updateResult = 0;
    Join(0, 1);
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.1f), 1);
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "exit S0>S1", "enter S1", "update S1", "exit S1>null"}));
}

TEST_F(AnimalFsmTest, NewStateTimerAdvancesInTheCallThatEnteredIt)
{
    fsm = Build(1);
    S(0)->updateResult = 0;
    fsm->RequestState(0, 1);
    fsm->Update(0.25f);
    EXPECT_FLOAT_EQ(S(0)->timer.GetElapsed(), 0.25f);
    // A duration that the first step reaches ends the state at once.
    fsm->Reset();
    S(0)->timer.SetDuration(0.25f);
    trace.clear();
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.25f), 1);
    // The timer is stepped and tested before the state is updated, so there is no "update S0"
    // here.
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "exit S0>null"}));
}

TEST_F(AnimalFsmTest, FinishedStateWithoutUsableWayOutWaitsWithoutUpdating)
{
    enum Block { kDisabled, kUsedUp, kRuleFails };
    // A transition exists in all three cases, so the machine may not end; it has to wait in S0
    // because the transition cannot be taken.
    for (Block block : {kDisabled, kUsedUp, kRuleFails}) {
        fsm = Build(2);
        FsmStateTransition* t = Join(0, 1);
        if (block == kDisabled)
            t->enabled = 0;
        // A limit of 0 means no uses at all, not unlimited use.
        if (block == kUsedUp)
            t->maxUses = 0;
        if (block == kRuleFails)
            t->AddRule(new TestRule(false));
        trace.clear();
        fsm->RequestState(0, 1);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(fsm->Update(0.1f), 0) << block;
        // The state is updated once, on the step where it finishes. The later steps just look for
        // a way out, with running already at 0.
        EXPECT_EQ(S(0)->updates, 1) << block;
        EXPECT_EQ(fsm->GetCurrentState(), S(0)) << block;
        EXPECT_EQ(S(0)->running, 0) << block;
        fsm->Destroy();
        fsm = nullptr;
    }
}

TEST_F(AnimalFsmTest, StateWithOnlyIncomingTransitionsEndsTheMachine)
{
    fsm = Build(2);
    Join(1, 0);
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.1f), 1);
    // The one-way transition from S1 does not count as a way out of S0, so S0 is treated as having
    // none and the machine ends instead of waiting.
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0", "exit S0>null"}));
    // A two-way transition ending here is a way out.
    fsm->Destroy();
    fsm = Build(2);
    // Made two-way, the same transition can be taken backwards, from S0 to S1. S1 is told to keep
    // running, as it could otherwise go straight back.
    Join(1, 0)->oneWay = 0;
    S(1)->updateResult = 0;
    trace.clear();
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetCurrentState(), S(1));
}

TEST_F(AnimalFsmTest, RequestingTheCurrentStateChangesNothing)
{
    fsm = Build(2);
    S(0)->updateResult = 0;
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    trace.clear();
    EXPECT_EQ(fsm->RequestState(0, 1), 1);
    EXPECT_EQ(fsm->RequestState(0, 0), 1);
    fsm->Update(0.1f);
    // Neither kind of request restarts the state: the trace has no exit and no second enter, just
    // the ordinary update.
    EXPECT_EQ(trace, (AnimalTrace{"update S0"}));
    EXPECT_EQ(S(0)->running, 1);
}

TEST_F(AnimalFsmTest, RequestsWithAndWithoutForce)
{
    fsm = Build(3);
    S(0)->updateResult = 0;
    S(1)->updateResult = 0;
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    trace.clear();
    // Without force the running state is exited on the next step, with the
    // requested state as its next state.
    fsm->RequestState(1, 0);
    // The request is merely noted here; S1 goes on being current until the next step.
    EXPECT_TRUE(trace.empty());
    fsm->Update(0.1f);
    EXPECT_EQ(trace, (AnimalTrace{"exit S0>S1", "enter S1", "update S1"}));
    trace.clear();
    // With force it is exited at once, towards no state.
    fsm->RequestState(2, 1);
    EXPECT_EQ(trace, (AnimalTrace{"exit S1>null"}));
    // S2 is not entered by the request itself, so there is no current state until the next Update.
    EXPECT_EQ(fsm->GetCurrentState(), nullptr);
}

TEST_F(AnimalFsmTest, CycleOfInstantStatesStopsAtTheChangeLimitAndGoesOn)
{
    fsm = Build(2);
    Join(0, 1);
    Join(1, 0);
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_TRUE(fsm->HasHitChangeLimit());
    const size_t firstCall = trace.size();
    // One enter and one update for the request, then one exit, enter and
    // update per change.
    EXPECT_EQ(firstCall, 2 + 3 * fsm->GetChangeLimit());
    EXPECT_GT(fsm->GetChangeLimit(), fsm->GetStateCount());
    trace.clear();
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(trace.size(), 3 * fsm->GetChangeLimit());
    // The first call stopped after an update, with that state finished but not left, so the next
    // call opens with its exit and has no request to serve.
    EXPECT_EQ(trace.front().rfind("exit", 0), 0u);
}

TEST_F(AnimalFsmTest, RandomChoiceIndexRoundsToTheNearestEntry)
{
    // The value is scaled by n - 1 and rounded, halves going up: 0.25 * 2 = 0.5 gives 1, and
    // 0.7499 * 2 = 1.4998 also gives 1. Of three entries the middle one therefore gets half of the
    // range and the outer two a quarter each. For an empty list the answer is 0, which is not a
    // usable index.
    struct Case {
        float r;
        uint32_t n, expected;
    } cases[] = {{0.0f, 3, 0},   {0.2499f, 3, 0}, {0.25f, 3, 1}, {0.5f, 3, 1}, {0.7499f, 3, 1},
                 {0.75f, 3, 2},  {1.0f, 3, 2},    {0.49f, 2, 0}, {0.5f, 2, 1}, {1.0f, 1, 0},
                 {0.0f, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AnimalFsm::ChooseIndex(c.r, c.n), c.expected) << c.r << " of " << c.n;
}

TEST_F(AnimalFsmTest, RandomChoiceOnlyPicksEligibleTransitions)
{
    fsm = Build(4);
    S(0)->randomChoice = 1;
    for (uint32_t i = 1; i <= 3; ++i)
        S(i)->updateResult = 0;
    Join(0, 1)->enabled = 0;
    Join(0, 2);
    Join(0, 3)->AddRule(new TestRule(false));
    // One transition out of three is eligible, so the outcome is the same whatever number is
    // drawn. Repeating it would expose a choice made before the filtering.
    for (int trial = 0; trial < 20; ++trial) {
        fsm->Reset();
        fsm->RequestState(0, 1);
        fsm->Update(0.1f);
        EXPECT_EQ(fsm->GetCurrentState(), S(2));
    }
}

TEST_F(AnimalFsmTest, UseLimitsCountOverTheMachinesLife)
{
    fsm = Build(4);
    FsmStateTransition* never = Join(0, 1);
    never->maxUses = 0;
    FsmStateTransition* once = Join(0, 2);
    once->maxUses = 1;
    Join(0, 3);
    S(2)->updateResult = 0;
    S(3)->updateResult = 0;
    AnimalFsmState* reached[2] = {};
    // The count belongs to the transition and is not cleared when S0 is entered again. The first
    // round uses up the way to S2, so the second falls through to S3.
    for (AnimalFsmState*& state : reached) {
        fsm->RequestState(0, 1);
        fsm->Update(0.1f);
        state = fsm->GetCurrentState();
    }
    EXPECT_EQ(reached[0], S(2));
    EXPECT_EQ(reached[1], S(3));
    EXPECT_EQ(never->useCount, 0);
    EXPECT_EQ(once->useCount, 1);
}

TEST_F(AnimalFsmTest, InterruptingTransitionEndsARunningStateThenAnyEligibleIsTaken)
{
    fsm = Build(3);
    S(0)->updateResult = 0;
    S(1)->updateResult = 0;
    S(2)->updateResult = 0;
    // This one comes first in the list and has no rules, but it does not interrupt, so it cannot
    // end S0 while S0 is still running.
    Join(0, 2);
    auto* rule = new TestRule(false);
    Join(0, 1, true)->AddRule(rule);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(fsm->GetCurrentState(), S(0));
    // The interrupt now passes and ends S0. The way out is then looked up from the top of the
    // list, which finds S2 before S1.
    rule->value = true;
    trace.clear();
    fsm->Update(0.1f);
    // The first eligible transition in list order wins, not the interrupting one.
    EXPECT_EQ(trace, (AnimalTrace{"exit S0>S2", "enter S2", "update S2"}));
}

TEST_F(AnimalFsmTest, ARunningStateIsInterruptedByWhicheverOfItsInterruptsPasses)
{
    // S0's list: an interrupting transition into it from S1 (one-way, so not
    // S0's to take unless made two-way), then `count` interrupting ones out
    // to S2, S3, ... The first two are tested by the step without the list,
    // more with it. passing: -2 none, -1 the incoming one made two-way, else
    // that outgoing one.
    for (uint32_t count = 1; count <= 4; ++count) {
        for (int passing = -2; passing < int(count); ++passing) {
            SCOPED_TRACE("count " + std::to_string(count) + ", passing " + std::to_string(passing));
            // S0 is the state under test, S1 the source of the incoming transition and S2 onwards
            // the targets. The loops build 3 + 4 + 5 + 6 = 18 machines.
            fsm = Build(count + 2);
            for (uint32_t i = 0; i < count + 2; ++i)
                S(i)->updateResult = 0;
            auto* incoming = new TestRule(false);
            FsmStateTransition* back = Join(1, 0, true);
            back->AddRule(incoming);
            if (passing == -1)
                back->oneWay = 0;
            std::vector<TestRule*> rules;
            for (uint32_t i = 0; i < count; ++i) {
                rules.push_back(new TestRule(false));
                Join(0, 2 + i, true)->AddRule(rules.back());
            }
            fsm->RequestState(0, 1);
            fsm->Update(0.1f);
            ASSERT_EQ(fsm->GetCurrentState(), S(0));
            // With all rules false the first step leaves S0 running after one update, so what
            // follows comes from the rule changed below.
            EXPECT_EQ(S(0)->updates, 1);
            if (passing == -1)
                incoming->value = true;
            else if (passing >= 0)
                rules[static_cast<size_t>(passing)]->value = true;
            trace.clear();
            fsm->Update(0.1f);
            // Interrupted, the state is left without its update (the two-way
            // one then bounces back and forth up to the change limit).
            const std::string first = passing == -2   ? "update S0"
                                      : passing == -1 ? "exit S0>S1"
                                                      : "exit S0>S" + std::to_string(2 + passing);
            ASSERT_FALSE(trace.empty());
            EXPECT_EQ(trace.front(), first);
            if (passing >= 0)
            {
                EXPECT_EQ(fsm->GetCurrentState(), S(2 + uint32_t(passing)));
            }
            fsm->Destroy();
            fsm = nullptr;
            trace.clear();
        }
    }
}

TEST_F(AnimalFsmTest, CompositeRunsItsChildAndEndsItOnExit)
{
    fsm = Build(2);
    AnimalFsm* child = Build(2, nullptr, "C");
    S(1)->child = child;
    // C1 keeps running, which keeps the child machine and thereby the composite alive after the
    // first step.
    S(1, child)->updateResult = 0;
    Join(0, 1, false, child);
    Join(0, 1);
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    // The composite's own enter and update come before its child's first enter, and the child
    // already runs in the call that enters the composite.
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0", "exit S0>S1", "enter S1", "update S1", "enter C0",
                                  "update C0", "exit C0>C1", "enter C1", "update C1"}));
    // A sub-state request reaches the child only while its composite is current.
    EXPECT_EQ(fsm->RequestSubState(0, 0, 1), 0);
    EXPECT_EQ(fsm->RequestSubState(1, 0, 1), 1);
    // The forced request took the child out of C1 at once; C0 is queued but not yet entered.
    EXPECT_EQ(child->GetCurrentState(), nullptr);
    trace.clear();
    fsm->RequestState(0, 1);
    // No child exit appears, since the child had no current state. Its queued request for C0 has
    // to go as well, or it would survive into the next entry.
    EXPECT_EQ(trace, (AnimalTrace{"exit S1>null"}));
    EXPECT_TRUE(child->GetQueue().IsEmpty());
    // Re-entering starts the child from state 0 again.
    trace.clear();
    fsm->Reset();
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    // Entry 0 is "enter S1". The Reset logged nothing, because the S0 requested before it had not
    // been entered.
    EXPECT_EQ(trace[1], "update S1");
    EXPECT_EQ(trace[2], "enter C0");
}

TEST_F(AnimalFsmTest, SaveWritesOnlyTheShapeAndLoadReportsMissingElements)
{
    fsm = AnimalFsm::Create("Top", &animal);
    fsm->SetStateCount(2);
    fsm->AddState(0, AnimalFsmStates::CreatePlainState("Plain", fsm));
    AnimalFsmState* composite = AnimalFsmState::Create("Composite", fsm);
    fsm->AddState(1, composite);
    composite->child = AnimalFsm::Create("Composite", &animal);
    composite->child->SetStateCount(2);
    composite->child->AddState(0, AnimalFsmStates::CreatePlainState("A", composite->child));
    composite->child->AddState(1, AnimalFsmStates::CreatePlainState("B", composite->child));

    TavDictionary dictionary;
    fsm->SaveToChild(dictionary.GetRoot());
    TavStringT text;
    dictionary.ToString(&text, dictionary.GetRoot(), 1);
    // A plain state is saved as an empty object and a composite as one holding "Fsm". Names,
    // timers and the current state are not written.
    EXPECT_STREQ(text.CStr(), R"({"Fsm":{"FsmStates":[{},{"Fsm":{"FsmStates":[{},{}]}}]}})");
    // LoadState expects the object that holds "FsmStates", which is the value under "Fsm" and not
    // the root.
    const TavDictionaryEntry* saved = TavDictionaryEntry::GetEntry(dictionary.GetRoot(), "Fsm", 1);
    EXPECT_TRUE(fsm->LoadState(saved));

    // A bigger table: the extra state has no element, the others still load.
    AnimalFsm* bigger = Build(3);
    bigger->GetState(1)->child = Build(2, nullptr, "C");
    trace.clear();
    EXPECT_FALSE(bigger->LoadState(saved));
    // The missing element for S2 makes the result false without cutting the load short. The order
    // is depth first: the composite S1, then its child's states.
    EXPECT_EQ(trace, (AnimalTrace{"load S0", "load S1", "load C0", "load C1"}));
    bigger->Destroy();

    // A composite whose element lacks "Fsm" fails.
    TavDictionary flat;
    TavDictionaryEntry* states = flat.AddArray(flat.GetRoot(), "FsmStates");
    flat.AddObject(states, nullptr);
    flat.AddObject(states, nullptr);
    // Both states have an element this time, but the second state is a composite and finds no
    // "Fsm" in its own.
    EXPECT_FALSE(fsm->LoadState(flat.GetRoot()));
    TavDictionary empty;
    // A missing "FsmStates" is accepted, unlike a list with too few elements.
    EXPECT_TRUE(fsm->LoadState(empty.GetRoot()));
}

TEST_F(AnimalFsmTest, WaitFramesFinishesOnTheUpdateAfterItsCount)
{
    // The state finishes on update frames + 1: a count of 0 ends on the first update and 3 on the
    // fourth. With -1 it does not finish within the ten updates tried.
    struct Case {
        int32_t frames;
        int finishedOnUpdate; // 0: never within ten
    } cases[] = {{0, 1}, {1, 2}, {3, 4}, {-1, 0}};
    for (const Case& c : cases) {
        AnimalFsm* m = AnimalFsm::Create("W", &animal);
        m->SetStateCount(1);
        m->AddState(0, AnimalFsmStates::CreateWaitFramesState("Wait", m, c.frames));
        // The second entry shows that the count starts again when the state is re-entered.
        for (int entry = 0; entry < 2; ++entry) {
            m->RequestState(0, 1);
            int finished = 0;
            for (int update = 1; update <= 10 && !finished; ++update) {
                if (m->Update(0.1f) == 1)
                    finished = update;
            }
            EXPECT_EQ(finished, c.finishedOnUpdate) << c.frames << " entry " << entry;
            m->Reset();
        }
        m->Destroy();
    }
}

} // namespace

namespace {

TEST_F(AnimalFsmTest, QueuedStatesRunOneAfterTheOtherBeforeTransitions)
{
    fsm = Build(3);
    Join(0, 2);
    S(0)->updateResult = 0;
    // Two queued states wait in line, unlike a forced request, which makes the machine leave its
    // current state at once.
    fsm->QueueState(S(0));
    fsm->QueueState(S(1));
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0"}));
    // Finished, S0 gives way to the next queued state, not to its transition.
    S(0)->updateResult = 1;
    trace.clear();
    EXPECT_EQ(fsm->Update(0.1f), 1);
    // S0's transition to S2 stays unused. S1 has no way out and nothing is queued after it, so the
    // machine ends.
    EXPECT_EQ(trace, (AnimalTrace{"update S0", "exit S0>S1", "enter S1", "update S1", "exit S1>null"}));
}

// A state that requests another state of its own machine while it runs.
class RequestingState : public RecordingState {
public:
    using RecordingState::RecordingState;
    int32_t force = 1;
    int Update(float dt) override
    {
        // Called for its trace entry; its result is dropped, as this state answers that it has
        // finished either way.
        RecordingState::Update(dt);
        machine->RequestState(1, force);
        return 1;
    }
};

TEST_F(AnimalFsmTest, RequestFromInsideAStateIsServedOnTheNextStep)
{
    fsm = AnimalFsm::Create("Top", &animal);
    fsm->SetStateCount(3);
    fsm->AddState(0, new RequestingState("S0", fsm, &trace));
    fsm->AddState(1, new RecordingState("S1", fsm, &trace));
    fsm->AddState(2, new RecordingState("S2", fsm, &trace));
    Join(0, 2);
    fsm->RequestState(0, 1);
    // The request beats S0's transition to S2. The call returns 0 because S1 is still waiting to
    // be entered.
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0", "exit S0>null"}));
    trace.clear();
    EXPECT_EQ(fsm->Update(0.1f), 1);
    EXPECT_EQ(trace, (AnimalTrace{"enter S1", "update S1", "exit S1>null"}));
    // Without force the state is left towards the requested one.
    static_cast<RequestingState*>(fsm->GetState(0))->force = 0;
    trace.clear();
    fsm->RequestState(0, 1);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->Update(0.1f), 1);
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "update S0", "exit S0>S1", "enter S1", "update S1", "exit S1>null"}));
}

TEST_F(AnimalFsmTest, StateSoundsPlayOnEntryAndTheLoopStopsOnExit)
{
    // Sounds go into the same trace as the state calls, which fixes their order: after the enter
    // and before the first update. The enter sound is left to play out, while the loop is stopped
    // on exit.
    animal.trace = &trace;
    fsm = Build(1);
    S(0)->enterSound = TavHashId::FromValue(11);
    S(0)->loopSound = TavHashId::FromValue(22);
    S(0)->updateResult = 0;
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    fsm->Reset();
    EXPECT_EQ(trace, (AnimalTrace{"enter S0", "play 11", "play 22", "update S0", "exit S0>null", "stop 22"}));
}

} // namespace

namespace {

// A composite with the base's behaviour under another class: its machine
// steps through it by its Update, never along a kept path.
class SameAsBaseComposite : public AnimalFsmState {
public:
    using AnimalFsmState::AnimalFsmState;
};

// Three levels: the top's two composites, each over a machine of a
// composite (over two recording leaves in a loop) and a recording end
// state, the two joined both ways.
struct StepTree {
    AnimalFsm* top = nullptr;
    // Three per branch, in the order E, L0, L1: indices 0 to 2 belong to the first branch and 3 to
    // 5 to the second. RunStepScript relies on this when it clears the states of a swapped
    // machine.
    std::vector<RecordingState*> leaves;
    std::vector<AnimalFsm*> middles;
    std::vector<std::unique_ptr<std::string>> names;

    const char* Name(const std::string& name)
    {
        names.push_back(std::make_unique<std::string>(name));
        return names.back()->c_str();
    }
    AnimalFsmState* Composite(bool plain, const char* name, AnimalFsm* machine, AnimalBody* animal)
    {
        // Both kinds behave alike; the class decides whether the machine may step along its kept
        // path. The child machine takes the composite's name.
        AnimalFsmState* state = plain ? AnimalFsmState::Create(name, machine) : new SameAsBaseComposite(name, machine);
        state->child = AnimalFsm::Create(name, animal);
        return state;
    }
    static void Link(AnimalFsm* machine, uint32_t from, uint32_t to)
    {
        machine->AddTransition(machine->GetState(from), machine->GetState(to),
                               FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    }
    void Build(bool plain, AnimalBody* animal, AnimalTrace* trace)
    {
        top = AnimalFsm::Create("Top", animal);
        top->SetStateCount(2);
        for (uint32_t i = 0; i < 2; ++i) {
            AnimalFsmState* behaviour = Composite(plain, Name("B" + std::to_string(i)), top, animal);
            top->AddState(i, behaviour);
            AnimalFsm* middle = behaviour->child;
            middles.push_back(middle);
            middle->SetStateCount(2);
            AnimalFsmState* actions = Composite(plain, Name("A" + std::to_string(i)), middle, animal);
            // The middle level also finishes by its timer.
            actions->timer.SetDuration(0.75f);
            middle->AddState(0, actions);
            RecordingState* end = new RecordingState(Name("E" + std::to_string(i)), middle, trace);
            middle->AddState(1, end);
            leaves.push_back(end);
            // Joined both ways, the middle level has no end, so a top composite is left by a
            // request and not by finishing.
            Link(middle, 0, 1);
            Link(middle, 1, 0);
            AnimalFsm* leaf = actions->child;
            leaf->SetStateCount(2);
            for (uint32_t j = 0; j < 2; ++j) {
                const char* name = Name("L" + std::to_string(i) + std::to_string(j));
                RecordingState* state = new RecordingState(name, leaf, trace);
                leaf->AddState(j, state);
                leaves.push_back(state);
            }
            Link(leaf, 0, 1);
            Link(leaf, 1, 0);
        }
    }
};

// Runs the same script of results, requests and changes from outside on a
// tree; the trace and each step's result.
AnimalTrace RunStepScript(bool plain)
{
    // Two runs must be comparable entry by entry, so the script depends on the step number and on
    // the state of the tree, with nothing random in it.
    TestAnimal animal;
    AnimalTrace trace;
    StepTree tree;
    tree.Build(plain, &animal, &trace);
    TestRule* cutRule = nullptr;
    for (int step = 0; step < 240; ++step) {
        if (cutRule)
            cutRule->value = step % 4 == 0;
        // The results are staggered by index, so that the levels do not finish in step. Slots
        // emptied by the swap below are skipped.
        for (size_t i = 0; i < tree.leaves.size(); ++i) {
            if (tree.leaves[i])
                tree.leaves[i]->updateResult = (step + int(i)) % 3 == 0 ? 1 : 0;
        }
        // Steps 0, 50, 100, 150 and 200 ask for states 0, 1, 0, 1 and 0. The requests at 50 and
        // 200 come without force, the others with it.
        if (step % 50 == 0)
            tree.top->RequestState((step / 50) % 2, (step / 50) % 3 == 1 ? 0 : 1);
        // Asks the current composite's child for its end state E, without force, so the composite
        // below is left from the outside.
        if (step == 77)
            tree.top->RequestSubState(tree.top->GetCurrentState() == tree.top->GetState(0) ? 0 : 1, 1, 0);
        if (step == 95) {
            // An interrupting transition added to a running leaf.
            AnimalFsm* leaf = tree.middles[1]->GetState(0)->child;
            FsmStateTransition* cut = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), true);
            cutRule = new TestRule(false);
            cut->AddRule(cutRule);
            leaf->AddTransition(leaf->GetState(1), leaf->GetState(0), cut);
        }
        // The first branch has been current since step 100, so this resets a machine in the middle
        // of the running path.
        if (step == 130)
            tree.middles[0]->Reset();
        // These are the second branch at step 160 and the first at step 210. Entries of middles go
        // stale with the swap, so they are used at steps 95 and 130, before it.
        if (step == 160 || step == 210) {
            // The current composite's child machine is swapped for another
            // one and the old one deleted.
            AnimalFsmState* behaviour = tree.top->GetCurrentState();
            if (behaviour && behaviour->child) {
                AnimalFsm* old = behaviour->child;
                AnimalFsm* spare = AnimalFsm::Create("Spare", &animal);
                spare->SetStateCount(1);
                spare->AddState(0, new RecordingState(tree.Name("X" + std::to_string(step)), spare, &trace));
                static_cast<RecordingState*>(spare->GetState(0))->updateResult = 0;
                // The composite is already running and is not entered again, so the first state of
                // its new child has to be queued by hand.
                spare->QueueState(spare->GetState(0));
                // The composite points to its new child before the old one is destroyed, so it
                // does not refer to a deleted machine.
                behaviour->child = spare;
                // Its three recording states go with it.
                const size_t first = behaviour == tree.top->GetState(0) ? 0 : 3;
                // The pointers would otherwise be written through at the top of the next step.
                std::fill(tree.leaves.begin() + first, tree.leaves.begin() + first + 3, nullptr);
                // The rule sat on a transition of the second branch and is deleted with it, so the
                // loop must stop setting its value.
                if (first == 3)
                    cutRule = nullptr;
                old->Destroy();
            }
        }
        // Update runs while the text is being built, so a step's result is logged after the calls
        // that step made.
        trace.push_back("step " + std::to_string(step) + " = " + std::to_string(tree.top->Update(0.1f)));
    }
    tree.top->Destroy();
    return trace;
}

TEST_F(AnimalFsmTest, KeptPathStepsAsTheMachinesDo)
{
    const AnimalTrace kept = RunStepScript(true);
    const AnimalTrace reference = RunStepScript(false);
    // The comparison below indexes both traces by one counter, so different lengths must stop the
    // test here.
    ASSERT_EQ(kept.size(), reference.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], reference[i]) << "at " << i;
    // The script reached every level and the swapped-in machines.
    for (const char* seen :
         {"enter L00", "enter L01", "enter E0", "enter L10", "enter E1", "enter X160", "update X210"})
        EXPECT_NE(std::find(kept.begin(), kept.end(), seen), kept.end()) << seen;
}

// A recording state that asks its machine for state 2 on one of its
// updates and then answers that it has finished.
class RingRequestingState : public RecordingState {
public:
    using RecordingState::RecordingState;
    int Update(float dt) override
    {
        // The base call counts the update first, so a requestOnUpdate of 1 means the very first
        // one. The scripts pass -1 for no request.
        const int result = RecordingState::Update(dt);
        if (updates != requestOnUpdate)
            return result;
        machine->RequestState(2, force);
        return 1;
    }
    int requestOnUpdate = -1;
    int32_t force = 0;
};

// Three states joined in a ring both ways (S0 also asks for S2 from inside
// its Update), stepped by a script of results, timers and requests; with
// `interrupts`, every state also has an interrupting transition whose rule
// never passes, which moves the machine off its kept path onto the step for
// states with interrupts. The trace and each step's result.
AnimalTrace RunInterruptScript(bool interrupts, int requestOnUpdate, int32_t force)
{
    TestAnimal animal;
    AnimalTrace trace;
    AnimalFsm* machine = AnimalFsm::Create("Ring", &animal);
    machine->SetStateCount(3);
    auto* first = new RingRequestingState("S0", machine, &trace);
    first->requestOnUpdate = requestOnUpdate;
    first->force = force;
    machine->AddState(0, first);
    machine->AddState(1, new RecordingState("S1", machine, &trace));
    machine->AddState(2, new RecordingState("S2", machine, &trace));
    // S1 also finishes by its timer.
    machine->GetState(1)->timer.SetDuration(0.25f);
    // An interrupting transition gets a rule that stays false. It changes how the machine steps
    // but may not change where it goes.
    const auto join = [&](uint32_t from, uint32_t to, bool interrupting) {
        FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), interrupting);
        if (interrupting)
            transition->AddRule(new TestRule(false));
        machine->AddTransition(machine->GetState(from), machine->GetState(to), transition);
    };
    // The plain transitions run S0, S1, S2 and round again; the interrupting ones point the other
    // way, S0 to S2 for instance.
    for (uint32_t i = 0; i < 3; ++i) {
        join(i, (i + 1) % 3, false);
        if (interrupts)
            join(i, (i + 2) % 3, true);
    }
    for (int step = 0; step < 60; ++step) {
        for (uint32_t i = 0; i < 3; ++i)
            static_cast<RecordingState*>(machine->GetState(i))->updateResult = (step + int(i)) % 4 == 0 ? 1 : 0;
        // Steps 5, 18, 31, 44 and 57 ask for states 2, 0, 1, 2 and 0, with force at 5, 31 and 57.
        // There is no request before step 5, so the first steps run an idle machine.
        if (step % 13 == 5)
            machine->RequestState(step % 3, step % 2);
        trace.push_back("step " + std::to_string(step) + " = " + std::to_string(machine->Update(0.1f)));
    }
    machine->Destroy();
    return trace;
}

TEST_F(AnimalFsmTest, StatesWithInterruptsThatDoNotPassStepAsStatesWithout)
{
    struct Case {
        int requestOnUpdate;
        int32_t force;
    };
    // The cases cover no request from inside S0, and requests on its first, second or third
    // update, the second both with and without force.
    for (const Case& c : {Case{-1, 0}, Case{2, 0}, Case{2, 1}, Case{1, 1}, Case{3, 0}}) {
        SCOPED_TRACE("request on update " + std::to_string(c.requestOnUpdate) + ", force " + std::to_string(c.force));
        const AnimalTrace with = RunInterruptScript(true, c.requestOnUpdate, c.force);
        const AnimalTrace without = RunInterruptScript(false, c.requestOnUpdate, c.force);
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i)
            ASSERT_EQ(with[i], without[i]) << "at " << i;
        // The script went round the ring and through the requests.
        for (const char* seen : {"exit S0>S1", "exit S1>S2", "exit S2>S0", "enter S2"})
            EXPECT_NE(std::find(with.begin(), with.end(), seen), with.end()) << seen;
    }
}

TEST_F(AnimalFsmTest, ThreeLevelStepsAllocateNothingOnceWarm)
{
    StepTree tree;
    tree.Build(true, &animal, &trace);
    AnimalFsm* top = tree.top;
    // Kept outside the lambda, so the measured run goes on at step 80 instead of repeating the
    // script from the start.
    int step = 0;
    const auto run = [&](int steps) {
        for (int end = step + steps; step < end; ++step) {
            for (size_t i = 0; i < tree.leaves.size(); ++i)
                tree.leaves[i]->updateResult = (step + int(i)) % 2;
            if (step % 20 == 0)
                top->RequestState((step / 20) % 2, 1);
            top->Update(0.1f);
        }
    };
    // Both composites entered, the leaves changed, the queues grown.
    run(80);
    trace.clear();
    trace.shrink_to_fit();
    // Room for the whole measured run, so that a growing trace is not counted. The entries are
    // short, such as "exit L00>L01", and fit inside the string object in the common standard
    // libraries.
    trace.reserve(4096);
    const uint64_t before = TavTest::newCalls();
    run(120);
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    // Guards against a pass without work: on average more than one call per step must have been
    // recorded.
    EXPECT_GT(trace.size(), 120u);
    top->Destroy();
}

} // namespace

// A machine built from a table: states at their indices, transitions in
// table order with their rules, and a row naming a missing state dropped
// without leaking its rules.

namespace {

class TableCountedRule : public FsmStateTransitionRule {
public:
    // Counts living rules through a pointer to the test's integer, which has to outlive the
    // machine because the destructor writes to it.
    explicit TableCountedRule(int* inAlive) : alive(inAlive) { ++*alive; }
    ~TableCountedRule() override { --*alive; }
    bool Evaluate() override { return true; }
    int* alive;
};

} // namespace

TEST(AnimalFsmTable, StatesTakeTheirIndicesAndTransitionsKeepTheTablesOrder)
{
    int alive = 0;
    // The machine is built and inspected but not stepped, so it needs no animal.
    AnimalFsm* fsm = AnimalFsm::Create("Table", nullptr);
    // The position in this array becomes the state's index, and the null keeps index 1 empty.
    AnimalFsmState* const states[] = {AnimalFsmState::Create("A", fsm), nullptr, AnimalFsmState::Create("C", fsm)};
    const AnimalFsmTable::Transition transitions[] = {
        {0, 2, true, {new TableCountedRule(&alive), new TableCountedRule(&alive)}},
        {0, 1, false, {new TableCountedRule(&alive)}},
        {2, 0},
    };
    // Takes over the states and the rules, which the test then does not delete itself.
    AnimalFsmTable::Build(fsm, states, transitions);

    ASSERT_EQ(fsm->GetStateCount(), 3u);
    EXPECT_STREQ(fsm->GetState(0)->GetName(), "A");
    EXPECT_EQ(fsm->GetState(1), nullptr);
    EXPECT_STREQ(fsm->GetState(2)->GetName(), "C");
    // The row to the missing state is gone with its rule.
    ASSERT_EQ(fsm->GetTransitionCount(), 2u);
    // Three rules were made. The row from 0 to 1 was dropped together with its one rule, which
    // leaves the two of the first row.
    EXPECT_EQ(alive, 2);
    const FsmStateTransition* first = fsm->GetTransition(0);
    EXPECT_EQ(first->from, states[0]);
    EXPECT_EQ(first->to, states[2]);
    EXPECT_TRUE(first->interrupts);
    EXPECT_EQ(first->rules.GetCount(), 2u);
    // The row {2, 0} gives neither flag nor rules, so it becomes a transition that does not
    // interrupt and has no condition.
    const FsmStateTransition* second = fsm->GetTransition(1);
    EXPECT_EQ(second->from, states[2]);
    EXPECT_EQ(second->to, states[0]);
    EXPECT_FALSE(second->interrupts);
    EXPECT_EQ(second->rules.GetCount(), 0u);

    fsm->Destroy();
    EXPECT_EQ(alive, 0);
}
