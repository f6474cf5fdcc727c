/*
 * Checks training items, mostly the punch bag and its hittable, and at the end the climbing block,
 * by building them from small JSON blueprints and reading back their state. Some tests set a
 * velocity or pose and call a single update, so the expected number can be worked out by hand;
 * others step the whole scene and check bounds on the motion. The static helpers for damping,
 * chain sag and swing prediction are called directly with plain numbers. Whether a bag counts as
 * held, carries balloons or runs on a low-end device comes from g_answers, which has to be set
 * before the call that reads it.
 */
#include "TrainingFixture.h"

#include "PunchBag/PunchBag.h"
#include "PunchBag/PunchBagCharacter.h"
#include "PunchBag/PunchBagHittable.h"

#include "DynamicObject/HintsComponent.h"
#include "TrainingProgressionData.h"

#include "BundleNetworks.h"
#include "GameAnimNetworkTypeManager.h"
#include "TavHashId.h"
#include "TavKinetra.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Shape.h"

#include <cmath>

namespace {

using namespace trainingtest;

// Lengths in blueprints are centimetres, so this is one half-metre cube without joints.
constexpr const char* kBox = R"({"Name": "box", "Joints": [], "Shapes": [{"Name": "body", "Type": "box", "Size": [50, 50, 50]}]})";

// A stand (static) holding a handle (locked to it) from which the bag hangs
// on the chain joint "joint7"; the handle's underside is at 2.0 m.
std::string BagBlueprint(const char* bagName = "JObject_Bag", const char* jointName = "joint7")
{
    // The chain's two anchors meet at rest: the handle's centre at 205 less 5 is 200, and the
    // bag's centre at 150 plus 50 is 200 as well. The text is cut around the joint and bag names
    // so that a test can misname either one.
    return std::string(R"({"Name": "Stand", "Shapes": [{"Name": "COL_Stand", "Type": "box", "Position": [0, 105, -30], "Size": [10, 210, 10]}],
      "Joints": [{"Name": "HandleJoint", "ParentOffset": [0, 205, 0], "ChildOffset": [0, 0, 0],
        "Child": {"Name": "JObject_Handle", "Transform": {"Position": [0, 205, 0], "Rotation": [0, 0, 0, 1]},
          "Shapes": [{"Name": "COL_Handle", "Type": "box", "Size": [20, 10, 20]}],
          "Joints": [{"Name": ")") + jointName + R"(", "ParentOffset": [0, -5, 0], "ChildOffset": [0, 50, 0],
            "Child": {"Name": ")" + bagName + R"(", "Transform": {"Position": [0, 150, 0], "Rotation": [0, 0, 0, 1]},
              "Shapes": [{"Name": "COL_Bag", "Type": "box", "Size": [56, 100, 56]}], "Joints": []}}]}}]})";
}

// Keyed by body name. The damping of 0.1 and the names here are what the bag tests read back, so
// change them together.
const char* kBagPhysicsData =
    R"({"Stand": {"Density": -1}, "JObject_Handle": {"Density": 50}, "JObject_Bag": {"Density": 100, "LinearDamping": 0.1, "AngularDamping": 0.3}})";
// Names the handle alone, which leaves the bag and joint names to their defaults.
const char* kBagData = R"(, "PUNCHBAG_DATA": {"HandleName": "JObject_Handle"})";

class TrainingItemTest : public TrainingTest {
protected:
    // The cast gives null when the factory falls back to a plain object, so callers assert the
    // result before using it.
    PunchBag* MakeBag(const char* shopId = "")
    {
        return dynamic_cast<PunchBag*>(Make("ST_PunchBag", "PunchBag", BagBlueprint(), kBagPhysicsData, kBagData, shopId));
    }
};

// ---- The base

TEST_F(TrainingItemTest, TheListHoldsTheLiveItemsInCreationOrder)
{
    PunchBag* first = MakeBag();
    PunchBag* second = MakeBag();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(TrainingItem::GetList().GetCount(), 2u);
    // Removing the first item moves the second down to index 0, which shows that the list closes
    // the gap and keeps its order.
    DynamicObject::Delete(first);
    ASSERT_EQ(TrainingItem::GetList().GetCount(), 1u);
    EXPECT_EQ(TrainingItem::GetList()[0], second);
    EXPECT_TRUE(second->GetLabels().Contains(TavHashId("OfferItem").GetId()));
    EXPECT_TRUE(second->GetLabels().Contains(TavHashId("PunchBag").GetId()));
}

TEST_F(TrainingItemTest, TheCollisionGroupGoesOnTheFirst32ShapesOnlyAndKeepsOtherBits)
{
    DynamicObject* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    pp::RigidDynamic* actor = m_physics->createRigidDynamic(pp::Transform());
    // Forty shapes go past the limit of 32. The first already carries one bit of the group:
    // 0x100000 or-ed with 0x300000 stays 0x300000, where adding would give 0x400000. The others
    // start at 0x5 and become 0x300005 if they are reached.
    for (int i = 0; i < 40; ++i) {
        pp::Shape* shape = actor->createShape(pp::BoxGeometry{}, *m_context.defaultMaterial);
        shape->setSimulationFilterData(pp::FilterData{1, 2, 3, i == 0 ? 0x100000u : 0x5u});
        shape->setQueryFilterData(pp::FilterData{1, 2, 3, 0x5u});
    }
    // The using declaration makes the inherited static method callable from the test; no Probe is
    // ever created.
    struct Probe : TrainingItem {
        using TrainingItem::OrGroupIntoShapes;
    };
    Probe::OrGroupIntoShapes(actor, TrainingItem::kCollisionGroup);
    pp::Shape* shapes[40] = {};
    ASSERT_EQ(actor->getShapes(shapes), 40u);
    EXPECT_EQ(shapes[0]->simulationFilterData(), (pp::FilterData{1, 2, 3, 0x300000u}));
    EXPECT_EQ(shapes[31]->simulationFilterData(), (pp::FilterData{1, 2, 3, 0x300005u}));
    EXPECT_EQ(shapes[31]->queryFilterData(), (pp::FilterData{1, 2, 3, 0x300005u}));
    // Index 31 is the last shape changed, so 32 and 39 must still hold the bare 0x5 they were
    // given.
    EXPECT_EQ(shapes[32]->simulationFilterData(), (pp::FilterData{1, 2, 3, 0x5u}));
    EXPECT_EQ(shapes[39]->queryFilterData(), (pp::FilterData{1, 2, 3, 0x5u}));
    // This actor was not added to the scene or handed to an object, so the test releases it
    // itself.
    actor->release();
    // The bag's own shapes carry the group.
    std::vector<PhysicsShapeRecord*> records;
    bag->GetPhysics()->GetShapes(records);
    ASSERT_FALSE(records.empty());
    for (PhysicsShapeRecord* record : records)
        EXPECT_EQ(record->shape->queryFilterData().word3 & 0x300000u, 0x300000u) << record->name.CStr();
}

TEST_F(TrainingItemTest, IsTrainingItemTakesTheExactFactoryType)
{
    // BallGun begins with a valid type and punchbag differs in case alone, so a prefix match or a
    // comparison that ignores case would fail here.
    const struct {
        const char* id;
        const char* type;
        bool expected;
    } kCases[] = {{"item_ball", "Ball", true},       {"item_gun", "BallGun", false},
                  {"item_fluff", "Fluff", false},    {"item_lower", "punchbag", false},
                  {"item_bag", "PunchBag", true},    {"item_tramp", "Trampoline", true},
                  {"item_dummy", "Dummy", true}};
    for (const auto& c : kCases) {
        worldtest::TestSpec spec;
        spec.name = c.id;
        spec.shopId = c.id;
        spec.factoryType = c.type;
        // Registering the spec is enough: the answer comes from the shop id's spec, without an
        // object being made.
        m_objects->Register(spec);
        EXPECT_EQ(TrainingItem::IsTrainingItem(c.id), c.expected) << c.type;
    }
    EXPECT_FALSE(TrainingItem::IsTrainingItem("no_such_item"));
}

TEST_F(TrainingItemTest, ANewItemGetsAProgressionEntryAndKeepsAnExistingOne)
{
    // Put in before the bag exists, with counters unlike the default, so that an overwrite by the
    // new item would show.
    TrainingProgressionData::Insert("bag_kept", TrainingCounters{4, 9});
    ASSERT_NE(MakeBag("bag_kept"), nullptr);
    ASSERT_NE(MakeBag("bag_new"), nullptr);
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("bag_kept"), 4u);
    EXPECT_EQ(TrainingProgressionData::GetSuccessfulMoveCount("bag_kept"), 9u);
    // Insert answers false when the id is already there, which proves that making the bag created
    // the entry.
    EXPECT_FALSE(TrainingProgressionData::Insert("bag_new", TrainingCounters{}));
}

// ---- The move table

TEST_F(TrainingItemTest, TheMoveTableReadsMovesJumpVariationsAndEntries)
{
    // Jab fills in nearly every key, while the later moves leave most out to show the defaults.
    // Kick gives a jump slide amount but no jump path, and the joint nose stands for one that
    // matches no strike part.
    worldtest::WriteFile(m_temp.Path(), "moves.json", R"({"MovesUnlockableGroupName": "BagMoves",
      "Moves": [
        {"Name": "Jab", "KinetraPath": "Jab", "KinetraJoint": "lf_hand", "KinetraIndex": 3, "PunchbagMove": true,
         "MinSkillLevel": 0.5, "MaxSkillLevel": 2, "SlideAmount": 0.1, "JumpVariationPath": "JumpJab",
         "JumpSlideAmount": 0.7, "UnlockableItemName": "jab"},
        {"Name": "Kick", "KinetraJoint": "rt_toe", "JumpSlideAmount": 0.9, "DummyMove": true},
        {"Name": "Elbow", "KinetraJoint": "rt_elbow"},
        {"Name": "Head", "KinetraJoint": "Cowl_end"},
        {"Name": "Odd", "KinetraJoint": "nose"}],
      "Punchbags": [{"Spec": "ST_PunchBag", "UnlockableItemName": "bag1"}, {"Spec": "ST_Leather"}]})");
    PunchBag::LoadGlobalData("moves.json");
    ASSERT_EQ(PunchBag::GetMoveCount(), 5u);
    EXPECT_STREQ(PunchBag::GetMovesUnlockableGroupName(), "BagMoves");
    const PunchBagMove& jab = *PunchBag::GetMove(0);
    EXPECT_TRUE(jab.hasJumpVariation);
    EXPECT_STREQ(jab.jumpVariationPath.CStr(), "JumpJab");
    EXPECT_FLOAT_EQ(jab.jumpSlideAmount, 0.7f);
    EXPECT_EQ(jab.kinetraIndex, 3);
    EXPECT_TRUE(jab.punchbagMove);
    EXPECT_FLOAT_EQ(jab.minSkillLevel, 0.5f);
    EXPECT_EQ(jab.strikePart, StrikePart::kLeftHand);
    const PunchBagMove& kick = *PunchBag::GetMove(1);
    // Without a jump variation path the 0.9 in the text is dropped and the amount reads 0.
    EXPECT_FALSE(kick.hasJumpVariation);
    EXPECT_STREQ(kick.jumpVariationPath.CStr(), "");
    EXPECT_FLOAT_EQ(kick.jumpSlideAmount, 0.0f);
    EXPECT_EQ(kick.strikePart, StrikePart::kRightFoot);
    EXPECT_EQ(PunchBag::GetMove(2)->strikePart, StrikePart::kRightElbow);
    EXPECT_EQ(PunchBag::GetMove(3)->strikePart, StrikePart::kHead);
    EXPECT_EQ(PunchBag::GetMove(4)->strikePart, StrikePart::kNone);
    ASSERT_EQ(PunchBag::GetPunchBagEntryCount(), 2u);
    // The index is the entry's place in the array, so the second one reads 1.
    EXPECT_EQ(PunchBag::GetPunchBagEntry(1)->index, 1u);
    EXPECT_STREQ(PunchBag::GetPunchBagEntry(0)->unlockableItemName.CStr(), "bag1");

    // A second load keeps nothing of the first.
    PunchBag::UnloadGlobalData();
    EXPECT_EQ(PunchBag::GetMoveCount(), 0u);
    // Shorter than the first table and without a group name or most keys, so any value left over
    // from the first load would be seen.
    worldtest::WriteFile(m_temp.Path(), "moves2.json",
                         R"({"Moves": [{"Name": "Knee"}, {"Name": "Jab2"}], "Punchbags": []})");
    PunchBag::LoadGlobalData("moves2.json");
    ASSERT_EQ(PunchBag::GetMoveCount(), 2u);
    EXPECT_STREQ(PunchBag::GetMovesUnlockableGroupName(), "");
    EXPECT_STREQ(PunchBag::GetMove(0)->unlockableItemName.CStr(), "");
    EXPECT_STREQ(PunchBag::GetMove(0)->kinetraPath.CStr(), "");
    EXPECT_FALSE(PunchBag::GetMove(0)->hasJumpVariation);
    // An index past the end gives null, even though the first table had a move there.
    EXPECT_EQ(PunchBag::GetMove(2), nullptr);

    // A missing file leaves both tables empty.
    PunchBag::LoadGlobalData("no/such/file.json");
    EXPECT_EQ(PunchBag::GetMoveCount(), 0u);
    EXPECT_EQ(PunchBag::GetPunchBagEntryCount(), 0u);
    PunchBag::UnloadGlobalData();
}

// ---- The punch bag

TEST_F(TrainingItemTest, ABagWithoutItsPartsIsRefusedAndAPlainObjectStandsInstead)
{
    // Each row spoils one thing the bag needs. The last uses the lone box as both handle and bag,
    // so the names are found but the body is not one that can swing.
    const struct {
        const char* what;
        std::string blueprint;
        const char* data;
    } kCases[] = {
        {"no data", BagBlueprint(), ""},
        {"no handle name", BagBlueprint(), R"(, "PUNCHBAG_DATA": {"BagName": "JObject_Bag"})"},
        {"no bag", BagBlueprint("JObject_Other"), kBagData},
        {"no joint", BagBlueprint("JObject_Bag", "joint3"), kBagData},
        {"a static bag", kBox, R"(, "PUNCHBAG_DATA": {"HandleName": "box", "BagName": "box"})"},
    };
    for (const auto& c : kCases) {
        // A refusal still yields an object, so the test tells the two apart by the cast and not by
        // null.
        DynamicObject* object = Make("ST_Refused", "PunchBag", c.blueprint, kBagPhysicsData, c.data);
        ASSERT_NE(object, nullptr) << c.what;
        EXPECT_EQ(dynamic_cast<PunchBag*>(object), nullptr) << c.what;
        EXPECT_EQ(object->GetType(), DynamicObject::Type::kPunchBag) << c.what;
    }
    // None of the refused bags may stay in the list, where later code would treat it as a live
    // item.
    EXPECT_EQ(TrainingItem::GetList().GetCount(), 0u);
}

TEST_F(TrainingItemTest, TheBagTakesItsDefaultsItsChainAndItsProperties)
{
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    // Neither name is in kBagData, so both values are the defaults.
    EXPECT_STREQ(bag->GetData().bagName.CStr(), "JObject_Bag");
    EXPECT_STREQ(bag->GetData().jointName.CStr(), "joint7");
    EXPECT_STREQ(bag->GetProperties().CStr(), "PunchBag");
    // The bag teaches holding it, with or without a hint in its object file.
    ASSERT_NE(bag->GetHintsComponent(), nullptr);
    EXPECT_STREQ(bag->GetHintsComponent()->GetSpec().assetName.CStr(), "mc_hold_pulse");
    EXPECT_EQ(bag->GetHintsComponent()->GetSpec().type, HintSpec::kSource);
    pp::D6Joint* chain = bag->GetChainJoint();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->motion(pp::D6Axis::X), pp::D6Motion::Limited);
    EXPECT_EQ(chain->motion(pp::D6Axis::Swing1), pp::D6Motion::Free);
    EXPECT_FLOAT_EQ(chain->linearLimit(), PunchBag::kChainLimit);
    EXPECT_FLOAT_EQ(bag->GetBagActor()->sleepThreshold(), 0.8f);
    EXPECT_EQ(bag->GetHittableObject()->GetActor(), bag->GetBagActor());
    const QMP::Vector3 size = bag->GetHittableObject()->GetCachedLocalHalfExtents();
    // Half of the blueprint's 56 x 100 x 56 cm, in metres.
    EXPECT_FLOAT_EQ(size.x, 0.28f);
    EXPECT_FLOAT_EQ(size.y, 0.5f);
    EXPECT_FLOAT_EQ(size.z, 0.28f);
    EXPECT_FLOAT_EQ(size.w, 0.0f);
    // The hanging point is the chain's anchor under the handle.
    const QMP::Vector3 pivot = bag->GetHangingPoint();
    EXPECT_NEAR(pivot.y, 2.0f, 1e-4f);
    // The drag lowers the handle's sleep threshold from 0.8 to 0.05, so it stays awake at slower
    // motion, and EndDrag has to put the old value back.
    bag->BeginDrag();
    EXPECT_FLOAT_EQ(bag->GetBagActor()->linearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(bag->GetHandleActor()->sleepThreshold(), 0.05f);
    bag->EndDrag();
    EXPECT_FLOAT_EQ(bag->GetHandleActor()->sleepThreshold(), 0.8f);
}

// Dragged, the handle is free of the stand's arm. Let go, its joint to the
// arm locks again where the handle is (no jump) and the joint's frame on the
// stand then carries it back: from far off by way of a point in front of the
// arm, from near straight on, each leg eased over the time its distance
// takes. A placement taking the drag over returns it the same way, once.
TEST_F(TrainingItemTest, LetGoTheHandleIsCarriedBackOntoTheArmInEasedLegs)
{
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    // The static_cast relies on the named joint being a D6 joint; the null check after it catches
    // only a missing name.
    auto* mount = static_cast<pp::D6Joint*>(bag->GetPhysics()->FindJointByName("HandleJoint"));
    ASSERT_NE(mount, nullptr);
    pp::RigidActor* a0 = nullptr;
    pp::RigidActor* a1 = nullptr;
    mount->actors(a0, a1);
    ASSERT_EQ(a1, bag->GetHandleActor());
    // The frame as built, kept so that the end of each return can be compared with it.
    const pp::Transform arm = mount->localPose(0);
    const pp::D6Axis axes[] = {pp::D6Axis::X,      pp::D6Axis::Y,      pp::D6Axis::Z,
                               pp::D6Axis::Twist,  pp::D6Axis::Swing1, pp::D6Axis::Swing2};
    for (pp::D6Axis axis : axes)
        EXPECT_EQ(mount->motion(axis), pp::D6Motion::Locked);
    const float approach = PunchBag::kArmApproach;
    const float out = PunchBag::kHandleReturnAcceleration;
    const float in = PunchBag::kArmApproachAcceleration;
    // The far let-go's legs: to in front of the arm, then in under it.
    const float far1 = std::hypot(0.5f, 1.0f, 1.5f - approach);
    const struct {
        const char* what;
        pp::Vec3 away; // the handle's let-go place from where it hangs
        bool placed;
        float legs[2][2]; // each leg's length (m) and acceleration (m/s²)
    } kCases[] = {
        {"let go far in front and low", {0.5f, -1.0f, 1.5f}, false, {{far1, out}, {approach, in}}},
        {"placed far in front and low", {0.5f, -1.0f, 1.5f}, true, {{far1, out}, {approach, in}}},
        {"let go just off the arm", {0.1f, -0.2f, 0.0f}, false, {{std::hypot(0.1f, 0.2f), out}, {0.0f, 0.0f}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // An eased leg of d metres in T seconds is fastest midway, at
        // 1.5 d / T.
        float duration = 0.0f, fastest = 0.0f;
        for (const auto& leg : c.legs) {
            // The near case has a single leg. Its empty second one must be skipped, as its
            // distance and time would give 0 / 0.
            if (leg[0] <= 0.0f)
                continue;
            const float t = PunchBag::HandleLegDuration(leg[0], leg[1]);
            // The legs run one after another, so their times add up, while the speed limit is that
            // of the fastest leg.
            duration += t;
            fastest = std::max(fastest, 1.5f * leg[0] / t);
        }
        bag->BeginDrag();
        for (pp::D6Axis axis : axes)
            EXPECT_EQ(mount->motion(axis), pp::D6Motion::Free);
        EXPECT_FALSE(bag->IsHandleReturning());
        pp::Transform handle = bag->GetHandleActor()->globalPose();
        // The pose is set outright instead of being simulated, so the distances in the table are
        // exact.
        handle.p = handle.p + c.away;
        bag->GetHandleActor()->setGlobalPose(handle);
        if (c.placed)
            bag->ReturnHandle();
        else
            bag->EndDrag();
        for (pp::D6Axis axis : axes)
            EXPECT_EQ(mount->motion(axis), pp::D6Motion::Locked);
        ASSERT_TRUE(bag->IsHandleReturning());
        EXPECT_TRUE(bag->IsBagUprighting());
        // Locked where the handle is.
        const pp::Vec3 held = (a0->globalPose() * mount->localPose(0)).p;
        const pp::Vec3 onHandle = (handle * mount->localPose(1)).p;
        EXPECT_NEAR((held - onHandle).length(), 0.0f, 1e-4f);
        // Along the way the frame never steps further than the eased legs
        // allow, and a second return (the drag's end after a placement's)
        // starts no new one.
        constexpr float kDt = 1.0f / 60.0f;
        pp::Vec3 previous = mount->localPose(0).p;
        float largestStep = 0.0f;
        // Stops short of the full duration, so the return must still be under way after every
        // update in the loop.
        for (float t = kDt; t < duration - kDt; t += kDt) {
            bag->Update(kDt);
            const pp::Vec3 now = mount->localPose(0).p;
            largestStep = std::max(largestStep, (now - previous).length());
            previous = now;
            ASSERT_TRUE(bag->IsHandleReturning()) << t;
        }
        // Called in mid-return. A restart would lock the joint afresh at the handle, which has not
        // moved as the scene is not stepped, and the frame would jump back there.
        bag->ReturnHandle();
        EXPECT_NEAR((mount->localPose(0).p - previous).length(), 0.0f, 1e-6f);
        EXPECT_GT(largestStep, 0.0f);
        // One percent is allowed for rounding; a return without easing at its joints or with a
        // jump would go past it.
        EXPECT_LT(largestStep, 1.01f * fastest * kDt);
        // The loop leaves at most two steps of time to run, so one update of that length must
        // finish the return.
        bag->Update(2.0f * kDt);
        EXPECT_FALSE(bag->IsHandleReturning());
        // Compared exactly: the return has to end on the stored frame itself, or small errors
        // would add up over many drags.
        EXPECT_EQ(mount->localPose(0).p, arm.p);
        EXPECT_EQ(mount->localPose(0).q, arm.q);
        // Puts the handle where the joint holds it, since updates alone moved the frame and not
        // the body. Stand pose times arm equals handle pose times its own frame, so the inverse of
        // that frame gives the handle's pose for the next case.
        bag->GetHandleActor()->setGlobalPose(a0->globalPose() * arm * mount->localPose(1).inverse());
    }
}

// Let go lying on its side, the bag is turned upright under its handle while
// the handle returns, and left to hang freely once square and still.
TEST_F(TrainingItemTest, ALetGoBagLyingOnItsSideIsTurnedUprightAndThenLeftFree)
{
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    // Without gravity the bag cannot right itself by hanging, so any turn back is the uprighting
    // at work.
    m_context.scene->setGravity(pp::Vec3{});
    bag->BeginDrag();
    pp::Transform lying = bag->GetBagActor()->globalPose();
    // A turn of 1.5 radians about z is about 86 degrees, close to flat.
    lying.q = pp::Quat::fromAxisAngle(pp::Vec3(0.0f, 0.0f, 1.0f), 1.5f);
    bag->GetBagActor()->setGlobalPose(lying);
    bag->EndDrag();
    EXPECT_NEAR(bag->GetTurnFromSquare(), 1.5f, 1e-3f);
    ASSERT_TRUE(bag->IsBagUprighting());
    int steps = 0;
    // The limit of 300 steps keeps the test from hanging if the bag never settles.
    while (bag->IsBagUprighting() && steps < 5 * 60) {
        Step(1.0f / 60.0f);
        ++steps;
    }
    EXPECT_FALSE(bag->IsBagUprighting()) << "still turning after 5 s";
    EXPECT_LT(bag->GetTurnFromSquare(), PunchBag::kUprightAngle);
    // Left free: a turn it is given now stays with it.
    bag->GetBagActor()->setAngularVelocity(pp::Vec3(0.0f, 0.0f, 1.0f));
    // At 1 rad/s, 15 steps of 1/60 s turn the bag by up to 0.25 radians. Damping takes a little of
    // that, and a bag still being held upright would stay well under the 0.15 asked for.
    for (int i = 0; i < 15; ++i)
        Step(1.0f / 60.0f);
    EXPECT_GT(bag->GetTurnFromSquare(), 0.15f);
}

TEST_F(TrainingItemTest, TheDampingTargetFollowsSpeedAndTheCharactersDistance)
{
    // Speed comes first, then distance. The result is a factor on velocity, so 1 means no damping:
    // a slow bag or a distant character gives 1, and a faster bag beside the character gets a
    // smaller factor.
    EXPECT_NEAR(PunchBag::DampingTarget(5.0f, 1.0f), 0.97f, 1e-6f);
    EXPECT_NEAR(PunchBag::DampingTarget(5.0f, 9.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(PunchBag::DampingTarget(1.0f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(PunchBag::DampingTarget(1.9f, 0.0f), 0.995f, 1e-5f);
    EXPECT_NEAR(PunchBag::DampingTarget(9.0f, 0.0f), 0.95f, 1e-6f);
}

TEST_F(TrainingItemTest, AHeldFastBagIsDampedThirtyPercentAStepAndBalloonsCountFromThree)
{
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    m_context.scene->setGravity(pp::Vec3{});
    const QMP::Vector3 pivot = bag->GetHangingPoint();
    g_answers.hasCharacter = true;
    // One metre from the hanging point, which with the speed of 5 gives the target 0.97 from the
    // test above.
    g_answers.character[0] = pivot.x + 1.0f;
    g_answers.character[1] = pivot.y;
    g_answers.character[2] = pivot.z;
    const struct {
        bool held;
        int32_t balloons;
        // The scale starts at 1 and goes 30 percent of the way to its target: 1 + 0.3 x (0.97 - 1)
        // = 0.991, which takes 5 m/s to 4.955. Two balloons on a bag that is not held leave it at
        // 1.
        float expectedScale;
    } kCases[] = {{true, 0, 1.0f + 0.3f * (0.97f - 1.0f)}, {false, 3, 1.0f + 0.3f * (0.97f - 1.0f)},
                  {false, 2, 1.0f}};
    for (const auto& c : kCases) {
        // A new bag for each case, because the scale moves on from its last value and an earlier
        // case would shift the result.
        PunchBag* fresh = MakeBag();
        g_answers.interacted = c.held;
        g_answers.balloons = c.balloons;
        fresh->GetBagActor()->setLinearVelocity(pp::Vec3{5.0f, 0.0f, 0.0f});
        fresh->Update(0.02f);
        EXPECT_NEAR(fresh->GetVelocityScale(), c.expectedScale, 1e-5f) << c.balloons;
        EXPECT_NEAR(fresh->GetBagActor()->linearVelocity().x, 5.0f * c.expectedScale, 1e-4f) << c.balloons;
        DynamicObject::Delete(fresh);
    }
    (void)bag;
}

TEST_F(TrainingItemTest, PushesHoldTheSwingAndARestingBagDropsIt)
{
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    // Well beyond the push that gives a full hold, so the result stops at 1.
    const float strong[3] = {3.0f, 10.0f, 0.0f};
    bag->OnForceApplied(strong);
    EXPECT_FLOAT_EQ(bag->GetSwingHold(), 1.0f);
    PunchBag* other = MakeBag();
    // The push has length 0.5, and 0.5 / 1.5 gives a hold of one third.
    const float light[3] = {0.3f, 0.0f, 0.4f};
    other->OnForceApplied(light);
    EXPECT_NEAR(other->GetSwingHold(), 0.5f / 1.5f, 1e-5f);
    // Resting (below 0.1 m/s): the held swing and the amount go to 0.
    bag->GetBagActor()->setLinearVelocity(pp::Vec3{0.05f, 0.0f, 0.0f});
    bag->UpdateSwingAnimation();
    EXPECT_FLOAT_EQ(bag->GetSwingHold(), 0.0f);
    EXPECT_FLOAT_EQ(bag->GetSwingAmount(), 0.0f);
    // Swinging along -x at 3 m/s: angle 90 degrees, amount from the speed.
    bag->GetBagActor()->setLinearVelocity(pp::Vec3{-3.0f, 0.0f, 0.0f});
    bag->UpdateSwingAnimation();
    EXPECT_NEAR(bag->GetSwingAngle(), 90.0f, 1e-3f);
    EXPECT_NEAR(bag->GetSwingAmount(), 2.9f / 5.9f, 1e-5f);
}

// Bags with the Sandbag network, read from the bundle before the fixture's
// own resource folder takes over.
class NetworkBagTest : public TrainingItemTest {
protected:
    // A failed load returns before the base SetUp, and the test body is then skipped.
    void SetUp() override
    {
        m_networkTypes.UnbindAll();
        ASSERT_TRUE(kinetratesting::LoadBundleNetworks(TAV_BUNDLE_DIR, m_networkTypes));
        TrainingItemTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, because it destroys the bags, whose characters use the network
        // definitions unloaded next.
        TrainingItemTest::TearDown();
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
    }

    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager m_networkTypes;
};

TEST_F(NetworkBagTest, TheBagHandsItsSwingToItsNetworkButALowEndOnePosesItOnce)
{
    for (const bool lowEnd : {false, true}) {
        // Set before the bag is made, so that it holds from construction through both updates.
        g_answers.lowEnd = lowEnd;
        PunchBag* bag = MakeBag();
        ASSERT_NE(bag, nullptr);
        PunchBagCharacter* character = bag->GetCharacter();
        ASSERT_NE(character, nullptr);
        EXPECT_FALSE(bag->IsCharacterPosed());
        EXPECT_TRUE(character->IsIdle());
        // Swinging along -x at 3 m/s: angle 90, amount 2.9 / 5.9.
        for (int step = 0; step < 2; ++step) {
            // Set again before each update, so that both see 3 m/s whatever damping the first one
            // applied.
            bag->GetBagActor()->setLinearVelocity(pp::Vec3{-3.0f, 0.0f, 0.0f});
            bag->Update(1.0f / 30.0f);
        }
        EXPECT_TRUE(bag->IsCharacterPosed()) << lowEnd;
        if (!lowEnd) {
            EXPECT_NEAR(character->GetSwingAngle(), 90.0f, 1e-3f);
            EXPECT_NEAR(character->GetSwingAmount(), 2.9f / 5.9f, 1e-4f);
            EXPECT_TRUE(character->IsNodeActive("Idle|Sandbag_punch_left"));
        } else {
            // Posed once at rest; the swing is never worked out.
            EXPECT_FLOAT_EQ(bag->GetSwingAmount(), 0.0f);
            // The second update matters here too: a low-end bag already posed must not take up the
            // swing on a later step.
            EXPECT_FLOAT_EQ(character->GetSwingAmount(), 0.0f);
            EXPECT_TRUE(character->IsNodeActive("Idle|Sandbag"));
        }
        DynamicObject::Delete(bag);
    }
}

TEST_F(TrainingItemTest, TheChainSagsWhenItsAnchorsAreCloserThanItsLength)
{
    const pp::Vec3 lower{0.0f, 1.0f, 0.0f};
    // The anchors are 0.4 m apart, more than the 0.35 m chain, so the middle is the plain midpoint
    // at 1.2.
    const pp::Vec3 taut = PunchBag::ChainMiddle(pp::Vec3{0.0f, 1.4f, 0.0f}, lower);
    EXPECT_NEAR(taut.y, 1.2f, 1e-6f);
    const pp::Vec3 middle = PunchBag::ChainMiddle(pp::Vec3{0.2f, 1.0f, 0.0f}, lower);
    EXPECT_NEAR(middle.x, 0.1f, 1e-6f);
    // With 0.2 m between the anchors, half the chain (0.175) is the slanted side and half the span
    // (0.1) the level one. The drop is the square root of 0.175² - 0.1², about 0.144, so the
    // middle hangs near 0.856.
    EXPECT_NEAR(middle.y, 1.0f - 0.1f * std::tan(std::acos(0.2f / 0.35f)), 1e-5f);
    EXPECT_NEAR(middle.z, 0.0f, 1e-6f);
}

// ---- The swing prediction

TEST_F(TrainingItemTest, APendulumAtRestStaysAndAReleasedOneKeepsItsLength)
{
    TavArray<SwingSample> table;
    // The reserved room sets how many samples a prediction may write, so a table without it would
    // not do.
    table.Reserve(90);
    const float length = 0.9f;
    PunchBagHittable::PredictSwingFrom(1.0f / 60.0f, -9.81f, 0.0f, pp::Vec3{0.0f, -length, 0.0f}, pp::Vec3{},
                                       pp::Vec3{}, pp::Vec3{}, 90, table);
    ASSERT_EQ(table.GetCount(), 90u);
    for (const SwingSample& sample : table) {
        EXPECT_NEAR(sample.offset.y, -length, 1e-6f);
        EXPECT_NEAR(sample.velocity.x, 0.0f, 1e-6f);
    }
    // The observed step has a frame too.
    EXPECT_FLOAT_EQ(table[0].pose[3].w, 1.0f);
    const float angle = 0.5f;
    // The same table is used again and must still count 90, so a prediction replaces the old
    // samples instead of adding to them. At 0.5 radians the bag starts at about (0.43, -0.79).
    PunchBagHittable::PredictSwingFrom(1.0f / 60.0f, -9.81f, 0.0f,
                                       pp::Vec3{length * std::sin(angle), -length * std::cos(angle), 0.0f},
                                       pp::Vec3{}, pp::Vec3{}, pp::Vec3{}, 90, table);
    ASSERT_EQ(table.GetCount(), 90u);
    // Stepping along the tangent alone would lengthen the pendulum a little each time, so the
    // length is checked on every sample.
    for (const SwingSample& sample : table)
        EXPECT_NEAR(std::sqrt(sample.offset.x * sample.offset.x + sample.offset.y * sample.offset.y +
                              sample.offset.z * sample.offset.z),
                    length, 1e-4f);
    EXPECT_LT(table[89].offset.x, table[0].offset.x);
    EXPECT_LT(table[1].velocity.x, 0.0f);
    // No more samples than the table has room for, and no growth.
    PunchBagHittable::PredictSwingFrom(0.02f, -9.81f, 0.0f, pp::Vec3{0.0f, -1.0f, 0.0f}, pp::Vec3{}, pp::Vec3{},
                                       pp::Vec3{}, 500, table);
    // Asked for 500, it stops at the 90 reserved.
    EXPECT_EQ(table.GetCount(), 90u);
    EXPECT_EQ(table.GetCapacity(), 90u);
}

TEST_F(TrainingItemTest, AFastPredictionIsScaledByPointEightEachStep)
{
    TavArray<SwingSample> table;
    table.Reserve(2);
    // Moving across the pendulum at 10 m/s without gravity or damping.
    PunchBagHittable::PredictSwingFrom(0.01f, 0.0f, 0.0f, pp::Vec3{0.0f, -1.0f, 0.0f}, pp::Vec3{10.0f, 0.0f, 0.0f},
                                       pp::Vec3{}, pp::Vec3{}, 2, table);
    ASSERT_EQ(table.GetCount(), 2u);
    // v' = v - v_t dt = 10 (1 - 0.01) = 9.9, then x 0.8.
    EXPECT_NEAR(table[1].velocity.x, 9.9f * 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(PunchBagHittable::SpeedFactor(10.0f), 0.8f);
    EXPECT_FLOAT_EQ(PunchBagHittable::SpeedFactor(1.0f), 1.0f);
}

TEST_F(TrainingItemTest, PredictedAnswersOnlyWhileHeldAndOnlyWithATable)
{
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    auto* hittable = static_cast<PunchBagHittable*>(bag->GetHittableObject());
    const QMP::Vector3 a(2.0f, 1.5f, 0.0f, 1.0f);
    const QMP::Vector3 b(0.0f, 0.0f, 0.0f, 1.0f);
    // Held, but nothing predicted yet: the live answers.
    g_answers.interacted = true;
    // The index has no sample behind it as the table is still empty, so the call must fall back
    // and not read out of range.
    const QMP::Vector3 live = hittable->GetTargetPoint(5);
    const QMP::Vector3 centre = hittable->GetBoundsCentre();
    EXPECT_FLOAT_EQ(live.x, centre.x);
    EXPECT_FLOAT_EQ(live.y, centre.y);
    // Fills the table from the bag's present pose and velocity, and is needed again after each
    // change of velocity below.
    hittable->UpdateMotion(1.0f / 60.0f);
    ASSERT_EQ(hittable->GetTable().GetCount(), 90u);
    const QMP::Vector3 predicted = hittable->GetTargetPoint(0);
    const QMP::Vector3 bagPosition = bag->GetBagPosition();
    EXPECT_NEAR(predicted.x, bagPosition.x, 1e-4f);
    EXPECT_NEAR(predicted.y, bagPosition.y, 1e-4f);
    // At rest the direction is the base's; swinging at 1 m/s it is the bag's own.
    const QMP::Vector3 base = hittable->GetHorizontalHitDirection(0, a, b);
    // From b towards a with the height left out: (2, 1.5, 0) becomes +x. With the height kept, x
    // would be 0.8.
    EXPECT_GT(base.x, 0.99f);
    bag->GetBagActor()->setLinearVelocity(pp::Vec3{0.0f, 0.0f, 1.0f});
    hittable->UpdateMotion(1.0f / 60.0f);
    const QMP::Vector3 own = hittable->GetHorizontalHitDirection(0, a, b);
    EXPECT_NEAR(own.z, 1.0f, 1e-4f);
    // At 0.4 m/s the bag is too slow for its own direction to count, so the answer goes back to
    // the one from a and b.
    bag->GetBagActor()->setLinearVelocity(pp::Vec3{0.0f, 0.0f, 0.4f});
    hittable->UpdateMotion(1.0f / 60.0f);
    const QMP::Vector3 slow = hittable->GetHorizontalHitDirection(0, a, b);
    EXPECT_NEAR(slow.x, base.x, 1e-4f);
    // Not held: the live answers again.
    g_answers.interacted = false;
    const QMP::Vector3 released = hittable->GetTargetPoint(3);
    EXPECT_FLOAT_EQ(released.y, hittable->GetBoundsCentre().y);
}

// ---- On the Bullet layer

TEST_F(TrainingItemTest, APushedBagSwingsBackWithinItsChainAndComesToRest)
{
    AddFloor();
    PunchBag* bag = MakeBag();
    ASSERT_NE(bag, nullptr);
    // One second to settle, so that the rest position is where the bag really hangs and not where
    // the blueprint put it.
    for (int i = 0; i < 60; ++i)
        Step(1.0f / 60.0f);
    const pp::Vec3 rest = bag->GetBagActor()->globalPose().p;
    const float push[3] = {60.0f, 0.0f, 0.0f};
    bag->ApplyForceToAllBodies(push);
    float farthest = 0.0f;
    float worstChain = 0.0f;
    bool cameBack = false;
    pp::D6Joint* chain = bag->GetChainJoint();
    // Ten seconds, enough to see the swing out, its return and the settling.
    for (int i = 0; i < 600; ++i) {
        Step(1.0f / 60.0f);
        const pp::Vec3 p = bag->GetBagActor()->globalPose().p;
        farthest = std::max(farthest, p.x - rest.x);
        // The swing must pass 0.1 m before a return counts, so jitter at the start is ignored.
        // With a farthest point of 0.4 m, coming under 0.2 m is a return.
        if (farthest > 0.1f && p.x - rest.x < farthest * 0.5f)
            cameBack = true;
        // The distance between the joint's two anchors in world space is how far the chain is
        // drawn out.
        const pp::Vec3 anchor0 = bag->GetHandleActor()->globalPose().transform(chain->localPose(0).p);
        const pp::Vec3 anchor1 = bag->GetBagActor()->globalPose().transform(chain->localPose(1).p);
        worstChain = std::max(worstChain, (anchor1 - anchor0).length());
    }
    EXPECT_GT(farthest, 0.1f);
    EXPECT_TRUE(cameBack);
    // The solver may overshoot the limit for a moment, hence the 5 cm of leeway.
    EXPECT_LT(worstChain, PunchBag::kChainLimit + 0.05f);
    const pp::Vec3 end = bag->GetBagActor()->globalPose().p;
    EXPECT_LT(bag->GetBagActor()->linearVelocity().length(), 0.05f);
    EXPECT_NEAR(end.x, rest.x, 0.05f);
    EXPECT_NEAR(end.y, rest.y, 0.05f);
}

} // namespace

// ---- The climbing block

#include "Climbing/ClimbingObject.h"

namespace {

using namespace trainingtest;

class ClimbingTest : public TrainingTest {
protected:
    // Every block has the same shop id, and the extra keys decide whether it has a number of lives
    // or is indestructible.
    ClimbingObject* MakeBlock(const char* extra = "")
    {
        return dynamic_cast<ClimbingObject*>(Make("ST_Climb", "Climbing", kBox, R"({"box": {"Density": 10}})", extra,
                                                  "climb_block"));
    }
};

TEST_F(ClimbingTest, TheBlockIsInItsGroupAndAnswersStrikesOfKindZeroAndOne)
{
    ClimbingObject* block = MakeBlock(R"(, "USAGE_DATA": {"NUM_LIVES": 10})");
    ASSERT_NE(block, nullptr);
    std::vector<PhysicsShapeRecord*> shapes;
    block->GetPhysics()->GetShapes(shapes);
    ASSERT_EQ(shapes.size(), 1u);
    // Both bits of the mask must be set. The block shares 0x100000 with the training items' group
    // but must lack its 0x200000, which is checked below.
    EXPECT_EQ(shapes[0]->shape->simulationFilterData().word3 & 0x120000u, 0x120000u);
    EXPECT_EQ(shapes[0]->shape->queryFilterData().word3 & 0x120000u, 0x120000u);
    EXPECT_EQ(shapes[0]->shape->queryFilterData().word3 & 0x200000u, 0u);
    // Kind 2 is tried first, while the count is 0, so a sound played for it could not be hidden by
    // the other two.
    block->OnCharacterStrike(2);
    EXPECT_EQ(block->GetStrikeSounds(), 0);
    block->OnCharacterStrike(0);
    block->OnCharacterStrike(1);
    EXPECT_EQ(block->GetStrikeSounds(), 2);
}

TEST_F(ClimbingTest, AnIndestructibleBlockOnlyPlaysItsSound)
{
    ClimbingObject* block = MakeBlock(R"(, "Indestructible": true)");
    ASSERT_NE(block, nullptr);
    // Taken before the strike, since making the block may already have changed the count; what
    // matters is that the strike adds nothing.
    const int32_t effects = block->GetXpEffectsPlayed();
    // The usage object may be absent. Both readings then give 0, so the comparison below holds
    // either way.
    const float uses = block->GetObjectUsage() ? block->GetObjectUsage()->GetUsageValue() : 0.0f;
    block->OnCharacterStrike(0);
    EXPECT_EQ(block->GetStrikeSounds(), 1);
    EXPECT_EQ(block->GetXpEffectsPlayed(), effects);
    EXPECT_EQ(block->GetObjectUsage() ? block->GetObjectUsage()->GetUsageValue() : 0.0f, uses);
    // A climbing block is not entered in the list of training items, though its tests share the
    // fixture.
    EXPECT_EQ(TrainingItem::GetList().GetCount(), 0u);
}

} // namespace
