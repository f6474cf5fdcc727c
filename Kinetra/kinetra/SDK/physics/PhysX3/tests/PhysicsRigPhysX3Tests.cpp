/*
 * Drives the PhysX 3 rig layer through a recording physics backend, so the tests can check both
 * the resulting state and the calls that were made, with no simulation step run. The joint map
 * tests cover growth, slot reuse and the mark-and-sweep release, first through a rig and then on
 * the bare hash map. The actor map and the rig ID counter are shared between rigs, so their tests
 * acquire, release or reset them explicitly. The remaining tests feed tables of inputs to the rig,
 * its parts, materials and matrices, including oversized, negative, null and non-finite values.
 */
#include "PhysX3/PhysicsRigPhysX3.h"
#include "PhysX3/PhysicsRigPhysX3ActorData.h"
#include "PhysX3TestSupport.h"

#include "QMP/HashMap.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace physx3test {
namespace {

namespace pp = platform::physics;

// The member order matters: body is created by calling physics in its initializer, so physics has
// to be declared, and therefore constructed, first.
struct JointFixture
{
    pp::RecordingPhysics physics;
    pp::RigidDynamic* body = physics.createRigidDynamic({});
    std::vector<pp::D6Joint*> joints;

    explicit JointFixture(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            joints.push_back(physics.createD6Joint(body, {}, nullptr, {}));
    }
};

TEST(PhysicsRigPhysX3JointMap, NinthJointGrowsTheMapToSeventeenSlots)
{
    TestRig rig;
    JointFixture f(9);
    // The insertion budget is 0.8 of the slots rounded down: 0.8 * 11 = 8.8 gives 8.
    EXPECT_EQ(rig.getJointMap().capacity(), 11u);
    EXPECT_EQ(rig.getJointMap().remaining(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        ASSERT_NE(rig.addJointToMap(f.joints[i]), nullptr);
    EXPECT_EQ(rig.getJointMap().capacity(), 11u);
    // Using up the budget does not grow the table by itself; growth waits for the next new key.
    EXPECT_EQ(rig.getJointMap().remaining(), 0u);
    // floor(0.8 * 17) = 13; 8 reinserted leave 5, the ninth leaves 4.
    ASSERT_NE(rig.addJointToMap(f.joints[8]), nullptr);
    EXPECT_EQ(rig.getJointMap().capacity(), 17u);
    EXPECT_EQ(rig.getJointMap().remaining(), 4u);
    EXPECT_EQ(rig.getJointMap().size(), 9u);
    for (pp::D6Joint* joint : f.joints)
        EXPECT_NE(rig.getJointMap().find(joint), nullptr);
}

TEST(PhysicsRigPhysX3JointMap, RemovalAndReinsertionCyclesKeepTheTableSize)
{
    TestRig rig;
    JointFixture f(2);
    // The ints supply 4000 distinct addresses, each a new key. With a budget of 8, removals that
    // failed to give their slot back would exhaust it at the ninth cycle and force a larger table.
    std::vector<int> keys(4000);
    for (int& key : keys)
    {
        auto* joint = reinterpret_cast<pp::D6Joint*>(&key); // never released: only its address is used
        ASSERT_NE(rig.addJointToMap(joint), nullptr);
        rig.removeJointFromMap(joint);
    }
    EXPECT_EQ(rig.getJointMap().capacity(), 11u);
    EXPECT_EQ(rig.getJointMap().remaining(), 8u);
    EXPECT_EQ(rig.getJointMap().size(), 0u);
    // A freed slot in a probe run never lets a key in twice.
    rig.addJointToMap(f.joints[0]);
    rig.addJointToMap(f.joints[1]);
    // The second joint may sit behind the slot freed here. Adding it again has to search past that
    // slot and find the existing entry; taking the free slot at once would give size 2.
    rig.removeJointFromMap(f.joints[0]);
    rig.addJointToMap(f.joints[1]);
    EXPECT_EQ(rig.getJointMap().size(), 1u);
}

TEST(PhysicsRigPhysX3JointMap, SweepReleasesOnlyJointsNotMarkedSinceTheLastSweep)
{
    TestRig rig;
    JointFixture f(3);
    for (pp::D6Joint* joint : f.joints)
        rig.addJointToMap(joint);
    f.physics.clearLog();
    // Adding a joint marks it. A sweep releases the entries without a mark and clears the mark on
    // the others, so a joint survives only if it was added again since the previous sweep.
    rig.sweepJointMap(); // all marked: nothing released, marks cleared
    EXPECT_TRUE(f.physics.logMatching("release").empty());
    EXPECT_EQ(rig.getJointMap().size(), 3u);
    // The log identifies joints by name, so the name is fetched before the sweep that releases the
    // other two.
    const std::string kept = f.physics.nameOf(f.joints[1]);
    // The joint is already in the map, so this only renews its mark. Joints 0 and 2 stay unmarked
    // and are the two releases expected below.
    rig.addJointToMap(f.joints[1]);
    rig.sweepJointMap();
    const std::vector<std::string> released = f.physics.logMatching(".release()");
    ASSERT_EQ(released.size(), 2u);
    for (const std::string& line : released)
        EXPECT_EQ(line.find(kept), std::string::npos) << line;
    EXPECT_EQ(rig.getJointMap().size(), 1u);
    ASSERT_NE(rig.getJointMap().find(f.joints[1]), nullptr);
    // The stored value is the mark itself. It is false again after the sweep, so the survivor
    // needs another add before the next one.
    EXPECT_FALSE(*rig.getJointMap().find(f.joints[1]));
}

TEST(PhysicsRigPhysX3JointMap, PointerKeysAreKeptWhole)
{
    // Both keys fold to the same 32-bit hash input (1 ^ 3 == 3 ^ 1).
    const auto a = reinterpret_cast<const void*>(uintptr_t{0x0000000300000001ull});
    // Folding gives 3 ^ 1 = 2 for both keys, so only a comparison of the full pointers can tell
    // them apart. The braces also make this a compile error where uintptr_t is 32 bits wide,
    // instead of cutting the value.
    const auto b = reinterpret_cast<const void*>(uintptr_t{0x0000000100000003ull});
    QMP::hash_map<const void*, int> map(11, 8);
    map.insertOrFind(a, 1);
    map.insertOrFind(b, 2);
    ASSERT_NE(map.find(a), nullptr);
    ASSERT_NE(map.find(b), nullptr);
    EXPECT_EQ(*map.find(a), 1);
    EXPECT_EQ(*map.find(b), 2);
}

TEST(PhysicsRigPhysX3JointMap, FullMapAtTheLargestCapacityRefusesTheInsertion)
{
    // The second argument is the insertion budget, here a single entry, so the map counts as full
    // after one key although almost all of its slots are empty. With no larger table to move to,
    // the next new key gets null and leaves the contents unchanged.
    QMP::hash_map<uint32_t, uint8_t> map(6291469, 1);
    ASSERT_NE(map.insertOrFind(7, 1), nullptr);
    EXPECT_EQ(map.insertOrFind(8, 2), nullptr);
    EXPECT_EQ(map.capacity(), 6291469u);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.find(8), nullptr);
    ASSERT_NE(map.find(7), nullptr);
    // The key already present is still answered, and a removal makes room.
    EXPECT_NE(map.insertOrFind(7, 3), nullptr);
    EXPECT_TRUE(map.erase(7));
    EXPECT_NE(map.insertOrFind(8, 2), nullptr);
}

TEST(PhysicsRigPhysX3ActorMap, RegistrationKeepsTheFirstDataAndLivesWithItsReferences)
{
    pp::RecordingPhysics physics;
    pp::RigidDynamic* actor = physics.createRigidDynamic({});
    pp::RigidDynamic* other = physics.createRigidDynamic({});
    TestRig rigA;
    TestRig rigB;
    TestPart partA;
    TestPart partB;

    EXPECT_EQ(KR::PhysicsRigPhysX3ActorData::create(actor, &partA, &rigA), nullptr); // no map yet
    ASSERT_TRUE(KR::acquireActorMap());
    // Two references are held from here on, so the first release below must leave the table at 53
    // slots and only the second may free it.
    ASSERT_TRUE(KR::acquireActorMap());
    EXPECT_EQ(KR::getActorMapCapacity(), 53u);

    KR::PhysicsRigPhysX3ActorData* first = KR::PhysicsRigPhysX3ActorData::create(actor, &partA, &rigA);
    ASSERT_NE(first, nullptr);
    // A second registration of the same actor is refused with null rather than overwriting, so the
    // lookup below still returns partA and rigA.
    EXPECT_EQ(KR::PhysicsRigPhysX3ActorData::create(actor, &partB, &rigB), nullptr);
    KR::PhysicsRigPhysX3ActorData* found = KR::PhysicsRigPhysX3ActorData::getFromActor(actor);
    ASSERT_EQ(found, first);
    EXPECT_EQ(found->m_part, &partA);
    EXPECT_EQ(found->m_rig, &rigA);
    EXPECT_EQ(found->m_word, 0u);
    EXPECT_EQ(KR::PhysicsRigPhysX3ActorData::getFromActor(other), nullptr);
    EXPECT_EQ(KR::PhysicsRigPhysX3ActorData::getFromActor(nullptr), nullptr);

    // With null data the actor's existing entry stays registered, hence the size of 1 that
    // follows.
    KR::PhysicsRigPhysX3ActorData::destroy(nullptr, actor); // nothing
    EXPECT_EQ(KR::getActorMapSize(), 1u);
    KR::PhysicsRigPhysX3ActorData::destroy(first, actor);
    EXPECT_EQ(KR::getActorMapSize(), 0u);
    EXPECT_EQ(KR::PhysicsRigPhysX3ActorData::getFromActor(actor), nullptr);

    KR::releaseActorMap();
    EXPECT_EQ(KR::getActorMapCapacity(), 53u);
    KR::releaseActorMap();
    EXPECT_EQ(KR::getActorMapCapacity(), 0u);
    KR::releaseActorMap(); // unpaired: ignored
    EXPECT_EQ(KR::getActorMapCapacity(), 0u);
}

TEST(PhysicsRigPhysX3, RigIDsCountFromOne)
{
    // The counter is shared by all rigs, so it is reset to make the expected IDs independent of
    // tests that ran earlier in the same process. IDs are handed out by initPhysX3 in call order,
    // not by construction; until then a rig reports 0.
    KR::PhysicsRigPhysX3::resetRigIDs();
    TestRig first;
    TestRig second;
    EXPECT_EQ(first.getRigID(), 0); // not set up yet
    first.initPhysX3(1, 0, 15);
    second.initPhysX3(1, 3, 8);
    EXPECT_EQ(first.getRigID(), 1);
    EXPECT_EQ(second.getRigID(), 2);
    EXPECT_EQ(second.getOwnerClient(), 3);
    EXPECT_EQ(second.getClientBehaviourBits(), 8u);
    EXPECT_EQ(first.getKind(), 1u);
}

TEST(PhysicsRigPhysX3, CollisionSetListKeepsAtMostThirtyTwo)
{
    TestRig rig;
    std::vector<int32_t> sets(40);
    for (int32_t i = 0; i < 40; ++i)
        sets[i] = 100 + i;
    // The list is cut after its first 32 entries, in the given order: 100 to 131 remain and 132 to
    // 139 are dropped.
    rig.setCollisionSetList(sets.data(), 40);
    ASSERT_EQ(rig.getCollisionSetCount(), 32u);
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(rig.getCollisionSetList()[i], 100 + static_cast<int32_t>(i));
    rig.setCollisionSetList(sets.data(), 3);
    EXPECT_EQ(rig.getCollisionSetCount(), 3u);
    // A negative count is treated as an empty list and also clears the three entries set before.
    rig.setCollisionSetList(sets.data(), -5);
    EXPECT_EQ(rig.getCollisionSetCount(), 0u);
}

TEST(PhysicsRigPhysX3, PartIndexListKeepsAtMostThirtyTwoAndReplacesTheLast)
{
    TestRig rig;
    std::vector<int32_t> parts(40);
    // Descending values, 40 down to 1, make a reordered copy visible.
    for (int32_t i = 0; i < 40; ++i)
        parts[i] = 40 - i;
    struct Case
    {
        const int32_t* list;
        int32_t count;
        uint32_t kept;
    };
    // The cases run on one rig, so each must fully replace the one before. The second starts one
    // element later, so its first entry must change from 40 to 39. A null list with count 4 keeps
    // nothing, and the comparison loop then never reads the null pointer. The last case fills the
    // list exactly to its limit.
    const Case cases[] = {{parts.data(), 40, 32}, {parts.data() + 1, 3, 3}, {parts.data(), -5, 0},
                          {nullptr, 4, 0}, {parts.data(), 32, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        rig.setPartIndexList(c.list, c.count);
        ASSERT_EQ(rig.getPartIndexCount(), c.kept);
        for (uint32_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(rig.getPartIndexList()[i], c.list[i]);
    }
}

TEST(PhysicsRigPhysX3, PartShapeValueGrowsNeverShrinksAndResetsAtZero)
{
    pp::RecordingPhysics physics;
    pp::Material* material = physics.createMaterial(1, 1, 0);
    pp::RigidDynamic* body = physics.createRigidDynamic({});
    pp::Shape* shapes[3];
    for (pp::Shape*& shape : shapes)
        shape = body->createShape(pp::SphereGeometry{0.1f}, *material);
    PartRecordFixture record;
    TestRig rig;
    TestPart part;
    part.m_actor = body;
    part.m_record = &record.record;

    struct Step
    {
        float x;
        bool changes;
        float expected[3]; // box, capsule, sphere order on the actor's shapes
    };
    // The extra offset is added to the recorded base of each shape, not to its current offset:
    // going from 0.05 to 0.08 puts the first shape at 0.09, not 0.14. Smaller, equal and
    // non-finite values are ignored. Zero is the one way down; it restores the bases, and a second
    // zero has nothing left to change.
    const Step steps[] = {
        {0.05f, true, {0.01f + 0.05f, 0.02f + 0.05f, 0.03f + 0.05f}},
        {0.02f, false, {}},
        {0.05f, false, {}},
        {NAN, false, {}},
        {INFINITY, false, {}},
        {0.08f, true, {0.01f + 0.08f, 0.02f + 0.08f, 0.03f + 0.08f}},
        {0.0f, true, {0.01f, 0.02f, 0.03f}},
        {0.0f, false, {}},
    };
    float applied = 0.0f;
    for (const Step& step : steps)
    {
        physics.clearLog();
        rig.setPartShapeValue(&part, step.x);
        const std::vector<std::string> calls = physics.logMatching("setContactOffset");
        // Counting the calls shows that an ignored value does not touch the shapes at all, which
        // comparing offsets alone could not prove.
        ASSERT_EQ(calls.size(), step.changes ? 3u : 0u) << step.x;
        if (step.changes)
            applied = step.x;
        EXPECT_EQ(part.m_extraContactOffset, applied) << step.x;
        if (!step.changes)
            continue;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(shapes[i]->contactOffset(), step.expected[i]) << step.x << " shape " << i;
        }
    }
}

TEST(PhysicsRigPhysX3, MaterialsFromRecords)
{
    pp::RecordingPhysics physics;
    // The braces hold the extra record: dynamic friction, friction combine mode, restitution
    // combine mode and the switch that disables strong friction. Mode 3 maps to Max, 2 to Multiply
    // and, in the next record, 1 to Min.
    MaterialRecordFixture full(0.8f, 0.1f, true, {0.6f, 3, 2, 1});
    pp::Material* m = KR::PhysicsRigPhysX3::createMaterial(physics, full.record);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->staticFriction(), 0.8f);
    EXPECT_FLOAT_EQ(m->dynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(m->restitution(), 0.1f);
    EXPECT_EQ(m->frictionCombineMode(), pp::CombineMode::Max);
    EXPECT_EQ(m->restitutionCombineMode(), pp::CombineMode::Multiply);
    EXPECT_EQ(m->flags() & pp::MaterialFlag::DisableStrongFriction, pp::MaterialFlag::DisableStrongFriction);
    // Pins the order of the calls as well as their values. The floats are logged with nine
    // significant digits, enough to identify each one exactly, so 0.8f appears as 0.800000012.
    const std::vector<std::string> expected = {
        "Physics.createMaterial(0.800000012,0.600000024,0.100000001) -> Material#1",
        "Material#1.setFrictionCombineMode(Max)",
        "Material#1.setRestitutionCombineMode(Multiply)",
        "Material#1.setFlag(0x2,true)",
    };
    EXPECT_EQ(physics.log(), expected);

    // Unknown combine modes are left average; no extra record: dynamic = static.
    MaterialRecordFixture odd(0.5f, 0.0f, true, {0.4f, 7, 1, 0});
    pp::Material* m2 = KR::PhysicsRigPhysX3::createMaterial(physics, odd.record);
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->frictionCombineMode(), pp::CombineMode::Average);
    EXPECT_EQ(m2->restitutionCombineMode(), pp::CombineMode::Min);
    // Strong friction kept on purpose: the layer anchors sticking contacts.
    EXPECT_EQ(m2->flags(), pp::MaterialFlag::AnchorFriction);
    MaterialRecordFixture bare(0.7f, 0.2f, false);
    pp::Material* m3 = KR::PhysicsRigPhysX3::createMaterial(physics, bare.record);
    ASSERT_NE(m3, nullptr);
    EXPECT_FLOAT_EQ(m3->dynamicFriction(), 0.7f);
    // Without the extra record no flag is set, unlike the record above, whose zero switch leads to
    // AnchorFriction.
    EXPECT_EQ(m3->flags(), 0u);
}

TEST(PhysicsRigPhysX3, DriveErrorsOnlyWhileDrivenAndSimulated)
{
    TestPart part;
    part.m_linearDriveError = 0.25f;
    part.m_angularDriveError = 0.5f;
    struct Case
    {
        uint8_t driven;
        bool kinematic;
        float linear;
        float angular;
    };
    // An error is reported only when the driven value is exactly 1 and the part is not kinematic.
    // The value 2 reads as zero, so the field must not be treated as a plain boolean.
    const Case cases[] = {{1, false, 0.25f, 0.5f}, {1, true, 0, 0}, {0, false, 0, 0}, {2, false, 0, 0}};
    for (const Case& c : cases)
    {
        part.m_driven = c.driven;
        part.kinematic = c.kinematic;
        EXPECT_EQ(part.getLinearDriveError(), c.linear);
        EXPECT_EQ(part.getAngularDriveError(), c.angular);
    }
    // What goes in is not what comes out: after mass 10 at (5, 5, 5), the part reports 2.5 and a
    // height of 2.
    part.setExtraMass(10.0f, {5, 5, 5});
    EXPECT_EQ(part.getAugmentedMass(), 2.5f);
    EXPECT_EQ(part.getAugmentedCOMPosition().y, 2.0f);
}

TEST(PhysicsRigPhysX3, ValidRotationToleranceOnScaledRotations)
{
    struct Case
    {
        float scale;
        bool valid;
    };
    // The squared axis lengths are 1.0201, 1.21 and 0.81, so 1.01 is about 0.02 off while 1.1 and
    // 0.9 are 0.21 and 0.19 off, on either side of the tolerance of 0.1.
    const Case cases[] = {{1.0f, true}, {1.01f, true}, {1.1f, false}, {0.9f, false}};
    QMP::Quat q(0.1f, 0.2f, 0.3f, 0.927362f);
    // Normalising first leaves the scale as the only cause of a rejected matrix.
    q.normalise();
    for (const Case& c : cases)
    {
        QMP::Matrix34 m = QMP::Matrix34::createFromQuat(q);
        m.xAxis = m.xAxis * c.scale;
        m.yAxis = m.yAxis * c.scale;
        m.zAxis = m.zAxis * c.scale;
        EXPECT_EQ(m.isValidTM3x3(0.1f), c.valid) << c.scale;
    }
}

} // namespace
} // namespace physx3test
