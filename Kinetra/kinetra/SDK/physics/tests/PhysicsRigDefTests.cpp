#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsRigWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using KinetraTools::Bytes;

KinetraTools::PhysicsRigDefDesc threePartRig()
{
    KinetraTools::PhysicsRigDefDesc d;
    d.rootPart = 0;
    d.parts = {{"Hips", 1}, {"Spine", 2}, {"LeftArm", 0}};
    KinetraTools::PhysicsJointDesc spine;
    spine.parentPart = 0;
    spine.childPart = 1;
    spine.limits = {0.5f, 0.3f, -0.4f, 0.6f};
    KinetraTools::PhysicsJointDesc arm;
    arm.kind = 1;
    arm.parentPart = 1;
    arm.childPart = 2;
    d.joints = {spine, arm};
    d.trajectoryParts = {0, 1};
    d.materials = 2;
    d.tableRecords = 1;
    return d;
}

// An asset in its own 16-aligned block.
struct Asset
{
    explicit Asset(const Bytes& bytes)
        : size(uint32_t(bytes.size())), data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Asset() { std::free(data); }
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;
    KR::PhysicsRigDef* def() { return reinterpret_cast<KR::PhysicsRigDef*>(data); }
    Bytes bytes() const { return Bytes(data, data + size); }
    uint32_t size;
    uint8_t* data;
};

uint32_t u32AtPhysicsRigDef(const Bytes& b, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void putU32PhysicsRigDef(Bytes& b, uint32_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

TEST(PhysicsRigDef, LocatesAndDislocatesByteForByte)
{
    const Bytes original = KinetraTools::writePhysicsRigDef(threePartRig());
    Asset asset(original);
    ASSERT_TRUE(asset.def()->locate(asset.size));
    KR::PhysicsRigDef& def = *asset.def();
    EXPECT_EQ(def.getNumParts(), 3u);
    EXPECT_EQ(def.getNumJoints(), 2u);
    EXPECT_EQ(def.getNumMaterials(), 2u);
    EXPECT_STREQ(def.getPart(2)->getName(), "LeftArm");
    EXPECT_EQ(def.getTrajectoryPartIndex(1), 1);
    EXPECT_EQ(def.getJoint(1)->m_parentPartIndex, 1);
    EXPECT_EQ(def.getJoint(1)->m_childPartIndex, 2);
    const KR::PhysicsJointLimits limits = def.getJoint(0)->getLimits();
    EXPECT_FLOAT_EQ(limits.m_swing2, 0.3f);
    EXPECT_FLOAT_EQ(limits.m_twistHigh, 0.6f);
    EXPECT_EQ(def.getJoint(1)->getLimits().m_swing1, 0.0f); // kind 1 carries none
    // Shapes lead to their part's name; joint data lies behind its record.
    EXPECT_EQ(def.getPart(1)->m_shapes[0][1].m_data.get(), reinterpret_cast<const uint8_t*>(def.getPart(1)->getName()));
    EXPECT_GT(def.getJoint(0)->m_jointExtra.get(), reinterpret_cast<const uint8_t*>(def.getJoint(0)));

    def.dislocate();
    EXPECT_EQ(asset.bytes(), original);
}

TEST(PhysicsRigDef, PartNamesExactAndContained)
{
    Asset asset(KinetraTools::writePhysicsRigDef(threePartRig()));
    ASSERT_TRUE(asset.def()->locate(asset.size));
    const KR::PhysicsRigDef& def = *asset.def();
    EXPECT_EQ(def.getPartIndexFromName("Spine", false), 1);
    EXPECT_EQ(def.getPartIndexFromName("Character_Spine_01", false), -1);
    EXPECT_EQ(def.getPartIndexFromName("Character_Spine_01", true), 1);
    EXPECT_EQ(def.getPartIndexFromName("Spin", true), -1);
    EXPECT_EQ(def.getPartIndexFromName(nullptr, true), -1);
}

struct PhysicsRigDefRefusal
{
    const char* name;
    std::function<void(Bytes&)> corrupt;
    uint32_t size; // 0: the whole image
};

KinetraTools::PhysicsRigDefDesc groupedRig()
{
    KinetraTools::PhysicsRigDefDesc d = threePartRig();
    d.collisionSets = {{{0, 2}, true}, {{}, false}, {{1}, false}};
    return d;
}

TEST(PhysicsRigDef, PartGroupsListTheirParts)
{
    const Bytes original = KinetraTools::writePhysicsRigDef(groupedRig());
    Asset asset(original);
    ASSERT_TRUE(asset.def()->locate(asset.size));
    const KR::PhysicsRigDef& def = *asset.def();
    ASSERT_EQ(def.getNumPartGroups(), 3u);
    ASSERT_EQ(def.getPartGroupNumParts(0), 2u);
    EXPECT_EQ(def.getPartGroupParts(0)[0], 0);
    EXPECT_EQ(def.getPartGroupParts(0)[1], 2);
    EXPECT_EQ(def.getPartGroup(0)->m_flags & 1, 1);
    EXPECT_EQ(def.getPartGroupNumParts(1), 0u);
    ASSERT_EQ(def.getPartGroupNumParts(2), 1u);
    EXPECT_EQ(def.getPartGroupParts(2)[0], 1);
    asset.def()->dislocate();
    EXPECT_EQ(asset.bytes(), original);
}

TEST(PhysicsRigDef, PartGroupsMayShareTheirIndices)
{
    Bytes bytes = KinetraTools::writePhysicsRigDef(groupedRig());
    const uint32_t groups = u32AtPhysicsRigDef(bytes, 96);
    putU32PhysicsRigDef(bytes, groups + 24, u32AtPhysicsRigDef(bytes, groups)); // group 2 lists group 0's first index
    Asset asset(bytes);
    ASSERT_TRUE(asset.def()->locate(asset.size));
    EXPECT_EQ(asset.def()->getPartGroupParts(2), asset.def()->getPartGroupParts(0));
    asset.def()->dislocate();
    EXPECT_EQ(asset.bytes(), bytes);
}

TEST(PhysicsRigDef, RefusesBadPartGroupsAndKeepsTheBytes)
{
    const Bytes good = KinetraTools::writePhysicsRigDef(groupedRig());
    const uint32_t groups = u32AtPhysicsRigDef(good, 96);
    const uint32_t indices = u32AtPhysicsRigDef(good, groups);
    const PhysicsRigDefRefusal cases[] = {
        {"index past the parts", [&](Bytes& b) { putU32PhysicsRigDef(b, indices + 4, 3); }, 0},
        {"negative index", [&](Bytes& b) { putU32PhysicsRigDef(b, indices, 0xFFFFFFFF); }, 0},
        {"negative count", [&](Bytes& b) { putU32PhysicsRigDef(b, groups + 4, 0xFFFFFFFF); }, 0},
        {"count without a list", [&](Bytes& b) { putU32PhysicsRigDef(b, groups + 12 + 4, 1); }, 0},
        {"list past the end", [&](Bytes& b) { putU32PhysicsRigDef(b, groups + 4, 0x20000000); }, 0},
        {"misaligned list", [&](Bytes& b) { putU32PhysicsRigDef(b, groups, indices + 2); }, 0},
        {"group count too large", [](Bytes& b) { putU32PhysicsRigDef(b, 80, 0x20000000); }, 0},
        // The root part index (0) reads as a valid part, but locate would
        // read it under two roles.
        {"list over the root part index", [&](Bytes& b) {
             putU32PhysicsRigDef(b, groups, 64);
             putU32PhysicsRigDef(b, groups + 4, 1);
         }, 0},
        // An absent part offset (0) reads as a valid part too.
        {"list over a part's offset field", [&](Bytes& b) {
             putU32PhysicsRigDef(b, groups, u32AtPhysicsRigDef(b, 112) + 72);
             putU32PhysicsRigDef(b, groups + 4, 1);
         }, 0},
    };
    for (const PhysicsRigDefRefusal& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.corrupt(bytes);
        Asset asset(bytes);
        EXPECT_FALSE(asset.def()->locate(c.size == 0 ? uint32_t(bytes.size()) : c.size));
        EXPECT_EQ(asset.bytes(), bytes);
    }
}

TEST(PhysicsRigDef, RefusesBadDefinitionsAndKeepsTheBytes)
{
    const Bytes good = KinetraTools::writePhysicsRigDef(threePartRig());
    const uint32_t parts = u32AtPhysicsRigDef(good, 112);
    const uint32_t joints = u32AtPhysicsRigDef(good, 116);
    const uint32_t joint0 = u32AtPhysicsRigDef(good, joints);
    const uint32_t joint1 = u32AtPhysicsRigDef(good, joints + 4);
    const PhysicsRigDefRefusal cases[] = {
        {"shorter than the header", [](Bytes&) {}, 100},
        {"cut before the last joint record", [](Bytes&) {}, 0xFFFFFFFF},
        {"part records beyond the end", [](Bytes& b) { putU32PhysicsRigDef(b, 112, uint32_t(b.size()) - 64); }, 0},
        {"part count too large", [](Bytes& b) { putU32PhysicsRigDef(b, 104, 0x10000000); }, 0},
        {"joint of unknown kind", [&](Bytes& b) { putU32PhysicsRigDef(b, joint0 + 160, 2); }, 0},
        {"joint child part out of range", [&](Bytes& b) { putU32PhysicsRigDef(b, joint1 + 168, 3); }, 0},
        {"joint parent part negative", [&](Bytes& b) { putU32PhysicsRigDef(b, joint0 + 164, 0xFFFFFFFF); }, 0},
        {"trajectory part out of range", [](Bytes& b) { putU32PhysicsRigDef(b, u32AtPhysicsRigDef(b, 100) + 4, 7); }, 0},
        {"two joints share one record", [&](Bytes& b) { putU32PhysicsRigDef(b, joints + 4, joint0); }, 0},
        {"joint data beyond the end", [&](Bytes& b) { putU32PhysicsRigDef(b, joint0 + 172, 0x7FFFFFF0); }, 0},
        {"joint offset at itself", [&](Bytes& b) { putU32PhysicsRigDef(b, joint0 + 172, 172); }, 0},
        {"shape count too large", [&](Bytes& b) { putU32PhysicsRigDef(b, parts + 128 + 108, 0x01000000); }, 0},
        {"name without its end", [&](Bytes& b) {
             putU32PhysicsRigDef(b, parts + 124, uint32_t(b.size()) - 1);
             b.back() = 'x';
         }, 0},
        {"misaligned joint record", [&](Bytes& b) { putU32PhysicsRigDef(b, joints, joint0 + 2); }, 0},
    };
    for (const PhysicsRigDefRefusal& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.corrupt(bytes);
        uint32_t size = c.size == 0 ? uint32_t(bytes.size()) : c.size;
        if (c.size == 0xFFFFFFFF)
            size = joint1 + 100;
        Asset asset(bytes);
        EXPECT_FALSE(asset.def()->locate(size));
        EXPECT_EQ(asset.bytes(), bytes);
    }
}

TEST(PhysicsRigDef, LocatorRefusesThroughTheSameChecks)
{
    Bytes bytes = KinetraTools::writePhysicsRigDef(threePartRig());
    putU32PhysicsRigDef(bytes, u32AtPhysicsRigDef(bytes, u32AtPhysicsRigDef(bytes, 116)) + 160, 9);
    Asset asset(bytes);
    EXPECT_FALSE(KR::locatePhysicsRigDefAsset(KR::kAssetTypePhysicsRigDef, asset.data, asset.size));
    EXPECT_EQ(asset.bytes(), bytes);
}

} // namespace
