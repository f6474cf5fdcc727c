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
#include <string>

namespace {

using KinetraTools::Bytes;

// Copies four bytes instead of casting the pointer, so a field can be read wherever it falls in
// the byte buffer. The value is taken in the machine's own byte order, and nothing checks that `at
// + 4` stays inside the buffer. Tests therefore assert a minimum size before reading the fixed
// header, then follow the offsets stored there.
uint32_t u32PhysicsRigWriter(const Bytes& b, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Reads the same four bytes as the integer helper but keeps them as a float's bit pattern, with no
// numeric conversion. Using it on an integer field would give a meaningless small number, so the
// choice of helper states the expected type of the field.
float f32PhysicsRigWriter(const Bytes& b, uint32_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The numbers here are repeated in the tests that use this rig, including the dump's exact text,
// so change them together. Joint 0 leaves out its kind, which must then read as 0, and joint 1 has
// kind 1 and no limits, because limits on a joint of kind 1 are refused. The pelvis gives its
// shapes as a bare count rather than describing them.
const char* kRig = R"({"assets": [{"id": 7, "physicsRigDef": {
    "rootOffset": {"position": [0, 0.1, 0], "attitude": [0, 0, 0, 1]},
    "rootPart": 0,
    "parts": [{"name": "Pelvis", "shapes": 1}, {"name": "Spine"}, {"name": "Head"}],
    "joints": [{"parent": 0, "child": 1, "limits": [0.5, 0.3, -0.2, 0.4],
                "childFrame": {"position": [0, -0.1, 0], "attitude": [0, 0, 0.70710678, 0.70710678]}},
               {"kind": 1, "parent": 1, "child": 2}],
    "trajectoryParts": [0, 1], "materials": 1}}]})";

// Parses the JSON and hands back the bytes of its single asset. It checks with EXPECT because
// googletest's ASSERT macros need a function that returns void. On a failed read, or with any
// number of assets other than one, the result is empty and `outType` keeps the caller's value.
Bytes onlyAssetPhysicsRigWriter(const std::string& json, uint32_t* outType = nullptr)
{
    KinetraTools::BundleDescription d;
    std::string error;
    EXPECT_TRUE(KinetraTools::readBundleDescription(json, d, error)) << error;
    // Guards the indexing below: after a failed read the list may be empty.
    if (d.assets.size() != 1)
        return {};
    if (outType)
        *outType = d.assets[0].type;
    return d.assets[0].data;
}

// Walks the stored definition by hand. The header holds counts and offsets, and the offsets
// followed here count from the start of the asset. Parts lie side by side in records of 128 bytes,
// while joints are reached through a table of offsets, so finding a joint takes one more read than
// finding a part.
TEST(PhysicsRigWriter, DefinitionLayout)
{
    uint32_t type = 0;
    const Bytes rig = onlyAssetPhysicsRigWriter(kRig, &type);
    // The last header field read below is the joint table's offset at 116, which ends at byte 120.
    ASSERT_GE(rig.size(), 120u);
    EXPECT_EQ(type, 6u);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, 52), 0.1f); // root offset translation y
    EXPECT_EQ(u32PhysicsRigWriter(rig, 64), 0u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, 84), 2u);  // trajectory parts
    EXPECT_EQ(u32PhysicsRigWriter(rig, 88), 1u);  // materials
    EXPECT_EQ(u32PhysicsRigWriter(rig, 104), 3u); // parts
    EXPECT_EQ(u32PhysicsRigWriter(rig, 108), 2u); // joints
    const uint32_t trajectory = u32PhysicsRigWriter(rig, 100);
    // Entries are four bytes wide, so this is the second of `[0, 1]`.
    EXPECT_EQ(u32PhysicsRigWriter(rig, trajectory + 4), 1u);
    const uint32_t parts = u32PhysicsRigWriter(rig, 112);
    // Skips one 128-byte part record to reach part 1, then follows the name offset stored at 124
    // within it. STREQ also needs the stored name to end in a zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.data() + u32PhysicsRigWriter(rig, parts + 128 + 124)), "Spine");
    EXPECT_EQ(u32PhysicsRigWriter(rig, parts + 108), 1u); // the pelvis's shape
    // Two steps: the header's field at 116 gives the table, and the table's first entry gives
    // joint 0. Within the joint, 160 holds the kind, 164 the parent and 168 the child.
    const uint32_t joint0 = u32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, 116));
    EXPECT_EQ(u32PhysicsRigWriter(rig, joint0 + 160), 0u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, joint0 + 168), 1u);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, joint0 + 204), -0.2f); // lower twist
    // The child frame is stored as a matrix starting at 64. Its attitude is a quarter turn about
    // z, so the X row's y component is 2 * 0.70710678 * 0.70710678, which is about 1. The rounded
    // input is why this compares with a tolerance.
    EXPECT_NEAR(f32PhysicsRigWriter(rig, joint0 + 64 + 4), 1.0f, 1e-6f); // child frame X row: (0, 1, 0)
    // The translation is the matrix's fourth row, at 48, so its y component sits at 48 + 4 = 52.
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, joint0 + 64 + 52), -0.1f);
    const uint32_t joint1 = u32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, 116) + 4);
    EXPECT_EQ(u32PhysicsRigWriter(rig, joint1 + 160), 1u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, joint1 + 164), 1u);
}

// Runs the runtime's own `locate` on the written bytes, then undoes it. Getting the original bytes
// back after `dislocate` shows that the pair is an exact round trip for this definition.
TEST(PhysicsRigWriter, DefinitionLocatesThroughTheRuntime)
{
    const Bytes rig = onlyAssetPhysicsRigWriter(kRig);
    // `aligned_alloc` wants a size that is a multiple of the alignment, so the size is rounded up:
    // 120 would become 128. The extra bytes are never initialised, which is why `locate` and the
    // comparison both use the unrounded size. Working on a copy keeps `rig` as the reference to
    // compare with.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, (rig.size() + 15) & ~size_t(15)));
    std::memcpy(block, rig.data(), rig.size());
    auto* def = reinterpret_cast<KR::PhysicsRigDef*>(block);
    ASSERT_TRUE(def->locate(uint32_t(rig.size())));
    EXPECT_EQ(def->getPartIndexFromName("Head", false), 2);
    // The second of the four limits in the description, after 0.5.
    EXPECT_FLOAT_EQ(def->getJoint(0)->getLimits().m_swing2, 0.3f);
    // Must come before the comparison, which expects the stored form and not the located one.
    def->dislocate();
    EXPECT_EQ(0, std::memcmp(block, rig.data(), rig.size()));
    std::free(block);
}

// Checks the dump's wording for a good definition, then damages one field in the bundle and checks
// that the dump reports the refusal while still succeeding as a whole.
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
    // The asset's bytes begin 48 bytes into this bundle. Offsets stored in the asset don't include
    // that, so `data` is added again at each step.
    const uint32_t data = 48;
    const uint32_t joint0 = u32PhysicsRigWriter(bad, data + u32PhysicsRigWriter(bad, data + 116));
    // Overwrites the low byte of joint 0's kind, turning 0 into 5. The counts and offsets stay
    // intact, so the kind is the only thing `locate` can object to.
    bad[data + joint0 + 160] = 5;
    ASSERT_TRUE(KinetraTools::dumpBundle(bad, text, error)) << error;
    EXPECT_NE(text.find("refused by its locate"), std::string::npos) << text;
}

// A rig whose parts carry shapes, bodies, materials, collision sets and a
// driven joint: each value sits where the physics kit reads it, and the
// definition still locates and dislocates to the same bytes.
const char* kDescribedRig = R"({"assets": [{"id": 7, "physicsRigDef": {
    "parts": [{"name": "Pelvis", "pose": {"position": [0, 0.5, 0], "attitude": [0, 0, 0, 1]},
               "angularDamping": 0.05, "linearDamping": 0.01,
               "body": {"maxAngularVelocity": 20, "positionIterations": 8, "velocityIterations": 3},
               "boxes": [{"halfExtents": [0.1, 0.05, 0.08], "density": 900, "material": 1, "contactOffset": 0.01}]},
              {"name": "Thigh", "capsules": [{"radius": 0.04, "height": 0.3, "density": 1000,
                                              "pose": {"position": [0, -0.15, 0], "attitude": [0.70710678, 0, 0, 0.70710678]}}],
               "spheres": [{"radius": 0.05, "creationIndex": 0}]}],
    "joints": [{"parent": 0, "child": 1, "limits": [0.5, 0.4, -0.3, 0.3],
                "parentFrame": {"position": [0.1, 0, 0], "attitude": [0, 0, 0.70710678, 0.70710678]},
                "drive": {"damping": 2.5, "stiffness": 40, "values": [1, 2, 3, 4], "words": [5, 6, 7, 8]}}],
    "materials": [{"staticFriction": 0.9, "dynamicFriction": 0.7, "restitution": 0.1},
                  {"staticFriction": 0.5, "frictionCombine": 3, "disableStrongFriction": true}],
    "collisionSets": [{"parts": [0, 1], "alwaysActive": true}]}}]})";

// Follows the offsets from the header to the parts, and from those to bodies, shapes, materials,
// collision sets and the joint's drive. Most expected values differ from their neighbours, so a
// field written in the wrong place tends to show up as a wrong number.
TEST(PhysicsRigWriter, DescribedPartsShapesMaterialsAndDrives)
{
    const Bytes rig = onlyAssetPhysicsRigWriter(kDescribedRig);
    ASSERT_GE(rig.size(), 120u);
    const uint32_t parts = u32PhysicsRigWriter(rig, 112);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, parts + 52), 0.5f); // initial pose translation y
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, parts + 84), 0.05f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, parts + 88), 0.01f);
    // The body is a separate record reached through an offset in the part, with the maximum
    // angular velocity first and the position iterations at 8.
    const uint32_t body = u32PhysicsRigWriter(rig, parts + 92);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, body), 20.0f);
    EXPECT_EQ(u32PhysicsRigWriter(rig, body + 8), 8u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, parts + 112), 1u); // one box
    // The half extents start at 80, so 84 is the y value, 0.05. The contact offset isn't in the
    // box itself: the field at 76 leads to another record that holds it at 4.
    const uint32_t box = u32PhysicsRigWriter(rig, parts + 100);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, box + 68), 900.0f);
    EXPECT_EQ(u32PhysicsRigWriter(rig, box + 72), 1u);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, box + 84), 0.05f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, box + 76) + 4), 0.01f); // contact offset
    const uint32_t thigh = parts + 128;
    EXPECT_EQ(u32PhysicsRigWriter(rig, thigh + 108), 1u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, thigh + 116), 1u);
    const uint32_t capsule = u32PhysicsRigWriter(rig, thigh + 104);
    // The reading order is not the order in the text. The JSON lists the thigh's capsule before
    // its sphere, yet the sphere holds index 0 and the capsule gets 1, because spheres are counted
    // first.
    EXPECT_EQ(u32PhysicsRigWriter(rig, capsule + 64), 1u); // shapes without an index take their reading order
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, capsule + 84), 0.3f);
    // The capsule's attitude is a quarter turn about x. The z row begins at 32, so its y component
    // at 36 is -2 * 0.70710678 * 0.70710678, about -1.
    EXPECT_NEAR(f32PhysicsRigWriter(rig, capsule + 36), -1.0f, 1e-6f); // record z row = (0, -1, 0): the capsule axis
    // Material records are 12 bytes long: restitution is at 4, and at 8 is an offset to a separate
    // friction record. That record starts with the dynamic friction and has the combine mode at 4
    // and the strong friction switch at 12. The second material is therefore reached through
    // `materials + 12 + 8`.
    const uint32_t materials = u32PhysicsRigWriter(rig, 92);
    EXPECT_EQ(u32PhysicsRigWriter(rig, 88), 2u);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, materials + 4), 0.1f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, materials + 8)), 0.7f);
    EXPECT_EQ(u32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, materials + 12 + 8) + 4), 3u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, materials + 12 + 8) + 12), 1u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, 80), 1u);
    // A collision set starts with the offset of its part list, followed by the part count and the
    // always active flag. The last of these checks reads the list's second entry, part 1.
    const uint32_t set = u32PhysicsRigWriter(rig, 96);
    EXPECT_EQ(u32PhysicsRigWriter(rig, set + 4), 2u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, set + 8), 1u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, set) + 4), 1u);
    const uint32_t joint = u32PhysicsRigWriter(rig, u32PhysicsRigWriter(rig, 116));
    EXPECT_NEAR(f32PhysicsRigWriter(rig, joint + 128 + 8), 0.70710678f, 1e-6f); // parent frame rotation z
    // The description gives no child frame, so an identity rotation is expected, whose w is 1.
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, joint + 144 + 12), 1.0f);           // child frame rotation w
    // Unlike the other offsets followed in this test, the drive's offset counts from the joint's
    // own start, so the joint is added back. Leaving that out would read some unrelated part of
    // the asset.
    const uint32_t drive = joint + u32PhysicsRigWriter(rig, joint + 188);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, drive + 16), 2.5f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(rig, drive + 20), 40.0f);
    // The last of the four `words`, `[5, 6, 7, 8]`.
    EXPECT_EQ(u32PhysicsRigWriter(rig, drive + 36), 8u);
    EXPECT_EQ(u32PhysicsRigWriter(rig, drive + 40), 1u);

    // Repeats the round trip on a definition with nested records, so the offsets to bodies,
    // shapes, friction data and the drive must be restored exactly as well.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, (rig.size() + 15) & ~size_t(15)));
    std::memcpy(block, rig.data(), rig.size());
    auto* def = reinterpret_cast<KR::PhysicsRigDef*>(block);
    ASSERT_TRUE(def->locate(uint32_t(rig.size())));
    EXPECT_EQ(def->getPartIndexFromName("Thigh", false), 1);
    def->dislocate();
    EXPECT_EQ(0, std::memcmp(block, rig.data(), rig.size()));
    std::free(block);
}

// Checks the controller's field positions, then dumps a bundle that holds a complete definition
// next to a truncated one.
TEST(PhysicsRigWriter, CharacterControllerDefinition)
{
    uint32_t type = 0;
    const Bytes def = onlyAssetPhysicsRigWriter(R"({"assets": [{"id": 3, "characterControllerDef": {"height": 0.7, "radius": 0.15,
        "skinWidth": 0.01, "stepHeight": 0.2, "maxPushForce": 50, "maxSlopeAngle": 40}}]})", &type);
    EXPECT_EQ(type, 7u);
    // The slope angle at 32 is the last field and ends at byte 36.
    ASSERT_GE(def.size(), 36u);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(def, 4), 0.7f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(def, 16), 0.15f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(def, 20), 0.01f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(def, 24), 0.2f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(def, 28), 50.0f);
    EXPECT_FLOAT_EQ(f32PhysicsRigWriter(def, 32), 40.0f);
    // The words at 0 and 8 have no key in the description and must be written as zero.
    EXPECT_EQ(u32PhysicsRigWriter(def, 0), 0u);
    EXPECT_EQ(u32PhysicsRigWriter(def, 8), 0u);

    Bytes bundle;
    std::string error;
    // The second asset gives its type and raw bytes directly. The writer accepts the four bytes
    // without checking them as a controller, so the fault only appears when the dump tries to
    // locate them.
    ASSERT_TRUE(KinetraTools::writeBundleFromJson(R"({"assets": [{"id": 3, "characterControllerDef": {"height": 0.7,
        "radius": 0.15, "skinWidth": 0.01, "stepHeight": 0.2, "maxPushForce": 50, "maxSlopeAngle": 40}},
        {"id": 4, "type": 7, "bytes": [0, 0, 0, 0]}]})", bundle, error)) << error;
    std::string text;
    ASSERT_TRUE(KinetraTools::dumpBundle(bundle, text, error)) << error;
    EXPECT_NE(text.find("character controller: height 0.7 radius 0.15 skin width 0.01 step height 0.2 push force 50 "
                        "slope 40 degrees"),
              std::string::npos)
        << text;
    // A definition too short for its values is refused by the runtime.
    EXPECT_NE(text.find("refused by its locate"), std::string::npos) << text;
}

// One refused description, with the JSON path that its error message must begin with.
struct BadCase
{
    const char* json;
    const char* path;
};

TEST(PhysicsRigWriter, RefusesBadDescriptionsWithTheirPath)
{
    // Rules shown here include: with two parts, a child index of 2 is already out of range; two
    // parts can't share an animation channel; a creation index must be below 32; and an unknown
    // key is refused. The explicit index 0 on a capsule fails because the sphere, counted first,
    // has already taken 0. Where a rule involves several fields, the path names the object that
    // holds them, as with limits on a joint of kind 1.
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
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a", "spheres": [{"radius": 0.1, "material": 1}]}],
            "materials": [{}]}}]})", "$.assets[0].physicsRigDef.parts[0]"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a", "boxes": [{"halfExtents": [1, 1]}]}]}}]})",
         "$.assets[0].physicsRigDef.parts[0].boxes[0].halfExtents"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a", "spheres": [{"radius": 0.1, "density": 0}]}]}}]})",
         "$.assets[0].physicsRigDef.parts[0].spheres[0]"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a", "boxes": [{"halfExtents": [1, 0, 1]}]}]}}]})",
         "$.assets[0].physicsRigDef.parts[0].boxes[0]"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a", "spheres": [{"radius": 0.1}],
            "capsules": [{"radius": 0.1, "height": 0.2, "creationIndex": 0}]}]}}]})",
         "$.assets[0].physicsRigDef.parts[0].capsules[0]"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a", "spheres": [{"radius": 0.1, "creationIndex": 32}]}]}}]})",
         "$.assets[0].physicsRigDef.parts[0].spheres[0].creationIndex"},
        {R"({"assets": [{"id": 1, "physicsRigDef": {"parts": [{"name": "a"}], "collisionSets": [{"parts": [1]}]}}]})",
         "$.assets[0].physicsRigDef.collisionSets[0].parts"},
        {R"({"assets": [{"id": 1, "characterControllerDef": {"height": 0, "radius": 0.2, "skinWidth": 0,
            "stepHeight": 0, "maxPushForce": 0, "maxSlopeAngle": 45}}]})", "$.assets[0].characterControllerDef"},
        {R"({"assets": [{"id": 1, "characterControllerDef": {"height": 1, "radius": 0.2}}]})",
         "$.assets[0].characterControllerDef.skinWidth"},
    };
    for (const BadCase& c : cases)
    {
        // Prints the description with any failure, since the cases share the same assertions.
        SCOPED_TRACE(c.json);
        KinetraTools::BundleDescription d;
        std::string error;
        EXPECT_FALSE(KinetraTools::readBundleDescription(c.json, d, error));
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix. The message may continue after the path, and a path that stops at an outer
        // object also matches errors from deeper inside it.
        EXPECT_EQ(error.rfind(c.path, 0), 0u) << error;
        // A refused description must not leave partly read assets behind for a caller to use.
        EXPECT_TRUE(d.assets.empty());
    }
}

} // namespace

namespace {

// There is no range check here either; the callers assert the record's exact size first.
uint8_t u8(const Bytes& b, uint32_t at)
{
    return b[at];
}

} // namespace

// The physics node reads its two definitions by byte position; every field
// must sit where the node reads it and the record must cover the last one.
TEST(PhysicsRigWriter, PhysicsNodeDefinitionsLayout)
{
    KinetraTools::PhysicsNodeDefDesc def;
    def.collision = true;
    def.hasInput = true;
    def.momentum = true;
    def.rootControl = 1;
    def.method = 4;
    const Bytes node = KinetraTools::writePhysicsNodeDefAttrib(def);
    ASSERT_EQ(node.size(), 32u);
    // The attribute's type number occupies the low 16 bits of the first word; the mask keeps the
    // upper half out of the comparison.
    EXPECT_EQ(u32PhysicsRigWriter(node, 0) & 0xFFFFu, 54u);
    // Three switches are set above and three bytes are 1; the ones left unset must be written as
    // 0. The six bytes end at 22, and the next integer starts at the four-byte boundary 24.
    const uint8_t flags[] = {1, 0, 0, 1, 0, 1}; // bytes 16 to 21
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(u8(node, 16 + i), flags[i]) << 16 + i;
    EXPECT_EQ(u32PhysicsRigWriter(node, 24), 1u);
    EXPECT_EQ(u32PhysicsRigWriter(node, 28), 4u);

    KinetraTools::PhysicsNodeSetDefDesc set;
    set.keepAwake = true;
    set.controllerRequest = true;
    set.maxLinearAcceleration = 2.0f;
    set.maxAngularAcceleration = 3.0f;
    set.driveStrength = 4.0f;
    set.driveDamping = 5.0f;
    set.driveBlend = 0.5f;
    set.externalCompliance = 0.25f;
    set.separationIterations = 7;
    set.separationDistance = 0.01f;
    set.pullStrength = 10.0f;
    set.gravityCompensation = 0.75f;
    set.requestValues[0] = 1.5f;
    set.requestValues[1] = -2.5f;
    // Here the type number is passed in by the caller, and the check below confirms that it
    // reaches the record.
    const Bytes anim = KinetraTools::writePhysicsNodeSetDefAttrib(set, 55);
    ASSERT_EQ(anim.size(), 80u);
    EXPECT_EQ(u32PhysicsRigWriter(anim, 0) & 0xFFFFu, 55u);
    EXPECT_EQ(u8(anim, 16), 1);
    EXPECT_EQ(u8(anim, 17), 0);
    EXPECT_EQ(u8(anim, 18), 1);
    EXPECT_EQ(u8(anim, 19), 0);
    // The list goes from 40 to 48 because 44 holds the separation iterations, an integer that is
    // checked separately.
    const struct
    {
        uint32_t at;
        float value;
    } floats[] = {{20, 2.0f},  {24, 3.0f},  {28, 4.0f},  {32, 5.0f},  {36, 0.5f},  {40, 0.25f},
                  {48, 0.01f}, {52, 10.0f}, {56, 0.75f}, {60, 1.5f},  {64, -2.5f}};
    // Exact equality is right here: the values are stored as given, not calculated, so even 0.01f
    // must come back with the same bits.
    for (const auto& f : floats)
        EXPECT_EQ(f32PhysicsRigWriter(anim, f.at), f.value) << f.at;
    EXPECT_EQ(u32PhysicsRigWriter(anim, 44), 7u);
    EXPECT_EQ(u32PhysicsRigWriter(anim, 68), 0u);
}

TEST(PhysicsRigWriter, PhysicsNodeDefinitionsFromJson)
{
    // The lambda is called on the spot to wrap the attributes in a small network: a parent node of
    // type 9 with one child of type 1 that carries them. Both definitions sit on the child.
    const std::string net = [](const std::string& attribs) {
        return R"({"assets": [{"id": 1, "networkDef": {"animSets": 1, "queuingTables": [{}],
            "nodes": [{"type": 9, "children": [1], "queuingTable": 0},
                      {"type": 1, "parent": 0, "queuingTable": 0, "attribs": [)" +
               attribs + "]}]}}]}";
    }(R"({"physicsNode": {"hasInput": true, "rootControl": 1, "method": 2}},
         {"physicsNodeSet": {"keepAwake": true, "driveStrength": 4, "requestValues": [1, 2]}})");
    Bytes bundle;
    std::string error;
    // Success only shows that the keys and values are accepted; the positions of the fields are
    // covered by the previous test.
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(net, bundle, error)) << error;

    // Each entry breaks one rule: a method of 6 is out of range, `requestValues` needs two
    // numbers, and `pull` is not a known key. The expected text is just a fragment that may appear
    // anywhere in the error, not a full path.
    const struct
    {
        const char* attrib;
        const char* path;
    } bad[] = {
        {R"({"physicsNode": {"method": 6}})", "method"},
        {R"({"physicsNodeSet": {"requestValues": [1]}})", "physicsNodeSet"},
        {R"({"physicsNodeSet": {"pull": 1}})", "pull"},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.attrib);
        // The first literal joins with a `std::string`, since two plain character pointers can't
        // be added together.
        const std::string text = R"({"assets": [{"id": 1, "networkDef": {"animSets": 1, "queuingTables": [{}],
            "nodes": [{"type": 9, "queuingTable": 0, "attribs": [)" +
                                 std::string(c.attrib) + "]}]}}]}";
        // Emptied for each case so that a message left from the previous one can't satisfy the
        // search below.
        bundle.clear();
        error.clear();
        EXPECT_FALSE(KinetraTools::writeBundleFromJson(text, bundle, error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
}
