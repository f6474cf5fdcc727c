/*
 * Takes the customisation routine through its queue of sub-states, from the walk to the spot,
 * through the pose, to the reactions, and checks how it leaves. The tests steer it from two sides:
 * objects holds the customising switch and the pending pick, while world holds the navigator's
 * behaviour, the animation flags and the recorded requests. A pose counts as reached only when a
 * test puts its flag into world.main. Most tests call Begin, run until a given sub-state is in
 * front, and then feed it input.
 */
#include "FakeObjectRoutineWorld.h"
#include "Routine_Customize.h"

#include "AnimationStateFlag.h"

using namespace routine_test;

namespace {

class CustomizeTest : public ObjectRoutineTest {
protected:
    CustomizeTest()
    {
        objects.customising = true;
        world.main = {IDLE_IDLE};
    }
    Routine_Customize& Routine() { return Get<Routine_Customize>(RoutineKind::kCustomize); }
    int32_t Front() const
    {
        // The const_cast is there because the routine is reached through a non-const accessor;
        // nothing is changed. An empty queue gives -1.
        const AIState* front = const_cast<CustomizeTest*>(this)->Routine().GetStates().GetFront();
        return front ? front->GetIndex() : -1;
    }
    Routine_Customize& Begin()
    {
        // The target goes in before the start because the walk is the first thing queued and needs
        // its spot and facing.
        Routine().SetTarget(QMP::Vector3(1.0f, 0.0f, 2.0f, 1.0f), QMP::Vector3(0, 0, 1, 0));
        return Start<Routine_Customize>(RoutineKind::kCustomize);
    }
    // Updates until the front sub-state is `index`.
    bool RunUntilFront(int32_t index, int32_t frames)
    {
        // The front is looked at before each update, so no frame is spent if the sub-state is
        // already there. The limit stops a stuck queue from hanging the test, and the result tells
        // the two apart.
        for (int32_t i = 0; i < frames && Front() != index; ++i)
            Routine().CallUpdate(0.1f);
        return Front() == index;
    }
};

TEST_F(CustomizeTest, TheQueueWalksTakesThePoseReactsAndThenLeaves)
{
    Routine_Customize& customize = Begin();
    EXPECT_EQ(objects.goToIdles, 1);
    // The start queues all the sub-states at once, and the walk is in front.
    EXPECT_EQ(customize.GetStates().GetQueuedCount(), 4);
    EXPECT_EQ(Front(), Routine_Customize::kWalk);
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kTakePose, 10));
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_EQ(world.goTos[0].first.z, 2.0f);
    EXPECT_EQ(world.goToFlags[0], 0u);
    customize.CallUpdate(0.1f);
    customize.CallUpdate(0.1f);
    EXPECT_GE(world.Count("CustomiseIdle"), 1);
    // The pose has been asked for but is not held until its flag is set, and the reactions come
    // into front only after that.
    world.main = {CUSTOMISE_IDLE};
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kReact, 10));
    // With no pick pending, the reaction sub-state waits and does not run out by itself.
    for (int32_t i = 0; i < 10; ++i)
        customize.CallUpdate(0.1f);
    EXPECT_EQ(Front(), Routine_Customize::kReact);
    EXPECT_TRUE(customize.HandlesGesture(0));

    // Customisation ends: the routine itself asks out of the pose, every
    // frame while the pose is held, and ends once idle.
    objects.customising = false;
    // Touches are refused as soon as customising is off, before any update has run.
    EXPECT_FALSE(customize.HandlesGesture(0));
    // Counting from here means the check below sees just the two updates that follow, one request
    // each.
    const int32_t exits = world.Count("CustomiseExit");
    customize.CallUpdate(0.1f);
    customize.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("CustomiseExit"), exits + 2);
    EXPECT_FALSE(customize.IsDone());
    world.main = {IDLE_IDLE};
    customize.CallUpdate(0.1f);
    EXPECT_TRUE(customize.IsDone());
}

TEST_F(CustomizeTest, EachPickGetsTheReactionOfItsCategory)
{
    struct Case {
        const char* category;
        int32_t index;
        float reaction;
        float outfit; // -1: not written
    };
    // Outfit 5 maps to animation 4 and is used as is; outfit 6 maps to 8 and is expected as 0;
    // outfit 9 has no entry and also gives 0.
    objects.outfitAnimations = {{5, 4}, {6, 8}};
    const Case cases[] = {
        {"customisation_headband", 0, 0.0f, -1.0f},
        {"customisation_belt", 0, 1.0f, -1.0f},
        {"customisation_suit", 0, 2.0f, -1.0f},
        {"customisation_outfit", 5, 3.0f, 4.0f},
        {"customisation_outfit", 6, 3.0f, 0.0f},
        {"customisation_outfit", 9, 3.0f, 0.0f},
        {"anything_else", 0, 1.0f, -1.0f},
    };
    Begin();
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kTakePose, 10));
    world.main = {CUSTOMISE_IDLE};
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kReact, 20));
    Routine().CallUpdate(0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.index));
        // Clearing both records makes every row independent; a value left over from the row before
        // could otherwise pass for this row's.
        world.parameters.clear();
        world.requests.clear();
        // Two different draws show which was written last: a plain pick uses one and leaves 0.25,
        // an outfit takes a second and leaves 0.75.
        world.draws = {0.25f, 0.75f};
        objects.pendingCategory = c.category;
        objects.pendingIndex = c.index;
        Routine().CallUpdate(0.1f);
        EXPECT_EQ(world.parameters["ControlParameters|CustomisationReaction"], c.reaction);
        // This has to come before the value is read, because operator[] adds a missing key and the
        // parameter would then seem to have been written.
        EXPECT_EQ(world.parameters.count("ControlParameters|CustomisationOutfitIndex"), c.outfit < 0.0f ? 0u : 1u);
        if (c.outfit >= 0.0f)
        {
            EXPECT_EQ(world.parameters["ControlParameters|CustomisationOutfitIndex"], c.outfit);
        }
        // The outfit's second draw is written after the request.
        EXPECT_EQ(world.parameters["ControlParameters|AnimationRandom"], c.outfit < 0.0f ? 0.25f : 0.75f);
        EXPECT_EQ(world.Count("CustomiseReaction"), 1);
        EXPECT_TRUE(objects.pendingCategory.empty());
        // The pick was used up by the first update, so a second one must not play the reaction
        // again.
        Routine().CallUpdate(0.1f);
        EXPECT_EQ(world.Count("CustomiseReaction"), 1);
        EXPECT_EQ(Front(), Routine_Customize::kReact);
    }
}

TEST_F(CustomizeTest, ASuitPickedWhileThePoseIsTakenIsShownOnceItIsHeld)
{
    Begin();
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kTakePose, 10));
    objects.pendingCategory = "customisation_suit";
    for (int32_t i = 0; i < 5; ++i)
        Routine().CallUpdate(0.1f);
    // A pick made too early is neither shown nor dropped: it stays pending until the pose is held.
    EXPECT_EQ(world.Count("CustomiseReaction"), 0);
    EXPECT_FALSE(objects.pendingCategory.empty());
    world.main = {CUSTOMISE_IDLE};
    for (int32_t i = 0; i < 6 && world.Count("CustomiseReaction") == 0; ++i)
        Routine().CallUpdate(0.1f);
    EXPECT_EQ(world.Count("CustomiseReaction"), 1);
    EXPECT_EQ(world.parameters["ControlParameters|CustomisationReaction"], 2.0f);
}

TEST_F(CustomizeTest, LeavingWhileStillWalkingEndsOnceIdle)
{
    // The walk never arrives and the body is kept in locomotion, so the routine is still in its
    // first sub-state when customising ends.
    world.arrive = false;
    world.main = {LOCOMOTION};
    Routine_Customize& customize = Begin();
    customize.CallUpdate(0.1f);
    customize.CallUpdate(0.1f);
    ASSERT_EQ(Front(), Routine_Customize::kWalk);
    objects.customising = false;
    const size_t moves = world.goTos.size();
    customize.CallUpdate(0.1f);
    EXPECT_FALSE(customize.IsDone());
    // Leaving must not send out another walk, and the routine stays until the body is idle.
    EXPECT_EQ(world.goTos.size(), moves);
    world.main = {IDLE_IDLE};
    customize.CallUpdate(0.1f);
    EXPECT_TRUE(customize.IsDone());
}

// The walk to the customisation spot that the navigator ends short of it,
// the body not yet idle, is walked again; the second one to the same spot
// ends short too and the routine takes its pose where the Tumbo stands (left
// in the routine, a player would see it shuffle at the spot for good, and
// ended, the customisation would ask it back to walk there again).
TEST_F(CustomizeTest, ASecondWalkEndingShortOfTheSpotTakesThePoseWhereTheTumboStands)
{
    world.arrive = false;
    world.endShort = true;
    world.main = {LOCOMOTION};
    Begin();
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kTakePose, 20));
    // One walk and one retry, and no third: the pose comes into front although the navigator has
    // stopped short.
    EXPECT_EQ(world.goTos.size(), 2u);
    EXPECT_EQ(world.navState, -1);
    world.main = {IDLE_IDLE};
    Routine().CallUpdate(0.1f);
    Routine().CallUpdate(0.1f);
    EXPECT_GE(world.Count("CustomiseIdle"), 1);
    // Taking the pose must not set off the walk again either.
    EXPECT_EQ(world.goTos.size(), 2u);
}

TEST_F(CustomizeTest, OnlyAnOutfitBoughtGetsAReaction)
{
    struct Case {
        const char* category;
        const char* item;
        bool reacts;
        float index;
    };
    // A known outfit at index 3 keeps it; one at 9 is expected as 0, the same as an item that
    // isn't listed at all.
    objects.outfitIndices = {{"outfit_ninja", 3}, {"outfit_king", 9}};
    const Case cases[] = {
        {"Suits", "outfit_ninja", false, 0.0f},
        {"Outfits", "outfit_ninja", true, 3.0f},
        {"Outfits", "outfit_king", true, 0.0f},
        {"Outfits", "unknown", true, 0.0f},
    };
    Begin();
    // Before the reactions are shown a purchase is not forwarded.
    Routine().HandleCustomisationInput("Outfits", "outfit_ninja");
    EXPECT_EQ(world.Count("CustomiseReactionBuyOutfit"), 0);
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kTakePose, 10));
    world.main = {CUSTOMISE_IDLE};
    ASSERT_TRUE(RunUntilFront(Routine_Customize::kReact, 20));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.item);
        world.requests.clear();
        world.parameters.clear();
        // The request and its parameter are written within this call, so no update is needed
        // before the checks.
        Routine().HandleCustomisationInput(c.category, c.item);
        EXPECT_EQ(world.Count("CustomiseReactionBuyOutfit"), c.reacts ? 1 : 0);
        // For a suit it is not enough that no reaction was asked for: no parameter may have been
        // written at all.
        if (c.reacts)
            EXPECT_EQ(world.parameters["ControlParameters|CustomisationOutfitBuyIndex"], c.index);
        else
            EXPECT_TRUE(world.parameters.empty());
    }
}

} // namespace
