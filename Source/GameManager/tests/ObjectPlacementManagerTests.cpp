/*
 * Runs whole placements against real test objects: a test adds objects, starts a placement, steps
 * the manager with Update, then finishes or cancels and looks at where things ended up. The
 * manager is used through static calls, so its selection and last stackable outlive a test, and
 * the fixture resets it on both sides. Confirmations reach the tests through a game event listener
 * that appends to a shared list, while inventory counts and recorded save requests show what else
 * a finish did. The wrap, ground step and button tests call pure calculations directly and need no
 * selection.
 */
#include "ObjectPlacement/ObjectPlacementManager.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameEvents.h"
#include "GameWorldSpec.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "TestObjects.h"
#include "WorldFixtures.h"
#include "UserProfile.h"

#include "TavFile.h"
#include "TempDir.h"

#include "Entity/Physics/PhysicsEntity.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
// Filled by the listener below and emptied in SetUp, so a test compares the whole list against
// just its own confirmations.
std::vector<std::string> g_placementEvents;

// Turns a confirmation into "id,text": event 64 carrying the string crate becomes "64,crate". No
// value, or a first value that is not a string, leaves the text empty, so a wrong payload shows up
// as a failed comparison instead of a crash.
void HearPlacementEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != ObjectPlacementManager::kEventPlaced)
        return;
    const auto* s = count > 0 ? dynamic_cast<GameEventString*>(values[0]) : nullptr;
    g_placementEvents.push_back(std::to_string(id) + "," + (s ? s->value.CStr() : ""));
}

const GameEvents::Listener kPlacementListeners[] = {{HearPlacementEvent}};

// Gives each test an empty resource directory, a fresh profile and a manager with nothing
// selected. Objects made through m_objects live until TearDown unless the test destroys them.
class ObjectPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        // Recording has to be on for the tests that count ProfileSync::RequestSave calls.
        standins::SetRecording(true);
        // The directory is set before the file system starts, and both come before the test
        // objects, which work from files under the same path.
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        ObjectPlacementManager::Reset();
        GameEvents::SetListeners(kPlacementListeners);
        g_placementEvents.clear();
    }
    // Undoes SetUp roughly backwards: the manager lets go of its selection while the objects still
    // exist, and the objects go before the profile and file system they were made under.
    void TearDown() override
    {
        ObjectPlacementManager::Reset();
        GameEvents::SetListeners({});
        m_objects.reset();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    // Height of the lowest point in world space. Positions here are box centres, so a 0.5 m box
    // placed at y 0.35 has its bottom at 0.10.
    static float Bottom(const DynamicObject* object)
    {
        float min[3];
        float max[3];
        object->GetWorldBounds(min, max);
        return min[1];
    }
    // A 0.5 m box whose root body is fixed (no density), with a shop item.
    DynamicObject* AddFixed(float y)
    {
        // A blueprint of its own: blueprints are shared by path, with the
        // first object spec's properties.
        worldtest::WriteFile(m_resources.Path(), "Media/Objects/Test/fixed.json",
                             R"({"Name": "fixed", "Joints": [], "Shapes": [{"Name": "body", "Type": "box",
                                 "Size": [50, 50, 50]}]})");
        // Sizes in the blueprint are in centimetres, which is how 50 makes the 0.5 m side.
        worldtest::TestSpec spec;
        spec.name = "ST_Fence";
        spec.body = false;
        spec.extra = R"(, "PHYSICS_PATH": "Media/Objects/Test/fixed.json", "PHYSICS_DATA": {"fixed": {"Density": -1}},
                        "SHOPPING_DATA": {"category": "Fun", "id": "fence", "repairable": false})";
        DynamicObject* object = m_objects->Add(spec);
        worldtest::TestObjects::SetPosition(object, 0.0f, y, 0.0f);
        return object;
    }

    // Declared before m_objects so that it is destroyed after it; the directory is still there
    // while the objects are torn down.
    tavtest::TempDir m_resources;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

TEST_F(ObjectPlacementTest, TheHeadingWrapsIntoMinusPiToPi)
{
    float yaw = 0.3f;
    // Eight eighths of a turn come back to the start. From 0.3 the fifth step would reach about
    // -3.63, below -pi, and comes out as about 2.66 instead.
    for (int i = 0; i < 8; ++i)
        yaw = ObjectPlacementManager::WrapYaw(yaw, -kPi / 4.0f);
    EXPECT_NEAR(yaw, 0.3f, 1e-5f);
    // The sum is -pi - 0.685, which is the same heading as pi - 0.685.
    EXPECT_NEAR(ObjectPlacementManager::WrapYaw(-kPi + 0.1f, -kPi / 4.0f), kPi - (kPi / 4.0f - 0.1f), 1e-5f);
    // Going over the top: pi + 0.01 must come back as about -pi + 0.01. The range is half open,
    // with -pi in it and pi outside.
    const float wrapped = ObjectPlacementManager::WrapYaw(kPi - 0.01f, 0.02f);
    EXPECT_GE(wrapped, -kPi);
    EXPECT_LT(wrapped, kPi);
}

TEST_F(ObjectPlacementTest, TheGroundSnapEasesTheBottomToItsRestingHeight)
{
    struct Case {
        float bottom;
        float step;
    };
    // Bottoms are written as the resting height, 0.1, plus or minus a gap. The step is signed, up
    // being positive: a bottom at -0.4 has a gap of 0.5 and moves up 0.125, and one at 0.6 moves
    // down by as much. A quarter of the 0.02 gap would be 0.005, so the near case shows that the
    // easing stops and the gap is closed in one go.
    const Case cases[] = {
        {0.1f - 0.5f, 0.125f},   // far below: a quarter of the way
        {0.1f + 0.5f, -0.125f},  // far above
        {0.1f - 0.02f, 0.02f},   // near: the whole gap
        {0.1f - 0.0009f, 0.0f},  // within the smallest step: left alone
        {0.1f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ObjectPlacementManager::GroundSnapStep(c.bottom), c.step, 1e-5f) << c.bottom;
}

TEST_F(ObjectPlacementTest, AnOverlappingSelectionIsLiftedJustAboveTheTop)
{
    DynamicObject* below = m_objects->Add("ST_Box", "", "");
    DynamicObject* placed = m_objects->Add("ST_Crate", "crate", "");
    // The box left at the origin has its top at 0.25. Centre 0.3 puts the crate's bottom at 0.05,
    // so the two overlap by 0.2.
    worldtest::TestObjects::SetPosition(placed, 0.0f, 0.3f, 0.0f);
    ObjectPlacementManager::StartPlacement(placed);
    ASSERT_EQ(ObjectPlacementManager::GetSelected(), placed);
    EXPECT_TRUE(ObjectPlacementManager::IsActive());
    // One step is enough, since the lift out of an overlap is not eased the way the ground snap
    // is.
    ObjectPlacementManager::Update(1.0f / 30.0f);
    // The bottom lands 0.101 above the box's top, at 0.351.
    EXPECT_NEAR(Bottom(placed), 0.25f + 0.101f, 1e-4f);
    // A step that had to lift the selection does not count as settled, even though the overlap is
    // gone afterwards.
    EXPECT_FALSE(ObjectPlacementManager::IsSettled());
    // A movable object may be put down unsettled; the confirmation sends
    // its shop item.
    EXPECT_TRUE(ObjectPlacementManager::CanPlaceSelected());
    ObjectPlacementManager::FinishPlacement();
    // A movable object is put down as it is: the selection is released and the same object stays
    // in the world, with no copy made.
    EXPECT_FALSE(ObjectPlacementManager::IsActive());
    EXPECT_FALSE(ObjectPlacementManager::HasSelected());
    EXPECT_FALSE(placed->IsDestroyed());
    EXPECT_EQ(g_placementEvents, std::vector<std::string>{"64,crate"});
    EXPECT_FALSE(below->IsDestroyed());
}

// The walk keeps each object's reach box between frames: an obstacle that
// comes under the selection, or grows up into it, after a step that found
// nothing must still lift it.
TEST_F(ObjectPlacementTest, AnObstacleThatMovesOrGrowsAfterAStepStillLiftsTheSelection)
{
    // Both passes end with the obstacle reaching the selection, once by changing its position and
    // once by changing its shape alone, with its position untouched.
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "grown" : "moved");
        DynamicObject* obstacle = m_objects->Add("ST_Box", "", "");
        DynamicObject* placed = m_objects->Add("ST_Crate", "crate", "");
        // Neither start touches the selection: the moved obstacle waits 5 m to the side, and the
        // grown one has its top at -0.45, well under the selection's bottom.
        worldtest::TestObjects::SetPosition(obstacle, grow ? 0.0f : 5.0f, grow ? -0.7f : 0.0f, 0.0f);
        // Centre 0.35 puts the bottom exactly at the resting height of 0.10, so the first step has
        // nothing to snap or lift and the selection settles.
        worldtest::TestObjects::SetPosition(placed, 0.0f, 0.35f, 0.0f);
        ObjectPlacementManager::StartPlacement(placed);
        ObjectPlacementManager::Update(1.0f / 30.0f);
        ASSERT_TRUE(ObjectPlacementManager::IsSettled());
        const float rest = Bottom(placed);
        if (grow) {
            // A 0.5 m box 0.7 m down, grown to 1.5 m tall: its top at 0.05.
            platform::physics::Shape* shape = nullptr;
            // Asks for at most one shape; the pointer stays null if the actor has none, hence the
            // check before it is used.
            obstacle->GetPhysics()->GetRootActor()->getShapes({&shape, 1});
            ASSERT_NE(shape, nullptr);
            // Box geometry takes half extents, so 0.75 is the 1.5 m height. The new top at 0.05 is
            // still under the selection's bottom at 0.10, but closer than the clearance kept above
            // an obstacle.
            shape->setGeometry(platform::physics::BoxGeometry{{0.25f, 0.75f, 0.25f}});
        } else {
            worldtest::TestObjects::SetPosition(obstacle, 0.0f, 0.0f, 0.0f);
        }
        float min[3];
        float max[3];
        obstacle->GetWorldBounds(min, max);
        ObjectPlacementManager::Update(1.0f / 30.0f);
        EXPECT_FALSE(ObjectPlacementManager::IsSettled());
        // Grown, the bottom goes from 0.10 to 0.05 + 0.101 = 0.151; moved, to 0.25 + 0.101 =
        // 0.351. The obstacle's bounds are read before the step, so the expected height does not
        // depend on the manager.
        EXPECT_NEAR(Bottom(placed), max[1] + 0.101f, 1e-4f);
        EXPECT_GT(Bottom(placed), rest);
        ObjectPlacementManager::CancelPlacement();
        ObjectPlacementManager::Reset();
        // The obstacle would otherwise sit under the next pass's selection and keep it from
        // settling in its first step.
        obstacle->Destroy(0);
    }
}

// A new object appears the placement depth in front of the camera; one
// constrained on Z no further back than halfway from the play area's back
// edge to its constraint.
TEST_F(ObjectPlacementTest, ANewObjectConstrainedOnZAppearsNoFurtherForwardThanItsConstraintAllows)
{
    LevelTable table;
    table.levels.resize(1);
    table.levels[0].name.AssignCString("Courtyard");
    table.levels[0].playAreaMin[0] = -10.0f;
    table.levels[0].playAreaMin[2] = -3.0f;
    table.levels[0].playAreaMax[0] = 10.0f;
    table.levels[0].playAreaMax[2] = 10.0f;
    GameWorldSpec::InstallTable(std::move(table));
    GameWorldSpec::SetCurrentLevelIndex(0);
    Camera camera("Main Camera");
    camera.position = Vector4(0.0f, 2.0f, 8.0f, 1.0f);
    // The registry keeps the address of this local camera, which is why it is emptied again at the
    // end of the test.
    CameraManager::GetRegistry().mainCamera = &camera;
    struct Case {
        const char* extra;
        float z;  // the camera's z less the placement depth (5), or the constraint's
    };
    // Without a constraint the object appears at 8 - 5 = 3. With the constraint at 1 and the play
    // area's back edge at -3, the limit is halfway between them, -1, and it wins over 3.
    const Case cases[] = {
        {"", 3.0f},
        {R"(, "PLACEMENT_DATA": {"PLACEMENT_CONSTRAINT_Z_AXIS": 1.0})", -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        worldtest::TestSpec spec;
        spec.name = "ST_Planter";
        spec.extra = c.extra;
        // Only the kind is registered here; PlaceNewObject makes the object itself and selects it.
        DynamicObjectSpecification* kind = m_objects->Register(spec);
        DynamicObject* object = ObjectPlacementManager::PlaceNewObject(kind);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(ObjectPlacementManager::GetSelected(), object);
        float min[3];
        float max[3];
        object->GetWorldBounds(min, max);
        // Compares the centre of the bounds on Z, not an edge, so the object's depth does not
        // enter into it.
        EXPECT_NEAR(0.5f * (min[2] + max[2]), c.z, 1e-4f);
        ObjectPlacementManager::CancelPlacement();
        ObjectPlacementManager::Reset();
    }
    CameraManager::GetRegistry() = CameraManager::Registry();
    GameWorldSpec::Deinitialise();
}

TEST_F(ObjectPlacementTest, AStackableSelectionIsCentredOnANearStackableOnly)
{
    struct Case {
        float belowX;
        bool centred;
    };
    // Both offsets are less than the 0.5 m box width, so the boxes overlap and the selection is
    // lifted either way; only the 0.1 offset is near enough for centring as well.
    const Case cases[] = {{0.1f, true}, {0.3f, false}};
    for (const Case& c : cases) {
        worldtest::TestSpec spec;
        spec.name = "ST_Stack";
        spec.extra = R"(, "PLACEMENT_DATA": {"PLACEMENT_STACKABLE": true})";
        DynamicObject* below = m_objects->Add(spec);
        worldtest::TestObjects::SetPosition(below, c.belowX, 0.0f, 0.0f);
        DynamicObject* placed = m_objects->Add(spec);
        worldtest::TestObjects::SetPosition(placed, 0.0f, 0.3f, 0.0f);
        ObjectPlacementManager::StartPlacement(placed);
        ObjectPlacementManager::Update(1.0f / 30.0f);
        EXPECT_NEAR(Bottom(placed), 0.25f + 0.101f, 1e-4f) << c.belowX;
        const QMP::Vector3 at = placed->GetPosition();
        // Centred, the selection takes over the lower object's x; otherwise it keeps the 0 it was
        // placed at.
        EXPECT_NEAR(at.x, c.centred ? c.belowX : 0.0f, 1e-4f) << c.belowX;
        ObjectPlacementManager::FinishPlacement();
        // The last stackable put down is remembered for the next one.
        EXPECT_EQ(ObjectPlacementManager::GetLastStackable(), placed);
        below->Destroy(0);
        placed->Destroy(0);
        // The manager remembers the last stackable by pointer, so it has to be told of the removal
        // to drop it.
        ObjectPlacementManager::OnObjectRemoved(placed);
        EXPECT_EQ(ObjectPlacementManager::GetLastStackable(), nullptr);
    }
}

TEST_F(ObjectPlacementTest, ASettledFixedObjectIsMadeFixedAgainALittleLower)
{
    // Centre 0.35 again puts the bottom at the resting height, with nothing underneath, so one
    // step settles it.
    DynamicObject* fence = AddFixed(0.35f);
    ASSERT_TRUE(ObjectPlacementManager::IsFixed(fence));
    // Starting on a fixed object destroys it and selects a movable copy in its place. The fence
    // pointer no longer names the selection, which has to be fetched from the manager.
    ObjectPlacementManager::StartPlacement(fence);
    DynamicObject* copy = ObjectPlacementManager::GetSelected();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, fence);
    EXPECT_TRUE(fence->IsDestroyed());
    // The movable copy: its bottom is at the resting height, so it settles.
    ObjectPlacementManager::Update(1.0f / 30.0f);
    EXPECT_TRUE(ObjectPlacementManager::IsSettled());
    EXPECT_TRUE(ObjectPlacementManager::CanPlaceSelected());
    // Read before finishing, since that destroys the movable copy.
    float before[4];
    copy->GetRootPosition(before);
    ObjectPlacementManager::FinishPlacement();
    EXPECT_TRUE(copy->IsDestroyed());
    EXPECT_EQ(g_placementEvents, std::vector<std::string>{"64,fence"});
    // The fixed copy, 0.1 lower.
    DynamicObject* made = nullptr;
    // Finishing hands out no pointer to the new fixed object, so it is looked up by shop item.
    // Skipping destroyed objects keeps the original and the movable copy from being taken for it.
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (!object->IsDestroyed() && std::string(object->GetShopName()) == "fence")
            made = object;
    ASSERT_NE(made, nullptr);
    float after[4];
    made->GetRootPosition(after);
    // From a centre of 0.35 this gives 0.25, which brings the bottom from the resting height of
    // 0.10 down to 0.
    EXPECT_NEAR(after[1], before[1] - 0.1f, 1e-4f);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
}

TEST_F(ObjectPlacementTest, AnUnsettledFixedObjectGoesBackToTheInventory)
{
    // The box's top at 0.25 overlaps the fence's bottom at 0.05, so the step lifts the copy and
    // leaves it unsettled.
    m_objects->Add("ST_Box", "", "");
    DynamicObject* fence = AddFixed(0.3f);
    ObjectPlacementManager::StartPlacement(fence);
    ObjectPlacementManager::Update(1.0f / 30.0f);
    ASSERT_FALSE(ObjectPlacementManager::IsSettled());
    // Unlike an object that was movable to begin with, the copy of a fixed one may only be put
    // down settled.
    EXPECT_FALSE(ObjectPlacementManager::CanPlaceSelected());
    DynamicObject* copy = ObjectPlacementManager::GetSelected();
    const int32_t owned = ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("fence"), true);
    // Finishing is still allowed: the copy is removed, its item goes back to the inventory and no
    // confirmation is sent, so the player does not lose the fence.
    ObjectPlacementManager::FinishPlacement();
    EXPECT_TRUE(copy->IsDestroyed());
    EXPECT_TRUE(g_placementEvents.empty());
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("fence"), true), owned + 1);
    EXPECT_GE(standins::Count("ProfileSync::RequestSave"), 1u);
}

TEST_F(ObjectPlacementTest, ANewSelectionRemovesAnUnsettledMovableCopy)
{
    m_objects->Add("ST_Box", "", "");
    DynamicObject* fence = AddFixed(0.3f);
    DynamicObject* other = m_objects->Add("ST_Crate", "crate", "");
    // Set 3 m aside at resting height, so it plays no part in the first placement.
    worldtest::TestObjects::SetPosition(other, 3.0f, 0.35f, 0.0f);
    ObjectPlacementManager::StartPlacement(fence);
    ObjectPlacementManager::Update(1.0f / 30.0f);
    DynamicObject* copy = ObjectPlacementManager::GetSelected();
    // No finish or cancel comes first: selecting another object ends the pending placement by
    // itself and returns the unsettled fence to the inventory.
    ObjectPlacementManager::StartPlacement(other);
    EXPECT_EQ(ObjectPlacementManager::GetSelected(), other);
    EXPECT_TRUE(copy->IsDestroyed());
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("fence"), true), 1);
}

} // namespace

// The place button follows its anchor on the screen, kept inside the middle
// of it; an anchor behind the camera has no screen position and the button
// goes rather than taking whatever a projection through the eye would give.
TEST(ObjectPlacementButtonTest, TheButtonFollowsItsAnchorAndGoesBehindTheCamera)
{
    Camera camera("Main Camera");
    camera.position = Vector4(0.0f, 2.0f, 8.0f, 1.0f);
    camera.viewportWidth = 1000.0f;
    camera.viewportHeight = 500.0f;
    camera.projection.Set(1.0f, 2.0f, 0.1f, 100.0f);
    camera.orientation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);  // looking along -z
    // The matrices are built from the fields set above, so this comes after the last of them.
    camera.UpdateViewProjection();
    struct Case {
        const char* what;
        Vector4 anchor;
        bool shown;
        int32_t x;
        int32_t y;
    };
    // On a 1000 by 500 screen the button is held between 150 and 850 across and between 75 and 450
    // down, with y counted from the top. That is 15 percent in from the left, right and top, and
    // 10 from the bottom. The camera is at z 8 looking towards smaller z, so anchors at z 12 and z
    // 9 are behind it.
    const Case cases[] = {
        {"straight ahead, level with the eye", {0.0f, 2.0f, 3.0f, 1.0f}, true, 500, 250},
        {"far to the right", {40.0f, 2.0f, 3.0f, 1.0f}, true, 850, 250},
        {"far to the left and high up", {-40.0f, 40.0f, 3.0f, 1.0f}, true, 150, 75},
        {"far below", {0.0f, -40.0f, 3.0f, 1.0f}, true, 500, 450},
        {"behind the camera", {0.0f, 2.0f, 12.0f, 1.0f}, false, 0, 0},
        {"behind and to the side", {30.0f, 0.2f, 9.0f, 1.0f}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no case expects, so that a write to the output shows even when the call returns
        // false.
        int32_t pixels[2] = {-7, -7};
        EXPECT_EQ(ObjectPlacementManager::PlaceButtonPixels(&camera, c.anchor, 1000.0f, 500.0f, pixels), c.shown);
        if (c.shown) {
            EXPECT_NEAR(pixels[0], c.x, 1);
            EXPECT_NEAR(pixels[1], c.y, 1);
        } else {
            EXPECT_EQ(pixels[0], -7) << "the output is left alone";
        }
    }
    int32_t pixels[2] = {};
    // The first anchor is one that is shown above, so the refusals come from the null camera and
    // the zero screen width alone.
    EXPECT_FALSE(ObjectPlacementManager::PlaceButtonPixels(nullptr, cases[0].anchor, 1000.0f, 500.0f, pixels));
    EXPECT_FALSE(ObjectPlacementManager::PlaceButtonPixels(&camera, cases[0].anchor, 0.0f, 500.0f, pixels))
        << "no screen yet";
}
