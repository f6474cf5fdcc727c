/*
 * Checks when the animation states send their request, when they report being finished and what
 * they put back on leaving. Each test places one state in the machine's only slot, enters it and
 * steps it by hand, raising animal flags in place of a running animation. Update returns 0 while
 * the state holds and 1 once it is done. Results are read from the requests the animal recorded
 * and from a trace shared by the test doubles.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AnimalTestKit.h"

#include <gtest/gtest.h>

namespace {

class AnimalAnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        animal.trace = &trace;
        world.animals = {&animal};
        manager = new TestAiManager(&animal);
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(1);
    }
    // The machine was never handed to the manager, so each is destroyed on its own.
    void TearDown() override
    {
        fsm->Destroy();
        manager->Destroy();
    }
    template <typename State>
    State* Use(State* state)
    {
        fsm->AddState(0, state);
        return state;
    }
    // Reset leaves the running state first, so the request counts as a new entry even when state 0
    // was already current. Tests that count sends per entry depend on this.
    void Enter()
    {
        fsm->Reset();
        fsm->RequestState(0, 1);
    }

    TestAnimal animal;
    TestWorld world;
    AnimalTrace trace;
    TestAiManager* manager = nullptr;
    AnimalFsm* fsm = nullptr;
};

TEST_F(AnimalAnimationStateTest, RequestWithoutActiveFlagIsSentOncePerEntry)
{
    // The numbers are the request, its active flag and its done flag, with -1 for none.
    Use(AnimalFsmStateAnimation::CreateWithRequest("Idle", fsm, MakeRequest(5, -1, 3)));
    Enter();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(animal.sentRequests, (std::vector<int32_t>{5}));
    Enter();
    fsm->Update(0.1f);
    EXPECT_EQ(animal.sentRequests, (std::vector<int32_t>{5, 5}));
    // The done flag finishes it.
    animal.SetFlag(3, true);
    EXPECT_EQ(fsm->Update(0.1f), 1);
}

// With the flag already up nothing is sent at all. With it down every update sends again, two
// updates giving two requests, and raising it stops the count there.
TEST_F(AnimalAnimationStateTest, RequestIsResentUntilItsActiveFlagShows)
{
    Use(AnimalFsmStateAnimation::CreateWithRequest("Peck", fsm, MakeRequest(6, 2, 3)));
    animal.SetFlag(2, true);
    Enter();
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_TRUE(animal.sentRequests.empty());
    animal.SetFlag(2, false);
    Enter();
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_EQ(animal.sentRequests.size(), 2u);
    animal.SetFlag(2, true);
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_EQ(animal.sentRequests.size(), 2u);
}

TEST_F(AnimalAnimationStateTest, WithoutDoneFlagTheStateNeverFinishesByItself)
{
    Use(AnimalFsmStateAnimation::CreateWithRequest("Loop", fsm, MakeRequest(7, -1, -1)));
    // Every flag is raised, so a done flag of -1 must be treated as absent and not matched to one
    // of them.
    for (int i = 0; i < 16; ++i)
        animal.SetFlag(i, true);
    Enter();
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(fsm->GetState(0)->running, 1);
    // A missing request is done at once.
    AnimalFsm* other = AnimalFsm::Create("Other", &animal);
    other->SetStateCount(1);
    // Created without a request, so there is nothing to wait for and the first update finishes.
    other->AddState(0, AnimalFsmStateAnimation::Create("Empty", other));
    other->RequestState(0, 1);
    EXPECT_EQ(other->Update(0.1f), 1);
    other->Destroy();
}

TEST_F(AnimalAnimationStateTest, OtherAnimalsHoldTheStateOnlyWhenPresent)
{
    auto* state = Use(AnimalFsmStateAnimation::CreateWithRequest("Rodeo", fsm, MakeRequest(8, -1, 3)));
    // While no squirrel is in the world this record is passed over, and the animal's own done flag
    // is enough to finish.
    state->AddOtherAnimalRequest(TavHashId("Squirrel"), MakeRequest(9, -1, 4));
    animal.SetFlag(3, true);
    Enter();
    EXPECT_EQ(fsm->Update(0.1f), 1);

    TestAnimal squirrel("Squirrel");
    world.animals.push_back(&squirrel);
    Enter();
    // The animal's flag 3 is still up, so it is the squirrel's missing flag 4 that holds the
    // state.
    EXPECT_EQ(fsm->Update(0.1f), 0);
    EXPECT_EQ(squirrel.sentRequests, (std::vector<int32_t>{9}));
    squirrel.SetFlag(4, true);
    EXPECT_EQ(fsm->Update(0.1f), 1);

    // Records by key; equal keys keep their order of addition.
    const TavHashId low = TavHashId::FromValue(1), high = TavHashId::FromValue(0xFFFFFFF0u);
    state->AddOtherAnimalRequest(high, MakeRequest(20, -1, -1));
    state->AddOtherAnimalRequest(low, MakeRequest(21, -1, -1));
    state->AddOtherAnimalRequest(low, MakeRequest(22, -1, -1));
    const auto& others = state->GetOtherRequests();
    ASSERT_EQ(others.GetCount(), 4u);
    EXPECT_EQ(others[0].request.GetRequest(), 21);
    EXPECT_EQ(others[1].request.GetRequest(), 22);
    // Added first but sorted last, which needs an unsigned comparison: read as signed, 0xFFFFFFF0
    // is -16 and would come before 1. The squirrel's record takes the remaining place, index 2.
    EXPECT_EQ(others[3].request.GetRequest(), 20);
}

TEST_F(AnimalAnimationStateTest, RandomVariantRoundsTheDraw)
{
    struct Case {
        float r;
        int32_t count;
        float value;
    } cases[] = {{0.0f, 3, 0.0f},  {0.2499f, 3, 0.0f}, {0.25f, 3, 1.0f}, {0.7499f, 3, 1.0f}, {0.75f, 3, 2.0f},
                 {1.0f, 3, 2.0f},  {0.9f, 0, 0.0f},    {0.1f, 0, 0.0f},  {1.0f, 1, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(AnimalFsmStateRandomAnimation::VariantFor(c.r, c.count), c.value) << c.r << " of " << c.count;

    auto* state = Use(AnimalFsmStateRandomAnimation::Create("Idle Variation", fsm));
    AnimalFsmState::SetAnimationRequest(state, MakeRequest(10, -1, -1, true));
    state->variantCount = 3;
    // The draws are random, so only their number and membership are checked, not their order or
    // spread.
    for (int entry = 0; entry < 12; ++entry) {
        Enter();
        fsm->Update(0.1f);
    }
    ASSERT_EQ(animal.sentFirstValues.size(), 12u);
    for (float value : animal.sentFirstValues)
        EXPECT_TRUE(value == 0.0f || value == 1.0f || value == 2.0f) << value;
}

TEST_F(AnimalAnimationStateTest, OfferItemDropsSlotsZeroAndOneOnExit)
{
    auto* held = new TestHeldItems(&trace);
    manager->heldItems = held;
    auto* state = Use(AnimalFsmStateOfferItemAnimation::Create("OfferItem", fsm));
    AnimalFsmState::SetAnimationRequest(state, MakeRequest(11, -1, -1));
    Enter();
    fsm->Update(0.1f);
    EXPECT_EQ(held->enabled, 1);
    // Emptied here so that the comparison below sees only what leaving the state adds.
    trace.clear();
    // Interrupted by a forced request.
    fsm->Reset();
    EXPECT_EQ(held->enabled, 0);
    EXPECT_EQ(trace, (AnimalTrace{"drop 0 0.10", "drop 1 0.10"}));
}

TEST_F(AnimalAnimationStateTest, StopTurnHoldsTheEntryFacingAndPokedSqueaks)
{
    auto* state = Use(AnimalFsmStateStopTurnAnimation::Create("Stop To Turn", fsm));
    AnimalFsmState::SetAnimationRequest(state, MakeRequest(12, -1, -1));
    // A unit quaternion (0.36 + 0.64 = 1) for a turn of about 74 degrees about y, easily told from
    // identity.
    animal.characterOrientation = QMP::Quat(0.0f, 0.6f, 0.0f, 0.8f);
    Enter();
    fsm->Update(0.1f);
    // Stands in for something turning the character in mid-clip; the next update must restore the
    // facing taken on entry.
    animal.characterOrientation = QMP::Quat::identity();
    fsm->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.characterOrientation.y, 0.6f);
    fsm->Reset();
    // Leaving puts the stored facing back to identity, so none is carried into the next entry.
    EXPECT_FLOAT_EQ(state->heldOrientation.w, 1.0f);

    // Needs a machine of its own, as the only slot of the fixture's is taken.
    AnimalFsm* poked = AnimalFsm::Create("P", &animal);
    poked->SetStateCount(1);
    AnimalFsmStatePoked* pokedState = AnimalFsmStatePoked::Create(poked);
    EXPECT_STREQ(pokedState->GetName(), "Poked");
    poked->AddState(0, pokedState);
    trace.clear();
    poked->RequestState(0, 1);
    poked->Update(0.1f);
    // The trace names sounds by hash, and the squeak must be the very first thing recorded.
    EXPECT_EQ(trace.front(), "play " + std::to_string(TavHashId("Squeak").GetId()));
    poked->Destroy();
}

} // namespace
