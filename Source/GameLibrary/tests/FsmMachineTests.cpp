// The steps the camera's and the animals' machines share: which transition
// may be taken, whether a state has a way out, and loading the states'
// array when one element is missing or refused.

#include "AI/FsmMachine.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ListedState : public FsmState {
public:
    bool Initialise() override { return true; }
    void Deinitialise() override {}
    void Enter(FsmState*) override {}
    int Update(float) override { return 1; }
    void Exit(FsmState*) override {}
    bool LoadState(const TavDictionaryEntry*) override
    {
        ++loads;
        return loadResult;
    }

    TavLinkedList<FsmStateTransition> transitions{this};
    int loads = 0;
    bool loadResult = true;
};

class CountingRule : public FsmStateTransitionRule {
public:
    explicit CountingRule(bool inResult) : result(inResult) {}
    bool Evaluate() override
    {
        ++evaluations;
        return result;
    }
    bool result;
    int evaluations = 0;
};

} // namespace

// Each refusal is decided before the rules are asked: a refused transition
// never evaluates them.
TEST(FsmMachine, ATransitionIsEligibleOnlyWhenEveryCheckPassesAndTheRulesAreAskedLast)
{
    struct Case {
        const char* name;
        bool enabled, interrupts, entering, fromOtherEnd, oneWay, usedUp, rulePasses;
        bool eligible;
        int evaluations;
    } cases[] = {
        {"plain", true, false, false, false, true, false, true, true, 1},
        {"disabled", false, false, false, false, true, false, true, false, 0},
        {"entering, not interrupting", true, false, true, false, true, false, true, false, 0},
        {"entering, interrupting", true, true, true, false, true, false, true, true, 1},
        {"one-way from its other end", true, false, false, true, true, false, true, false, 0},
        {"two-way from its other end", true, false, false, true, false, false, true, true, 1},
        {"used up", true, false, false, false, true, true, true, false, 0},
        {"rule fails", true, false, false, false, true, false, false, false, 1},
    };
    for (const Case& c : cases) {
        ListedState a;
        ListedState b;
        FsmStateTransition transition(c.interrupts);
        FsmMachine::Join(&a, &b, &transition);
        transition.enabled = c.enabled ? 1 : 0;
        transition.oneWay = c.oneWay ? 1 : 0;
        if (c.usedUp) {
            transition.maxUses = 1;
            transition.useCount = 1;
        }
        auto* rule = new CountingRule(c.rulePasses);
        transition.AddRule(rule);
        const FsmState* at = c.fromOtherEnd ? static_cast<FsmState*>(&b) : &a;
        EXPECT_EQ(FsmMachine::IsEligible(transition, at, c.entering), c.eligible) << c.name;
        EXPECT_EQ(rule->evaluations, c.evaluations) << c.name;
        transition.DeleteRules();
    }
}

TEST(FsmMachine, AStateHasAWayOutByATwoWayTransitionOrAOneWayOneStartingAtIt)
{
    ListedState a;
    ListedState b;
    EXPECT_FALSE(FsmMachine::HasWayOut(a.transitions, &a));
    FsmStateTransition intoA(false);
    FsmMachine::Join(&b, &a, &intoA);
    EXPECT_FALSE(FsmMachine::HasWayOut(a.transitions, &a));
    EXPECT_TRUE(FsmMachine::HasWayOut(b.transitions, &b));
    intoA.oneWay = 0;
    EXPECT_TRUE(FsmMachine::HasWayOut(a.transitions, &a));
}

// A missing element and a refused one both make the load fail, and every
// state whose element exists is still loaded.
TEST(FsmMachine, LoadingGoesOnPastAMissingOrRefusedState)
{
    ListedState states[3];
    TavArray<ListedState*> table;
    for (ListedState& state : states)
        table.PushBack(&state);
    TavDictionary dictionary;
    FsmMachine::SaveStates(dictionary.GetRoot(), table);
    EXPECT_TRUE(FsmMachine::LoadStates(dictionary.GetRoot(), table));
    for (const ListedState& state : states)
        EXPECT_EQ(state.loads, 1);

    states[0].loadResult = false;
    EXPECT_FALSE(FsmMachine::LoadStates(dictionary.GetRoot(), table));
    for (const ListedState& state : states)
        EXPECT_EQ(state.loads, 2);

    states[0].loadResult = true;
    TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(dictionary.GetRoot(), "FsmStates", 1);
    TavDictionaryEntry::Delete(TavDictionaryEntry::GetEntryByIndex(array, 2));
    EXPECT_FALSE(FsmMachine::LoadStates(dictionary.GetRoot(), table));
    EXPECT_EQ(states[0].loads, 3);
    EXPECT_EQ(states[1].loads, 3);
    EXPECT_EQ(states[2].loads, 2);

    // Without the array nothing is loaded and nothing is wrong; without an
    // entry nothing is saved.
    TavDictionary empty;
    EXPECT_TRUE(FsmMachine::LoadStates(empty.GetRoot(), table));
    EXPECT_EQ(states[0].loads, 3);
    FsmMachine::SaveStates(nullptr, table);
    table.Release();
}
