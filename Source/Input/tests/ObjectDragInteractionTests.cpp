/*
 * Drives ObjectDragInteraction from grab to release in the interaction fixture's world, calling
 * the drag directly. A test places an object, gives the drag a hit record, and then reads the
 * event strings in Heard(), the joint or target pose the drag steers, and the counts kept by
 * InteractionList. Answers() supplies the game state the drag asks about, so a test sets it before
 * the drag needs it. The grab itself posts an event, which is why tests clear Heard() before the
 * step they check.
 */
#include "InteractionFixture.h"

#include "Interactions/CameraInteraction.h"
#include "Interactions/ObjectPlacementInteraction.h"
#include "Interactions/ObjectDragInteraction.h"
#include "WorldFixtures.h"

#include "platform/physics/RigidDynamic.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;
using inputtest::Answers;
using inputtest::Heard;

namespace {

class ObjectDragTest : public inputtest::InteractionTest {
protected:
    // Reads the z of the pose the drag steers towards, not the z of the object, so a test can
    // compare targets without waiting for the body to follow.
    float DragDepth(ObjectDragInteraction& drag)
    {
        pp::Transform pose;
        EXPECT_TRUE(drag.GetTargetPose(&pose));
        return pose.p.z;
    }
};

TEST_F(ObjectDragTest, ReleaseBelowThreeUnitsPerSecondDropsFromThreeItThrows)
{
    struct Case {
        float speed;
        const char* event;
        bool touched;
    };
    // The two speeds sit on either side of the limit, and 3.0 itself already counts as a throw.
    // Only the throw marks the object as touched.
    for (const Case& c : {Case{2.9f, "54,2", false}, Case{3.0f, "55,3", true}}) {
        DynamicObject* object = AddObject("Fluff");
        ObjectDragInteraction drag(touch, object, RecordOn(object), 1, game);
        ASSERT_NE(drag.dragJoint, nullptr);
        // Sideways, so the release's upward-flick push plays no part.
        object->SetLinearVelocity(QMP::Vector3(c.speed, 0.0f, 0.0f));
        // Drops the "52,3" the grab posted, so the comparison below sees the release event alone.
        Heard().clear();
        drag.OnTouchEnded();
        EXPECT_EQ(Heard(), std::vector<std::string>{c.event}) << c.speed;
        EXPECT_EQ(object->IsMarkedTouched(), c.touched) << c.speed;
    }
}

TEST_F(ObjectDragTest, AnEndedDragPostsNothingWhenItsFingerLifts)
{
    DynamicObject* object = AddObject("Fluff");
    ObjectDragInteraction drag(touch, object, RecordOn(object), 1, game);
    EXPECT_EQ(Heard(), std::vector<std::string>{"52,3"});
    // The drag is over while the finger is still down. The later lift reaches an interaction
    // without a joint and must post neither the drop nor the throw event.
    drag.Finish();
    drag.End();
    EXPECT_EQ(drag.dragJoint, nullptr);
    Heard().clear();
    drag.OnTouchEnded();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ObjectDragTest, ADragWhoseObjectGoesLetsGoOfItAndItsActor)
{
    DynamicObject* object = AddObject("Fluff");
    const TouchHitRecord record = RecordOn(object);
    ObjectDragInteraction drag(touch, object, record, 1, game);
    EXPECT_TRUE(InteractionList::IsActorHeld(record.actorRecord->actor));
    // Here the end comes from the list, not from the drag. The drag still exists afterwards, but
    // it must no longer refer to the actor of an object that is going away.
    InteractionList::EndInteractionsWithObject(object);
    EXPECT_FALSE(drag.IsActive());
    EXPECT_FALSE(InteractionList::IsActorHeld(record.actorRecord->actor));
    EXPECT_EQ(drag.GetDraggedActor(), nullptr);
    Heard().clear();
    drag.OnTouchEnded();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ObjectDragTest, AStillFingerOpensThePlaceModeUnlessItMovedOrAMinigameRuns)
{
    struct Case {
        int32_t minigame;
        bool moveOnce;
        bool places;
    };
    // Only minigame values 0 and 6 let a still finger place the object; 1 to 5 block it, and so
    // does a single movement of 0.004.
    const Case cases[] = {{0, false, true}, {0, true, false}, {1, false, false}, {2, false, false},
                          {3, false, false}, {4, false, false}, {5, false, false}, {6, false, true}};
    for (const Case& c : cases) {
        Answers().minigame = c.minigame;
        DynamicObject* object = AddObject("Fluff");
        FingerAt(0.0f, 1.0f);
        auto* drag = new ObjectDragInteraction(touch, object, RecordOn(object), 1, game);
        Heard().clear();
        int32_t placed = 0;
        // Twelve frames of 0.05 s make 0.6 s, enough to pass the half second. The loop stops at
        // the first 1, so a drag that has ended is not updated again.
        for (int frame = 0; frame < 12 && !placed; ++frame) {
            drag->frameMovement = Vector4(c.moveOnce && frame == 2 ? 0.004f : 0.0f, 0.0f, 0.0f, 0.0f);
            placed = drag->UpdatePlacementHold(0.05f);
        }
        EXPECT_EQ(placed == 1, c.places) << c.minigame << c.moveOnce;
        // The pending interaction takes over from the drag, so the drag is inactive in exactly the
        // cases that have one.
        EXPECT_EQ(InteractionList::GetPendingCount(), c.places ? 1u : 0u) << c.minigame;
        EXPECT_EQ(drag->IsActive(), !c.places);
        const bool opened = std::find(Heard().begin(), Heard().end(), "openPlaceMode") != Heard().end();
        EXPECT_EQ(opened, c.places);
        if (!c.places)
        {
            // -1 means the hold is given up for good. After the movement in frame 2 only 0.45 s
            // remain, too little even for a restarted timer, so this value is what proves the
            // cancellation.
            EXPECT_EQ(drag->placementHoldTime, -1.0f);
        }
        delete drag;
        // Empties the list, because the next case expects an absolute pending count.
        InteractionList::Shutdown();
    }
}

TEST_F(ObjectDragTest, JustOverHalfASecondStillIsNeeded)
{
    DynamicObject* object = AddObject("Fluff");
    ObjectDragInteraction drag(touch, object, RecordOn(object), 1, game);
    // 0.25 has an exact binary form, so two steps add up to precisely 0.5 and show that the limit
    // itself does not count.
    EXPECT_EQ(drag.UpdatePlacementHold(0.25f), 0);
    EXPECT_EQ(drag.UpdatePlacementHold(0.25f), 0); // exactly 0.5
    EXPECT_EQ(drag.UpdatePlacementHold(0.001f), 1);
}

TEST_F(ObjectDragTest, AFingerBelowARestingObjectsMiddleSlidesItsTargetAwayByATenthAFrame)
{
    DynamicObject* object = AddObject("Fluff");
    float lo[3], hi[3];
    object->GetWorldBounds(lo, hi);
    const float half = 0.5f * (hi[1] - lo[1]);
    worldtest::TestObjects::SetPosition(object, 0.0f, half + 0.01f, 0.0f);
    FingerAt(0.0f, 0.0f); // below the middle
    ObjectDragInteraction drag(touch, object, RecordOn(object), 1, game);
    // Uses the given-up value, so the still finger cannot start placing and only the slide is
    // measured.
    drag.placementHoldTime = -1.0f;
    const float before = DragDepth(drag);
    drag.Update(1.0f / 30.0f);
    Step();
    EXPECT_NEAR(DragDepth(drag) - before, 0.1f, 1e-4f);
}

TEST_F(ObjectDragTest, DuringTheDummyMinigameTheDummyIsDrawnAFifthOfATenthTowardsTheZone)
{
    Answers().minigame = 2;
    Answers().zoneDepth = -4.0f;
    DynamicObject* dummy = AddObject("Dummy", "", 0.0f, 2.0f, 0.0f);
    // Level with the dummy's centre, so the slide for a finger below the middle adds nothing to
    // the depth.
    FingerAt(0.0f, 2.0f);
    ObjectDragInteraction drag(touch, dummy, RecordOn(dummy), 1, game);
    drag.Update(1.0f / 30.0f);
    Step();
    EXPECT_NEAR(DragDepth(drag), -0.2f, 1e-4f); // 5 % of the 4 to go
}

TEST_F(ObjectDragTest, AHeldStaticActorMovesNothingAndPansTheCameraPastTenPixels)
{
    DynamicObject* object = AddObject("Fluff");
    // The hit names the wall while the drag is given the object: the actor under the finger
    // decides whether anything is held.
    pp::RigidActor* wall = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform(), 1.0f);
    PhysicsActorRecord record;
    record.actor = wall;
    TouchHitRecord hit;
    hit.actorRecord = &record;
    FingerAt(0.0f, 0.0f);
    auto* drag = new ObjectDragInteraction(touch, object, hit, 1, game);
    EXPECT_EQ(drag->dragJoint, nullptr);
    EXPECT_TRUE(Heard().empty()); // no grab event for an immovable actor
    drag->currentPixelPosition.x += 10.0f;
    drag->Update(0.01f);
    EXPECT_EQ(InteractionList::GetPendingCount(), 0u);
    // Brings the total to 10.5 pixels. This step alone is only 0.5, so the distance is measured
    // from the start and not per update.
    drag->currentPixelPosition.x += 0.5f;
    drag->Update(0.01f);
    EXPECT_EQ(InteractionList::GetPendingCount(), 1u);
    EXPECT_FALSE(drag->IsActive());
    delete drag;
    InteractionList::Shutdown();
    // The test made the wall and releases it last, after the drag that was given a record pointing
    // at it.
    wall->release();
}

TEST_F(ObjectDragTest, LockedToLocatorsTheObjectHangsFromItsNearestLocatorTheFirstOnATie)
{
    // A quarter metre either side of the centre: equally far in exact
    // binary fractions, so the tie is a true one.
    worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/two.json",
                         R"({"Locators": [{"Type": "attach", "Name": "Top", "Associate": "body", "Position": [0, 25, 0]},
                                          {"Type": "attach", "Name": "Low", "Associate": "body",
                                           "Position": [0, -25, 0]}]})");
    struct Case {
        float grabY;   // above the centre
        float hangY;   // the joint's point on the object; 0: the first locator the entity lists
    };
    // A grab at -0.15 is 0.1 from Low and 0.4 from Top, so Low wins; 0.15 is the mirror image. A
    // grab at 0 is 0.25 from both. The file's 25 arrives here as 0.25.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{-0.15f, -0.25f}, Case{0.15f, 0.25f}}) {
        DynamicObject* object = AddObject(
            "Fluff", R"(, "LOCATOR_PATH": "Media/Objects/Test/two.json", "INTERACTION_DATA": {"LockToLocators": true})");
        std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>> listed;
        object->GetPhysics()->GetShapeLocatorsWithFlags(listed, 0xFFFFFFFFu);
        ASSERT_EQ(listed.size(), 2u);
        // For the tie the expected point is read from the entity's own listing, so the test does
        // not depend on the order in which the file's locators are stored.
        const float hangY = c.hangY != 0.0f ? c.hangY : listed.front().second->position[1];
        TouchHitRecord record = RecordOn(object);
        record.hitPoint.y += c.grabY;
        ObjectDragInteraction drag(touch, object, record, 1, game);
        ASSERT_NE(drag.dragJoint, nullptr);
        // Pose 1 is the joint's frame on the object and carries the locator offset; pose 0, the
        // other end, stays at zero.
        EXPECT_NEAR(drag.dragJoint->localPose(1).p.y, hangY, 1e-4f) << c.grabY;
        EXPECT_NEAR(drag.dragJoint->localPose(1).p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(drag.dragJoint->localPose(0).p.length(), 0.0f, 1e-5f);
    }
    // Without locators the object hangs from the touched point.
    DynamicObject* plain = AddObject("Fluff", R"(, "INTERACTION_DATA": {"LockToLocators": true})");
    TouchHitRecord record = RecordOn(plain);
    record.hitPoint.y += 0.1f;
    ObjectDragInteraction drag(touch, plain, record, 1, game);
    EXPECT_NEAR(drag.dragJoint->localPose(1).p.y, 0.1f, 1e-4f);
}

} // namespace
