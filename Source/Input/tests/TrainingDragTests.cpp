// The punch-bag, trampoline, dummy and animal drags and the placement
// interaction in the interaction fixture's world.

#include "InteractionFixture.h"

#include "Interactions/ObjectPlacementInteraction.h"
#include "Interactions/TrainingItemDragInteractions.h"

#include "PhysXUtils.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>

using inputtest::Answers;
using inputtest::Heard;

namespace {

using DragTest = inputtest::InteractionTest;

// The target starts at x 0 with depth 0.5, inside the band tested below, and the ground and
// minigame flags are off, so the follow rule alone decides the result.
TEST(PunchBagDragStep, TheBagFollowsAtFortyPercentAFrameAndAtMostPointThree)
{
    const Vector4 target(0.0f, 1.0f, 0.5f, 0.0f);
    const auto step = [&](const Vector4& finger) {
        return PunchBagDragInteraction::StepTarget(target, finger, false, false, 0.0f, 0.0f, 1.0f / 30.0f);
    };
    // The finger leads by 0.5, and 40 percent of that is 0.2, still under the cap.
    EXPECT_NEAR(step(Vector4(0.5f, 1.0f, 0.5f, 0.0f)).x, 0.2f, 1e-6f);
    // Ten units away 40 percent would be 4.0, so the cap decides and x moves by 0.3. The finger is
    // at the target's own height, so y must stay at 1.0.
    const Vector4 far = step(Vector4(10.0f, 1.0f, 0.5f, 0.0f));
    EXPECT_NEAR(far.x, 0.3f, 1e-6f);
    EXPECT_NEAR(far.y, 1.0f, 1e-6f);
}

// Target and finger are the same point in each case, so following adds nothing and a change in z
// comes from the depth rules alone. With a dt of 0.1 each correction in the table is 0.1, for
// example from -0.05 to 0.05 at the near edge and from 1.05 to 0.95 at the far edge.
TEST(PunchBagDragStep, TheDepthIsWalkedBackIntoItsBandAndOffTheGround)
{
    struct Case {
        float z;
        float y;
        // The last two cases differ only in this flag: at height 0.2 the bag is moved from 0.5 to
        // 0.6 over ground and left alone elsewhere.
        bool overGround;
        float expected;
    };
    const Case cases[] = {
        {-0.05f, 1.0f, false, 0.05f}, {1.05f, 1.0f, false, 0.95f}, {0.5f, 1.0f, false, 0.5f},
        {0.5f, 0.2f, true, 0.6f},     {0.5f, 0.2f, false, 0.5f},
    };
    for (const Case& c : cases) {
        const Vector4 at(0.0f, c.y, c.z, 0.0f);
        EXPECT_NEAR(PunchBagDragInteraction::StepTarget(at, at, c.overGround, false, 0.0f, 0.0f, 0.1f).z, c.expected,
                    1e-6f)
            << c.z << "," << c.y;
    }
}

// The expected pull is 0.5 less the expertise, times dt, and stops at zero. With dt 0.1 that is
// 0.05 for expertise 0, 0.025 for 0.25, and nothing from 0.5 upwards.
TEST(PunchBagDragStep, InTheMinigameTheBagDriftsToTheTumbosDepthUnlessItIsExpert)
{
    const Vector4 at(0.0f, 1.0f, 0.5f, 0.0f);
    const float dt = 0.1f;
    // The Tumbo 1.5 deep beyond the bag: 1.0 beyond the band.
    for (const auto& [expertise, pull] : {std::pair{0.0f, 0.5f * dt}, std::pair{0.25f, 0.25f * dt},
                                          std::pair{0.5f, 0.0f}, std::pair{0.9f, 0.0f}}) {
        const Vector4 n = PunchBagDragInteraction::StepTarget(at, at, false, true, expertise, 2.0f, dt);
        EXPECT_NEAR(n.z, 0.5f + pull, 1e-6f) << expertise;
    }
    // Outside the minigame nothing pulls.
    EXPECT_NEAR(PunchBagDragInteraction::StepTarget(at, at, false, false, 0.0f, 2.0f, dt).z, 0.5f, 1e-6f);
}

TEST_F(DragTest, APunchBagDragLocksItsJointAsksForTrainingOnceMovedAndCancelsItWhenItGoes)
{
    DynamicObject* bag = AddObject("PunchBag");
    // The constructor takes hold of the bag by itself: the joint is expected before the first
    // Update. The drag comes from TAV_NEW, so it has to go through TAV_DELETE.
    auto* drag = TAV_NEW(Interaction::GetMemoryId()) PunchBagDragInteraction(touch, bag, RecordOn(bag), game);
    ASSERT_NE(drag->dragJoint, nullptr);
    EXPECT_EQ(drag->dragJoint->motion(platform::physics::D6Axis::Twist), platform::physics::D6Motion::Locked);
    // The hold is still counting: no request.
    drag->Update(1.0f / 30.0f);
    EXPECT_EQ(director->Requests(RoutineKind::kPunchBag), 0);
    // Training at the bag: the drag's end takes the Tumbo off it.
    director->Run(RoutineKind::kPunchBag, bag);
    // Neither Finish nor End is called first, so the destructor alone has to stop the routine. The
    // stack is then back to idle, and exactly one stop request was counted.
    TAV_DELETE(drag);
    EXPECT_EQ(director->Stack(), std::vector<int32_t>{RoutineKind::kIdle});
    EXPECT_EQ(director->StopRequests(RoutineKind::kPunchBag), 1);
}

// At 30 frames a second the limit is 25 / 30, about 0.833 a frame. The movement (3, 4) has length
// 5 and is cut to that length, while 0.5 is below it and passes unchanged.
TEST(TrampolineDragStep, TheGrabPointMovesAtMostTwentyFiveASecond)
{
    const float dt = 1.0f / 30.0f;
    const Vector4 fast = TrampolineDragInteraction::LimitMovement(Vector4(3.0f, 0.0f, 4.0f, 0.0f), dt);
    EXPECT_NEAR(std::hypot(fast.x, fast.z) / dt, 25.0f, 1e-3f);
    // The whole vector is scaled, not each axis by itself, so the direction 3 to 4 survives the
    // limit.
    EXPECT_NEAR(fast.x / fast.z, 0.75f, 1e-5f);
    const Vector4 slow = TrampolineDragInteraction::LimitMovement(Vector4(0.5f, 0.0f, 0.0f, 0.0f), dt);
    EXPECT_FLOAT_EQ(slow.x, 0.5f);
}

// The arguments are the goal, the body's position, its present velocity and dt. In one frame the
// velocity may change by 25 / 30, about 0.833, whichever way it has to go.
TEST(TrampolineDragStep, TheBodysVelocityChangesByAtMostTwentyFiveTimesDtAndArrivesSlowly)
{
    const float dt = 1.0f / 30.0f;
    const Vector4 rest(0.0f, 0.0f, 0.0f, 0.0f);
    // Far away: the top speed is wanted, but the change is bounded.
    Vector4 v = TrampolineDragInteraction::DriveVelocity(Vector4(10.0f, 0.0f, 0.0f, 0.0f), rest, rest, dt);
    EXPECT_NEAR(v.x, 25.0f * dt, 1e-5f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    // Within 0.1 of the target the speed falls with the distance.
    const Vector4 moving(1.0f, 0.0f, 0.0f, 0.0f);
    v = TrampolineDragInteraction::DriveVelocity(Vector4(0.05f, 0.0f, 0.0f, 0.0f), rest, moving, dt);
    // Only a range is checked here: slower than the 1.0 it came with, but not below 1.0 - 0.833 =
    // 0.167, the most that one frame can brake.
    EXPECT_LT(v.x, 1.0f);
    EXPECT_GE(v.x, 1.0f - 25.0f * dt - 1e-5f);
    // On the target it brakes towards rest.
    v = TrampolineDragInteraction::DriveVelocity(rest, rest, moving, dt);
    // With no distance left the wanted speed is zero, so the full braking step is used and 0.167
    // remains.
    EXPECT_NEAR(v.x, 1.0f - 25.0f * dt, 1e-5f);
}

TEST_F(DragTest, ATrampolineIsFrictionlessWhileHeldItsGrabPointStaysBelowTheCameraAndEndIsSafeTwice)
{
    DynamicObject* trampoline = AddObject("Trampoline");
    TouchHitRecord record = RecordOn(trampoline);
    record.actorRecord->touchable = true;
    platform::physics::RigidActor* root = trampoline->GetPhysics()->GetRootActor();
    // Reads the first shape's material afresh on each call, because the drag swaps it on the actor
    // while the test runs.
    const auto material = [&] {
        platform::physics::Shape* shapes[1] = {};
        root->getShapes(shapes);
        return shapes[0]->material();
    };
    // Construction alone starts the drag: the frictionless material is already on the actor before
    // an Update. Unlike the punch bag, the trampoline gets no joint at this point.
    auto* drag = TAV_NEW(Interaction::GetMemoryId()) TrampolineDragInteraction(touch, trampoline, record, game);
    EXPECT_TRUE(drag->dragging);
    EXPECT_EQ(drag->dragJoint, nullptr);
    EXPECT_EQ(material(), PhysXUtils::GetFrictionlessMaterial());
    // The camera is at height 0: the grab point (at 1) is lowered to -0.5.
    drag->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(drag->grabPoint.y, -0.5f);
    // The end of the touch gives the default material back and clears the trampoline pointer, so
    // the later End and Finish calls have no object to work on.
    drag->OnTouchEnded();
    EXPECT_EQ(material(), PhysXUtils::GetDefaultMaterial());
    EXPECT_EQ(drag->trampoline, nullptr);
    // Ended without a trampoline, and again.
    drag->End();
    drag->End();
    drag->Finish();
    TAV_DELETE(drag);

    // The same ending by the other way in: Finish without a touch end must restore the material
    // too, and an End after it must do no harm.
    auto* ended = TAV_NEW(Interaction::GetMemoryId()) TrampolineDragInteraction(touch, trampoline, record, game);
    ended->Finish();
    EXPECT_EQ(material(), PhysXUtils::GetDefaultMaterial());
    ended->End();
    TAV_DELETE(ended);
}

// A worn-out trampoline (its usage run out, about to break) is not trained
// on again: a tap on it drags it and starts nothing.
TEST_F(DragTest, ATapOnATrampolineStartsItsMinigameUnlessItRunsOrItIsWornOutAndATapOrAHoldDragsIt)
{
    DynamicObject* trampoline = AddObject("Trampoline");
    // Counts the starts heard so far. The count runs on from case to case, so each case compares
    // it with the value taken just before its own dispatch.
    const auto starts = [] { return std::count(Heard().begin(), Heard().end(), "startTrampolineMinigame"); };
    // Kind 0 both starts the minigame and drags, kind 1 only drags, and kind 2 does neither. A
    // start is held back while the trampoline minigame itself runs, but not by the punch-bag one,
    // and a usage of exactly 0 holds it back as well.
    const struct {
        int32_t kind;
        int32_t minigame;
        float usage; // below 0: no usage record
        bool started;
        bool dragged;
    } cases[] = {
        {0, kMinigameNone, -1.0f, true, true},
        {0, kMinigameTrampoline, -1.0f, false, true},
        {0, kMinigamePunchbag, -1.0f, true, true},
        {1, kMinigameNone, -1.0f, false, true},
        {2, kMinigameNone, -1.0f, false, false},
        {0, kMinigameNone, 0.5f, true, true},
        {0, kMinigameNone, 0.0f, false, true},
        {1, kMinigameNone, 0.0f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", minigame " << c.minigame << ", usage " << c.usage);
        trampoline->SetUsageRecord(c.usage < 0.0f ? nullptr : new ObjectUsage(10.0f, c.usage, 0, nullptr), true);
        // Checks the premise before the dispatch: only a record at 0 counts as used up, while no
        // record (-1) and a usage of 0.5 do not.
        ASSERT_EQ(trampoline->IsUsedUp(), c.usage == 0.0f);
        Answers().minigame = c.minigame;
        const auto before = starts();
        Interaction* interaction = dispatch.GetObjectInteraction(trampoline, RecordOn(trampoline, c.kind), &touch);
        EXPECT_EQ(starts() - before, c.started ? 1 : 0);
        // The cast of a null interaction is null, so the kind 2 case passes whether the dispatch
        // gives nothing or something other than a trampoline drag.
        EXPECT_EQ(dynamic_cast<TrampolineDragInteraction*>(interaction) != nullptr, c.dragged);
        if (interaction) {
            interaction->Finish();
            TAV_DELETE(interaction);
        }
    }
    // The last case leaves a used-up record on the trampoline; this takes it off again.
    trampoline->SetUsageRecord(nullptr, true);
}

TEST_F(DragTest, AnAnimalWithoutAnAiManagerIsDragged)
{
    Answers().animal = true;
    DynamicObject* animal = AddObject("Fluff");
    Interaction* drag = dispatch.GetObjectInteraction(animal, RecordOn(animal), &touch);
    ASSERT_NE(dynamic_cast<AnimalDragInteraction*>(drag), nullptr);
    // Moving the touch does not move the drag's own copy of the position, so the test sets that
    // and the frame's movement by hand before Update.
    FingerAt(0.5f, 2.0f);
    drag->currentPixelPosition = touch.currentPixelPosition;
    drag->frameMovement = Vector4(0.2f, 0.0f, 0.0f, 0.0f);
    drag->Update(1.0f / 30.0f);
    Step();
    // The finger is at height 2. One step need not bring the animal there, so the check asks only
    // for a height above 1.
    EXPECT_GT(animal->GetPosition().y, 1.0f);
    drag->Finish();
    TAV_DELETE(drag);
}

TEST_F(DragTest, ADummyMovedAsksForTrainingButNeverDuringTheDummyMinigame)
{
    for (const auto& [minigame, requests] :
         {std::pair{kMinigameNone, 1}, std::pair{kMinigameDummy, 0}}) {
        // The director's count carries over from the first case to the second, so only the
        // difference is compared.
        const int32_t before = director->Requests(RoutineKind::kDummy);
        Answers().minigame = minigame;
        DynamicObject* dummy = AddObject("Dummy");
        auto* drag = TAV_NEW(Interaction::GetMemoryId()) DummyDragInteraction(touch, dummy, RecordOn(dummy), game);
        drag->frameMovement = Vector4(0.1f, 0.0f, 0.0f, 0.0f);
        drag->Update(1.0f / 30.0f);
        // The hold time drops below zero in both cases, so the minigame suppresses only the
        // training request and not the handling of the movement.
        EXPECT_LT(drag->placementHoldTime, 0.0f);
        EXPECT_EQ(director->Requests(RoutineKind::kDummy) - before, requests) << minigame;
        TAV_DELETE(drag);
    }
}

// --- Placement.

struct PlacementLog {
    bool modeOn = true;
    DynamicObject* selected = nullptr;
    // One x, y, z entry for each PlacementDragBy call, in call order.
    std::vector<std::vector<float>> drags;
    Interaction* current = nullptr;
};

// The game class below is local to its test, and a local class cannot use the test's automatic
// variables. Its overrides therefore report through this static log.
PlacementLog& Placement()
{
    static PlacementLog log;
    return log;
}

TEST_F(DragTest, ThePlacementMovesTheSelectionAlongTheFingerOnlyWhilePlacementModeIsOn)
{
    // The log outlives the test body, so it is reset before use.
    Placement() = PlacementLog();
    Placement().selected = AddObject("Fluff", "", 1.0f, 1.0f, 0.0f);
    class PlacementGame final : public inputtest::FixtureGame {
    public:
        bool IsPlacementModeOn() const override { return Placement().modeOn; }
        DynamicObject* GetPlacementSelected() const override { return Placement().selected; }
        void PlacementDragBy(const float offset[3]) override
        {
            Placement().drags.push_back({offset[0], offset[1], offset[2]});
        }
        void SetPlacementInteraction(Interaction* interaction) override { Placement().current = interaction; }
    };
    PlacementGame placementGame;

    FingerAt(3.0f, 1.0f);
    auto* placing = TAV_NEW(Interaction::GetMemoryId()) ObjectPlacementInteraction(touch, placementGame);
    EXPECT_EQ(Placement().current, placing);
    EXPECT_EQ(placing->GetTargetObject(), Placement().selected);
    placing->frameMovement = Vector4(0.0f, 0.1f, 0.0f, 0.0f);
    placing->Update(1.0f / 30.0f);
    // Sideways to the finger's ray in the object's depth plane, depth by the
    // vertical finger motion.
    ASSERT_EQ(Placement().drags.size(), 1u);
    // The object is at x 1 and the finger at x 3, which makes an offset of 2. The vertical
    // movement of 0.1 becomes 1.5 of depth, 15 times as much.
    EXPECT_NEAR(Placement().drags[0][0], 2.0f, 1e-4f);
    EXPECT_NEAR(Placement().drags[0][2], 1.5f, 1e-5f);
    // With the mode off Update adds no entry, yet the interaction stays active; it ends only when
    // it is told to.
    Placement().modeOn = false;
    placing->Update(1.0f / 30.0f);
    EXPECT_EQ(Placement().drags.size(), 1u);
    EXPECT_TRUE(placing->IsActive());
    placing->Finish();
    placing->End();
    EXPECT_EQ(placing->GetTargetObject(), nullptr);
    TAV_DELETE(placing);
    // The game holds a plain pointer to the interaction, so it must be cleared by the time the
    // object is gone.
    EXPECT_EQ(Placement().current, nullptr);
}

} // namespace
