// Character descriptions are read strictly: each fault is refused with the
// file, the JSON path and the reason, and a good description resolves to a
// depth-first joint order, scaled lengths and masses from densities.

#include "BipedDescription.h"
#include "BipedGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using KinetraTools::BipedDescription;

// Trajectory -> Hip -> lf_upLeg -> lf_knee -> lf_ankle, a box on the hip and
// a capsule on the thigh joined to it.
std::string legs(const std::string& hipParent = "\"Trajectory\"", const std::string& kneeParent = "\"lf_upLeg\"",
                 const std::string& ankleName = "\"lf_ankle\"", const std::string& twist = "[-0.5, 0.5]",
                 const std::string& swing = "[1, 0.5]", const std::string& thighDensity = "1000",
                 const std::string& extra = "")
{
    // Each argument is pasted in as raw JSON text, so a name must bring its own quotes and a bare
    // null gives the hip no parent. The defaults together form a description that reads without
    // error, and a test spoils one value at a time. The joints are listed from index 0,
    // Trajectory, to index 4, the ankle, and the error paths in the refusal cases count in this
    // listed order. The last argument is placed just before the closing brace, so it has to begin
    // with a comma.
    return R"({"joints": [{"name": "Trajectory"},
        {"name": "Hip", "parent": )" + hipParent + R"(, "offset": [0, 0.5, 0]},
        {"name": "lf_upLeg", "parent": "Hip", "offset": [0.1, 0, 0]},
        {"name": "lf_knee", "parent": )" + kneeParent + R"(, "offset": [0, -0.25, 0]},
        {"name": )" + ankleName + R"(, "parent": "lf_knee", "offset": [0, -0.25, 0]}],
      "parts": [{"joint": "Hip", "shape": "box", "halfExtents": [0.1, 0.05, 0.05], "density": 1000},
                {"joint": "lf_upLeg", "shape": "capsule", "radius": 0.04, "to": "lf_knee", "density": )" +
           thighDensity + R"(}],
      "physicalJoints": [{"child": "lf_upLeg", "twist": )" + twist + R"(, "swing": )" + swing + R"(}])" + extra + "}";
}

TEST(BipedDescription, ResolvesOrderScaleAndMass)
{
    // Listed child first: the order still puts parents before children.
    const std::string json = R"({"height": 1.0, "joints": [
        {"name": "Head", "parent": "Hip", "offset": [0, 0.2, 0]},
        {"name": "Trajectory"},
        {"name": "Hip", "parent": "Trajectory", "offset": [0, 0.3, 0]}],
      "parts": [{"joint": "Hip", "shape": "capsule", "radius": 0.05, "height": 0.1, "density": 1000}]})";
    BipedDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBipedDescription(json, "small.json", d, error)) << error;
    ASSERT_EQ(d.joints.size(), 3u);
    EXPECT_EQ(d.joints[0].name, "Trajectory");
    EXPECT_EQ(d.joints[1].name, "Hip");
    EXPECT_EQ(d.joints[2].name, "Head");
    // The parent index counts in the sorted order, not the listed one: Hip is third in the JSON
    // but becomes joint 1, so Head, listed first, ends as joint 2 with parent 1.
    EXPECT_EQ(d.joints[2].parent, 1);
    // The head stood at 0.5; scaled to 1.0 every length doubles.
    EXPECT_NEAR(d.joints[1].offset.y, 0.6, 1e-6);
    EXPECT_NEAR(d.joints[2].offset.y, 0.4, 1e-6);
    ASSERT_EQ(d.parts.size(), 1u);
    const double r = 0.1, h = 0.2; // scaled too
    // The capsule's height is its cylinder alone, with the two end caps adding one full sphere.
    // With r = 0.1 and h = 0.2 that is about 0.00628 + 0.00419 = 0.01047 in volume, or a mass near
    // 10.47 at density 1000. The mass follows the scaled size, so doubling the lengths makes it
    // eight times the unscaled one.
    EXPECT_NEAR(d.parts[0].mass, 1000 * (M_PI * r * r * h + 4.0 / 3.0 * M_PI * r * r * r), 1e-3);
}

TEST(BipedDescription, CapsuleToAJointSpansTheBone)
{
    BipedDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBipedDescription(legs(), "legs.json", d, error)) << error;
    ASSERT_EQ(d.parts.size(), 2u);
    // The thigh gives no height of its own. It is taken from the knee's offset, (0, -0.25, 0): the
    // length is 0.25, the axis points down and the centre lies halfway, at -0.125. The radius of
    // 0.04 is not taken off the length.
    EXPECT_NEAR(d.parts[1].height, 0.25, 1e-6);
    EXPECT_NEAR(d.parts[1].axis.y, -1.0, 1e-9);
    EXPECT_NEAR(d.parts[1].centre.y, -0.125, 1e-6);
    ASSERT_EQ(d.physicalJoints.size(), 1u);
    // The JSON names only the child joint. The parent part is found from the skeleton: lf_upLeg
    // hangs from Hip, which carries part 0.
    EXPECT_EQ(d.physicalJoints[0].parentPart, 0);
    EXPECT_EQ(d.physicalJoints[0].childPart, 1);
}

// One faulty description and the message it must give. The position is matched as a prefix and the
// reason anywhere in the text, so the wording between them can change without breaking a case.
struct Refusal
{
    const char* name;
    std::string json;
    const char* where;  // the message starts with this
    const char* reason; // and holds this
};

TEST(BipedDescription, RefusesFaultsWithFilePathAndReason)
{
    // A case that spoils a later argument of legs() must repeat the defaults before it, so these
    // copies have to follow any change to the defaults. The cycle is made by hanging the knee from
    // the ankle, whose parent is the knee; it is reported at joint 3, the knee. The range ends are
    // excluded, and 3.1416 lies just above pi.
    const Refusal cases[] = {
        {"missing parent", legs("\"Pelvis\""), "legs.json: $.joints[1].parent", "no joint is named \"Pelvis\""},
        {"cycle", legs("\"Trajectory\"", "\"lf_ankle\""), "legs.json: $.joints[3].parent", "cycle"},
        {"duplicate joint name", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_upLeg\""), "legs.json: $.joints[4].name",
         "given twice"},
        {"twist below -pi", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-3.2, 0.5]"),
         "legs.json: $.physicalJoints[0].twist[0]", "(-pi, pi)"},
        {"swing at pi", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-0.5, 0.5]", "[3.1416, 0.5]"),
         "legs.json: $.physicalJoints[0].swing[0]", "(-pi, pi)"},
        {"zero mass", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-0.5, 0.5]", "[1, 0.5]", "0"),
         "legs.json: $.parts[1]", "mass"},
        {"twist reversed", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[0.5, -0.5]"),
         "legs.json: $.physicalJoints[0].twist", "low twist"},
        {"two roots", legs("null"), "legs.json: $.joints[1]", "only one joint has no parent"},
        {"unknown key", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-0.5, 0.5]", "[1, 0.5]", "1000",
                             R"(, "colour": 1)"),
         "legs.json: $", "colour"},
        {"limb upside down", legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-0.5, 0.5]", "[1, 0.5]",
                                      "1000", R"(, "limbs": [{"type": "leg", "root": "lf_ankle", "end": "Hip"}])"),
         "legs.json: $.limbs[0]", "below its root"},
        {"not JSON", "{\"joints\": [", "legs.json: ", ""},
        // Names of the wrong type: nothing is looked up with a joint never found.
        {"part joint not a name", R"({"joints": [{"name": "A"}], "parts": [{"joint": 5, "shape": "sphere",
            "radius": 0.1, "density": 100}]})", "legs.json: $.parts[0].joint", ""},
        {"joined part not a name", R"({"joints": [{"name": "A"}, {"name": "B", "parent": "A", "offset": [0, 1, 0]}],
            "parts": [{"joint": "A", "shape": "sphere", "radius": 0.1, "density": 100},
                      {"joint": "B", "shape": "sphere", "radius": 0.1, "density": 100}],
            "physicalJoints": [{"child": 5, "kind": "free"}]})", "legs.json: $.physicalJoints[0].child", ""},
        {"trajectory not a name", R"({"joints": [{"name": "A"}], "trajectory": 1, "height": 1})",
         "legs.json: $.trajectory", ""},
    };
    for (const Refusal& c : cases)
    {
        SCOPED_TRACE(c.name);
        BipedDescription d;
        std::string error;
        EXPECT_FALSE(KinetraTools::readBipedDescription(c.json, "legs.json", d, error));
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused read must leave no joints behind, even where the fault sits in the parts,
        // physical joints or limbs, so a caller can't go on with half a character.
        EXPECT_TRUE(d.joints.empty());
    }
}

TEST(BipedDescription, EveryPartButTheFirstIsJoined)
{
    // Two parts with no physicalJoints at all: the first may stand alone as the root of the
    // ragdoll, so the error has to name the second, parts[1].
    const std::string json = R"({"joints": [{"name": "A"}, {"name": "B", "parent": "A", "offset": [0, 1, 0]}],
      "parts": [{"joint": "A", "shape": "sphere", "radius": 0.1, "density": 100},
                {"joint": "B", "shape": "sphere", "radius": 0.1, "density": 100}]})";
    BipedDescription d;
    std::string error;
    EXPECT_FALSE(KinetraTools::readBipedDescription(json, "two.json", d, error));
    EXPECT_EQ(error.rfind("two.json: $.parts[1]", 0), 0u) << error;
    EXPECT_NE(error.find("no physical joint"), std::string::npos) << error;
}

} // namespace

// Strong friction is asked for by name, material by material; the generated
// physics rig keeps it on those only and disables it on every other.
TEST(BipedDescription, StrongFrictionIsKeptOnlyWhereAskedFor)
{
    // This test stands outside the unnamed namespace, but legs() and the BipedDescription name
    // declared in there remain visible to the rest of the file.
    BipedDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBipedDescription(
        legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-0.5, 0.5]", "[1, 0.5]", "1000",
             R"(, "materials": [{"name": "skin"}, {"name": "sole", "strongFriction": true}])"),
        "legs.json", d, error))
        << error;
    ASSERT_EQ(d.materials.size(), 2u);
    // The skin material leaves the key out, so this also fixes the default as off.
    EXPECT_FALSE(d.materials[0].strongFriction);
    EXPECT_TRUE(d.materials[1].strongFriction);

    std::vector<std::string> assets;
    ASSERT_TRUE(KinetraTools::generateBipedAssets(d, assets, error)) << error;
    std::string rig;
    // The assets are JSON texts without a label here, so the physics rig is picked out by its
    // materials key. Should a second asset ever hold that key, the last one would be taken.
    for (const std::string& a : assets)
        if (a.find("\"materials\"") != std::string::npos)
            rig = a;
    ASSERT_FALSE(rig.empty());
    // The sense is turned round in the output: strongFriction true becomes disableStrongFriction
    // false. The search is for exact text, including the one space after the colon.
    const size_t skin = rig.find("\"disableStrongFriction\": true");
    const size_t sole = rig.find("\"disableStrongFriction\": false");
    // Both must be found before they are compared: npos is the largest size_t, so a missing sole
    // entry would otherwise pass the order check below.
    ASSERT_NE(skin, std::string::npos) << rig;
    ASSERT_NE(sole, std::string::npos) << rig;
    EXPECT_LT(skin, sole) << "the materials keep their order";

    BipedDescription refused;
    // The number 1 is not taken for true; the key accepts a JSON boolean only.
    EXPECT_FALSE(KinetraTools::readBipedDescription(
        legs("\"Trajectory\"", "\"lf_upLeg\"", "\"lf_ankle\"", "[-0.5, 0.5]", "[1, 0.5]", "1000",
             R"(, "materials": [{"name": "sole", "strongFriction": 1}])"),
        "legs.json", refused, error));
    EXPECT_EQ(error.rfind("legs.json: $.materials[0].strongFriction", 0), 0u) << error;
}
