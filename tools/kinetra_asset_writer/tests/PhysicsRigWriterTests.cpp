// Physics rig definitions and anim-to-physics maps from JSON: the bytes sit
// where the stored layouts say, they locate through the runtime's checks, and
// bad descriptions are refused with their JSON path.

#include "AssetWriter.h"
#include "BundleDump.h"
#include "PhysicsRigWriter.h"

#include "PhysicsLayer/PhysicsRigDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using KinetraTools::Bytes;

uint32_t u32(const Bytes& b, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float f32(const Bytes& b, uint32_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

const char* kRig = R"({"assets": [{"id": 7, "physicsRigDef": {
    "rootOffset": {"position": [0, 0.1, 0], "attitude": [0, 0, 0, 1]},
    "rootPart": 0,
    "parts": [{"name": "Pelvis", "shapes": 1}, {"name": "Spine"}, {"name": "Head"}],
    "joints": [{"parent": 0, "child": 1, "limits": [0.5, 0.3, -0.2, 0.4],
                "childFrame": {"position": [0, -0.1, 0], "attitude": [0, 0, 0.70710678, 0.70710678]}},
               {"kind": 1, "parent": 1, "child": 2}],
    "trajectoryParts": [0, 1], "materials": 1}}]})";

Bytes onlyAsset(const std::string& json, uint32_t* outType = nullptr)
{
    KinetraTools::BundleDescription d;
    std::string error;
    EXPECT_TRUE(KinetraTools::readBundleDescription(json, d, error)) << error;
    if (d.assets.size() != 1)
        return {};
    if (outType)
        *outType = d.assets[0].type;
    return d.assets[0].data;
}

TEST(PhysicsRigWriter, DefinitionLayout)
{
    uint32_t type = 0;
    const Bytes rig = onlyAsset(kRig, &type);
    ASSERT_GE(rig.size(), 120u);
    EXPECT_EQ(type, 6u);
    EXPECT_FLOAT_EQ(f32(rig, 52), 0.1f); // root offset translation y
    EXPECT_EQ(u32(rig, 64), 0u);
    EXPECT_EQ(u32(rig, 84), 2u);  // trajectory parts
    EXPECT_EQ(u32(rig, 88), 1u);  // materials
    EXPECT_EQ(u32(rig, 104), 3u); // parts
    EXPECT_EQ(u32(rig, 108), 2u); // joints
    const uint32_t trajectory = u32(rig, 100);
    EXPECT_EQ(u32(rig, trajectory + 4), 1u);
    const uint32_t parts = u32(rig, 112);
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.data() + u32(rig, parts + 128 + 124)), "Spine");
    EXPECT_EQ(u32(rig, parts + 108), 1u); // the pelvis's shape
    const uint32_t joint0 = u32(rig, u32(rig, 116));
    EXPECT_EQ(u32(rig, joint0 + 160), 0u);
    EXPECT_EQ(u32(rig, joint0 + 168), 1u);
    EXPECT_FLOAT_EQ(f32(rig, joint0 + 204), -0.2f); // lower twist
    EXPECT_NEAR(f32(rig, joint0 + 64 + 4), 1.0f, 1e-6f); // child frame X row: (0, 1, 0)
    EXPECT_FLOAT_EQ(f32(rig, joint0 + 64 + 52), -0.1f);
    const uint32_t joint1 = u32(rig, u32(rig, 116) + 4);
    EXPECT_EQ(u32(rig, joint1 + 160), 1u);
    EXPECT_EQ(u32(rig, joint1 + 164), 1u);
}

TEST(PhysicsRigWriter, DefinitionLocatesThroughTheRuntime)
{
    const Bytes rig = onlyAsset(kRig);
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, (rig.size() + 15) & ~size_t(15)));
    std::memcpy(block, rig.data(), rig.size());
    auto* def = reinterpret_cast<KR::PhysicsRigDef*>(block);
    ASSERT_TRUE(def->locate(uint32_t(rig.size())));
    EXPECT_EQ(def->getPartIndexFromName("Head", false), 2);
    EXPECT_FLOAT_EQ(def->getJoint(0)->getLimits().m_swing2, 0.3f);
    def->dislocate();
    EXPECT_EQ(0, std::memcmp(block, rig.data(), rig.size()));
    std::free(block);
}

TEST(PhysicsRigWriter, DumpReadsTheDefinitionBack)
{
    Bytes bundle;
    std::string error;
    ASSERT_TRUE(KinetraTools::writeBundleFromJson(kRig, bundle, error)) << error;
    std::string text;
    ASSERT_TRUE(KinetraTools::dumpBundle(bundle, text, error)) << error;
    EXPECT_NE(text.find("physics rig: 3 parts, 2 joints"), std::string::npos) << text;
    EXPECT_NE(text.find("joint 0 kind 0 parts 0-1 limits 0.5 0.3 -0.2 0.4"), std::string::npos) << text;
    // A corrupted definition is refused by its locate, not read.
    Bytes bad = bundle;
    const uint32_t data = 48;
    const uint32_t joint0 = u32(bad, data + u32(bad, data + 116));
    bad[data + joint0 + 160] = 5;
    ASSERT_TRUE(KinetraTools::dumpBundle(bad, text, error)) << error;
    EXPECT_NE(text.find("refused by its locate"), std::string::npos) << text;
}

struct BadCase
{
    const char* json;
    const char* path;
};

TEST(PhysicsRigWriter, RefusesBadDescriptionsWithTheirPath)
{
    const BadCase cases[] = {
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a"}, {"name": "b"}],
            "joints": [{"parent": 0, "child": 2}]}}]})", "$.assets[0].physicsRigDef.joints[0].child"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a"}, {"name": "b"}],
            "joints": [{"kind": 2, "parent": 0, "child": 1}]}}]})", "$.assets[0].physicsRigDef.joints[0].kind"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a"}, {"name": "b"}],
            "joints": [{"kind": 1, "parent": 0, "child": 1, "limits": [0, 0, 0, 0]}]}}]})",
         "$.assets[0].physicsRigDef.joints[0]"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a"}], "trajectoryParts": [1]}}]})",
         "$.assets[0].physicsRigDef.trajectoryParts"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [], "colour": 1}}]})", "$.assets[0].physicsRigDef"},
        {R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}], "outputCPTables": [[]],
            "semanticLookupTables": [{"nodeType": 9, "entries": {"ANIM_TO_PHYSICS_MAP": 0}}],
            "nodes": [{"type": 9, "queuingTable": 0, "attribs": [
              {"animToPhysicsMap": {"channels": 4, "partChannels": [1, 1]}}]}]}}]})",
         "$.assets[0].networkDef.nodes[0].attribs[0].animToPhysicsMap.partChannels[1]"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.json);
        KinetraTools::BundleDescription d;
        std::string error;
        EXPECT_FALSE(KinetraTools::readBundleDescription(c.json, d, error));
        EXPECT_EQ(error.rfind(c.path, 0), 0u) << error;
        EXPECT_TRUE(d.assets.empty());
    }
}

} // namespace
