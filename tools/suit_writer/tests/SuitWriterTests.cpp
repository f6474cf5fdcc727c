// The suit writer: the shipped suits load as models skinned on the biped's
// own skeleton with the suit's material names, and bad descriptions are
// refused whole.

#include "SuitWriter.h"

#include "BipedDescription.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not a failure here, so callers assert on the parse that follows.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lets unique_ptr release through the library's own Destroy instead of delete; unique_ptr never
// calls it for a null pointer, so a failed load needs no special handling.
struct DatabaseDeleter {
    void operator()(Tav3dDatabase* d) const { Tav3dDatabase::Destroy(d); }
};
// Tests declare the instance after its database, so it is destroyed first, while the database it
// was created from still exists.
struct InstanceDeleter {
    void operator()(Tav3dInstance* i) const { Tav3dInstance::Destroy(i); }
};

// Each test gets a fresh fixture, so the biped is parsed again every time and no test sees
// another's changes. A fatal failure in SetUp skips the test body, which may therefore take the
// biped as read.
class SuitWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(KinetraTools::readBipedDescription(ReadText(SUIT_CONTENT_DIR "/characters/biped.json"),
                                                       "biped.json", biped, error))
            << error;
    }
    KinetraTools::BipedDescription biped;
};

// Takes each suit the whole way: description, model, bytes, loaded database, instance. The checks
// are made on what the loader gives back, so a fault in either the building or the writing shows
// up here.
TEST_F(SuitWriterTest, ShippedSuitsAreSkinnedOnTheBipedsSkeletonWithTheSuitMaterials)
{
    suitwriter::Description description;
    std::string error;
    ASSERT_TRUE(suitwriter::ReadDescription(ReadText(SUIT_CONTENT_DIR "/suits/suits.json"), "suits.json",
                                            description, error))
        << error;
    // The count is fixed on purpose: the loop below would pass without checking anything if the
    // list were empty. Adding a shipped suit means changing this number.
    ASSERT_EQ(description.suits.size(), 4u);
    for (size_t s = 0; s < description.suits.size(); ++s) {
        tavmodel::Model model;
        ASSERT_TRUE(suitwriter::BuildSuit(biped, description, s, model, error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dLoadError loadError;
        std::unique_ptr<Tav3dDatabase, DatabaseDeleter> db(Tav3dDatabase::CreateFromMemory(
            nullptr, "suit.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError));
        ASSERT_TRUE(db) << loadError.text;
        std::unique_ptr<Tav3dInstance, InstanceDeleter> instance(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
        ASSERT_TRUE(instance);
        Tav3dSkeletonInstance* skeleton = instance->skeletonInstance;
        ASSERT_NE(skeleton, nullptr);
        // The rig's joints, by name and in order, so the game maps them all;
        // then the face's own joints.
        ASSERT_EQ(skeleton->joints.size(), biped.joints.size() + description.faceJoints.size());
        // FindJoint returning j itself checks name and order together; a joint that is present but
        // in another place fails too.
        for (size_t j = 0; j < biped.joints.size(); ++j)
            EXPECT_EQ(skeleton->FindJoint(biped.joints[j].name.c_str()), static_cast<int32_t>(j))
                << biped.joints[j].name;
        for (size_t k = 0; k < description.faceJoints.size(); ++k)
            EXPECT_EQ(skeleton->FindJoint(description.faceJoints[k].name.c_str()),
                      static_cast<int32_t>(biped.joints.size() + k));
        // In the bind pose every skinning matrix is the identity (the skin
        // sits where it was modelled) but for a face joint's bind scale,
        // about the joint's own place.
        skeleton->UpdatePalette();
        // Entries past the biped's joints belong to the face: with 40 biped joints, entry 41 reads
        // faceJoints[1]. The size check above is what keeps that index in range.
        for (size_t j = 0; j < skeleton->palette.size(); ++j) {
            const float* scale =
                j < biped.joints.size() ? nullptr : description.faceJoints[j - biped.joints.size()].scale;
            // The first three rows must be diagonal, with ones for a biped joint and the bind
            // scale for a face joint. The fourth column is included, so it must be zero there.
            const TavMatrix& m = skeleton->palette[j];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(m.rows[r][c], r == c ? (scale ? scale[r] : 1.0f) : 0.0f, 1e-5f)
                        << j << " " << r << "," << c;
            // The translation is judged by the joint's own place mapping to itself. With the joint
            // at y 0.6 and a y scale of 0.1, row 3 must hold 0.54, because 0.54 + 0.6 * 0.1 is 0.6
            // again. Using the diagonal alone is enough, since the other terms were just checked
            // to be zero.
            const float* at = skeleton->joints[j].worldMatrix.rows[3];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m.rows[3][c] + at[c] * m.rows[c][c], at[c], 1e-5f) << j << " " << c;
            EXPECT_NEAR(m.rows[3][3], 1.0f, 1e-6f);
        }
        // A set, so a material used by several mesh entries counts once. The comparison is exact:
        // a suit that lacks one of the nine names fails, and so does one that brings a tenth.
        std::set<std::string> names;
        ASSERT_EQ(db->meshes.size(), 1u);
        // Mesh materials hold an index, not a name; the database's table turns it back into the
        // text compared below.
        const Tav3dNameTable& materials = db->GetNameTable(Tav3dNameTable::kMaterials);
        for (const Tav3dMeshMaterial& m : db->meshes[0].materials)
            names.insert(materials.GetName(m.nameIndex));
        EXPECT_EQ(names, (std::set<std::string>{"COTTON_BASEMAT", "SATINHEAD_BASEMAT", "SATINBODY_BASEMAT",
                                                "METALLIC_BASEMAT", "TUMBO_SKIN", "TUMBO_BODY", "TUMBO_EYESWHITE",
                                                "TUMBO_EYESBLACK", "TUMBO_EYEBROWS"}))
            << description.suits[s].name;
    }
}

// Reads built files from the bundle folder instead of building suits in memory, so it depends on
// the bundle having been made before the test runs.
TEST_F(SuitWriterTest, TheBundleHoldsTheOutfitTablesSuits)
{
    // Through the file layer, as the game's asset catalogue loads them (one
    // zlib stream each).
    TavFile::SetResourceDirectory(SUIT_BUNDLE_DIR);
    TavFile::InitialiseFileSystem();
    // Each database is released at the end of its turn, before the file system shuts down. The
    // check inside does not stop the test, so one bad file neither hides the others nor skips the
    // shutdown.
    for (const char* name : {"SK_Tumbo_Suit01", "SK_Tumbo_Suit02", "SK_Tumbo_SuitUltimate", "SK_Tumbo_SuitWinter"}) {
        const std::string path = std::string("Media/Characters/Tumbo/") + name + ".bof";
        Tav3dLoadError loadError;
        std::unique_ptr<Tav3dDatabase, DatabaseDeleter> db(Tav3dDatabase::Create(nullptr, path.c_str(), 0, &loadError));
        EXPECT_TRUE(db) << path << ": " << loadError.text;
    }
    TavFile::ShutdownFileSystem();
}

// Each case must fail for its own reason, not merely fail, so the message is searched for a word
// tied to the fault.
TEST_F(SuitWriterTest, BadDescriptionsAreRefusedWhole)
{
    struct Case {
        const char* name;
        const char* json;
        const char* reason; // part of the message
    };
    // These two fragments are joined with a suit list at the end of the test into a complete valid
    // description.
    const char* ok = R"("pieces": [{"shape": "sphere", "joint": "head", "radius": 0.1, "material": "A"}])";
    const std::string materials = R"("materials": [{"name": "A"}], )";
    // Several cases hold a second fault: "no materials" also has a suit without pieces, yet the
    // message must speak of the materials. They so fix the order in which faults are reported, and
    // moving a check in the reader can break them.
    const Case cases[] = {
        {"not JSON", "{", "suits.json"},
        {"unknown key",
         R"({"materials": [{"name": "A"}], "pieces": [{"shape": "sphere", "joint": "head", "radius": 0.1,
             "material": "A"}], "suits": [{"name": "S"}], "extra": 1})",
         "extra"},
        {"no materials", R"({"materials": [], "pieces": [], "suits": [{"name": "S"}]})", "no materials"},
        {"material twice", R"({"materials": [{"name": "A"}, {"name": "A"}], "pieces": [], "suits": [{"name": "S"}]})",
         "twice"},
        {"undeclared material",
         R"({"materials": [{"name": "A"}], "pieces": [{"shape": "sphere", "joint": "head", "radius": 0.1,
             "material": "B"}], "suits": [{"name": "S"}]})",
         "not among the materials"},
        {"radius zero",
         R"({"materials": [{"name": "A"}], "pieces": [{"shape": "sphere", "joint": "head", "radius": 0,
             "material": "A"}], "suits": [{"name": "S"}]})",
         "radius"},
        {"unknown shape",
         R"({"materials": [{"name": "A"}], "pieces": [{"shape": "cone", "joint": "head", "radius": 1,
             "material": "A"}], "suits": [{"name": "S"}]})",
         "shape"},
        {"a path for a name", R"({"materials": [{"name": "A"}], "pieces": [], "suits": [{"name": "../S"}]})",
         "plain file name"},
        {"no suits", R"({"materials": [{"name": "A"}], "pieces": [], "suits": []})", "no suits"},
        {"a suit without pieces", R"({"materials": [{"name": "A"}], "pieces": [], "suits": [{"name": "S"}]})",
         "without pieces"},
    };
    for (const Case& c : cases) {
        suitwriter::Description description;
        // A leftover material is planted first, so finding the list empty afterwards proves that
        // the reader cleared it, not that it was never filled.
        description.materials.resize(1);
        std::string error;
        EXPECT_FALSE(suitwriter::ReadDescription(c.json, "suits.json", description, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(description.materials.empty()) << c.name;
    }
    // The control case reads.
    suitwriter::Description description;
    std::string error;
    // Shows that the refusals above come from their faults and not from the common wording. The
    // joint name plays no part, as reading is not given a biped.
    EXPECT_TRUE(suitwriter::ReadDescription("{" + materials + ok + R"(, "suits": [{"name": "S"}]})", "suits.json",
                                            description, error))
        << error;
}

// The first half fills the structures by hand and calls BuildSuit directly, so the limits are
// tested apart from the reader; the second half goes through files and Run.
TEST_F(SuitWriterTest, JointsTheBipedLacksAndOverfullPalettesRefuseTheSuitAndWriteNothing)
{
    suitwriter::Description description;
    description.materials.push_back({"A", {1, 1, 1, 1}, {0, 0, 0}});
    suitwriter::Piece piece;
    piece.shape = suitwriter::Shape::Sphere;
    piece.joint = "tail";
    piece.radius = 0.1f;
    piece.material = "A";
    // The description has no shared pieces, so the suit consists of this one sphere. The piece is
    // copied in, which lets the same variable be altered and reused below.
    description.suits.push_back({"S", {piece}});
    tavmodel::Model model;
    std::string error;
    EXPECT_FALSE(suitwriter::BuildSuit(biped, description, 0, model, error));
    EXPECT_NE(error.find("tail"), std::string::npos) << error;

    // One sphere on each of 33 joints: one palette holds 32.
    ASSERT_GE(biped.joints.size(), 33u);
    description.suits[0].pieces.clear();
    // Every sphere sits on a different joint, because the limit counts distinct joints and not
    // pieces.
    for (size_t j = 0; j < 33; ++j) {
        piece.joint = biped.joints[j].name;
        description.suits[0].pieces.push_back(piece);
    }
    EXPECT_FALSE(suitwriter::BuildSuit(biped, description, 0, model, error));
    EXPECT_NE(error.find("33 joints"), std::string::npos) << error;
    // With one piece fewer the palette is exactly kMaxPaletteJoints, 32, and must build: the limit
    // itself is allowed.
    description.suits[0].pieces.pop_back();
    EXPECT_TRUE(suitwriter::BuildSuit(biped, description, 0, model, error)) << error;

    // Through the tool: a refused description leaves the folder empty.
    tavtest::TempDir dir;
    const std::string bad = (dir.Path() / "suits.json").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Run opens the file.
    std::ofstream(bad) << R"({"materials": [{"name": "A"}], "pieces": [{"shape": "sphere", "joint": "head",
        "radius": 0.1, "material": "A"}], "suits": [{"name": "Good"}, {"name": "Bad", "pieces": [
        {"shape": "sphere", "joint": "tail", "radius": 0.1, "material": "A"}]}]})";
    const std::string out = (dir.Path() / "out").string();
    EXPECT_EQ(suitwriter::Run(SUIT_CONTENT_DIR "/characters/biped.json", bad, out, error), 1);
    EXPECT_NE(error.find("tail"), std::string::npos) << error;
    // "Good" comes first and can be built, so writing each suit as soon as it was built would have
    // left this file behind. The fault in "Bad" shows only at building, since the reader accepts
    // unknown joints.
    EXPECT_FALSE(std::filesystem::exists(out + "/Good.bof"));
}

// The face's joints hang from the biped's at their offsets, turned as the
// character's frame, with their bind scale; pieces follow them. A face joint
// that names an unknown parent, a biped joint or another face joint's name,
// or has a bad scale, is refused.
TEST_F(SuitWriterTest, FaceJointsHangFromTheBipedAtTheirOffsetsAndBadOnesAreRefused)
{
    // The text stops right after the faceJoints key; each use adds an array and the closing brace.
    // Its sphere follows "lid", so a description that is to build must declare that joint.
    const std::string head = R"({"materials": [{"name": "A"}], "pieces": [{"shape": "sphere", "joint": "lid",
        "offset": [0, -0.03, 0], "radius": 0.02, "material": "A"}], "suits": [{"name": "S"}], "faceJoints": )";
    suitwriter::Description description;
    std::string error;
    ASSERT_TRUE(suitwriter::ReadDescription(
        head + R"([{"name": "eye", "parent": "lf_pupilScale", "offset": [0, 0, 0.04]},
                   {"name": "lid", "parent": "eye", "offset": [0, 0.03, 0.01], "scale": [1, 0.1, 1]}]})",
        "suits.json", description, error))
        << error;
    tavmodel::Model model;
    ASSERT_TRUE(suitwriter::BuildSuit(biped, description, 0, model, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    std::unique_ptr<Tav3dDatabase, DatabaseDeleter> db(
        Tav3dDatabase::CreateFromMemory(nullptr, "suit.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError));
    ASSERT_TRUE(db) << loadError.text;
    std::unique_ptr<Tav3dInstance, InstanceDeleter> instance(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
    ASSERT_TRUE(instance);
    Tav3dSkeletonInstance* skeleton = instance->skeletonInstance;
    ASSERT_NE(skeleton, nullptr);
    const int32_t pupil = skeleton->FindJoint("lf_pupilScale");
    const int32_t eye = skeleton->FindJoint("eye");
    const int32_t lid = skeleton->FindJoint("lid");
    ASSERT_GE(pupil, 0);
    // Face joints take the indices straight after the biped's, in the order they are listed, so
    // "lid" comes one after "eye".
    ASSERT_EQ(eye, static_cast<int32_t>(biped.joints.size()));
    ASSERT_EQ(lid, eye + 1);
    EXPECT_EQ(skeleton->joints[static_cast<size_t>(eye)].parent, pupil);
    EXPECT_EQ(skeleton->joints[static_cast<size_t>(lid)].parent, eye);
    const TavMatrix& from = skeleton->joints[static_cast<size_t>(pupil)].worldMatrix;
    const TavMatrix& at = skeleton->joints[static_cast<size_t>(lid)].worldMatrix;
    // The sum of both offsets, (0, 0, 0.04) for the eye and (0, 0.03, 0.01) for the lid. They add
    // up plainly because the eye keeps the default scale of one.
    const float offset[3] = {0, 0.03f, 0.05f};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(at.rows[3][c], from.rows[3][c] + offset[c], 1e-5f) << c;
        // The character's axes, the lid's height scaled.
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(at.rows[r][c], r == c ? (r == 1 ? 0.1f : 1.0f) : 0.0f, 1e-5f) << r << "," << c;
    }
    // The lid's piece is built at full height below its joint and drawn
    // squashed to a tenth of it: its vertices all follow the lid.
    ASSERT_EQ(db->meshes.size(), 1u);
    const Tav3dMesh& mesh = db->meshes[0];
    ASSERT_EQ(mesh.bones.size(), 1u);
    // Bone entries are divided by 64 before they are compared with a joint index: for a lid at
    // index 50 the entry 3200 matches.
    EXPECT_EQ(mesh.bones[0] / 64, lid);
    // The starting values lie far outside any position here, so the first vertex replaces both.
    float low = 1e9f, high = -1e9f;
    for (const Tav3dMeshVertex& v : mesh.vertices) {
        low = std::min(low, v.position[1]);
        high = std::max(high, v.position[1]);
    }
    // The lid is 0.03 above the pupil and the sphere's centre 0.03 below the lid, which puts the
    // centre at the pupil's height with 0.02 to either side. Had the bind scale been applied to
    // the stored vertices, they would span only about 0.025 to 0.029 above the pupil.
    EXPECT_NEAR(low, from.rows[3][1] - 0.02f, 1e-3f);
    EXPECT_NEAR(high, from.rows[3][1] + 0.02f, 1e-3f);

    struct Case {
        const char* name;
        const char* joints;
        const char* reason;
        // Tells the two stages apart: faults within the description itself are refused on reading,
        // while those that need the biped's joint names pass the reader and are refused by
        // BuildSuit.
        bool atBuild; // refused when the suit is built (it needs the biped)
    };
    // The cases meant to fail at building all declare "lid", so the shared sphere has its joint
    // and the refusal must come from the face joints. "eye" exists in the second case but is
    // listed after its child, which is enough to refuse it.
    const Case cases[] = {
        {"unknown parent", R"([{"name": "lid", "parent": "tail"}])", "tail", true},
        {"a later parent", R"([{"name": "lid", "parent": "eye"}, {"name": "eye", "parent": "head"}])", "eye", true},
        {"a biped joint's name", R"([{"name": "head", "parent": "neck"}, {"name": "lid", "parent": "head"}])",
         "joint of the biped", true},
        {"twice", R"([{"name": "lid", "parent": "head"}, {"name": "lid", "parent": "head"}])", "twice", false},
        {"no name", R"([{"name": "", "parent": "head"}])", "empty", false},
        {"scale zero", R"([{"name": "lid", "parent": "head", "scale": [1, 0, 1]}])", "scale", false},
        {"offset not a triple", R"([{"name": "lid", "parent": "head", "offset": [0, 1]}])", "offset", false},
        {"unknown key", R"([{"name": "lid", "parent": "head", "turn": 1}])", "turn", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        suitwriter::Description read;
        // Cleared so that a message left from the previous case cannot satisfy the search at the
        // end of the loop.
        error.clear();
        const bool ok = suitwriter::ReadDescription(head + c.joints + "}", "suits.json", read, error);
        if (c.atBuild) {
            // Reading has to succeed here, otherwise the case would pass for a fault found at the
            // wrong stage.
            ASSERT_TRUE(ok) << error;
            EXPECT_FALSE(suitwriter::BuildSuit(biped, read, 0, model, error));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(read.faceJoints.empty());
        }
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // More than the face has room for.
    std::string many = "[";
    // The bound is inclusive, giving kMaxFaceJoints + 1 entries, f0 to f16, one too many. Names
    // differ and the parent is the same for all, so neither a repeated name nor a later parent can
    // be the reason.
    for (size_t i = 0; i <= suitwriter::kMaxFaceJoints; ++i)
        many += std::string(i ? ", " : "") + R"({"name": "f)" + std::to_string(i) + R"(", "parent": "head"})";
    suitwriter::Description read;
    EXPECT_FALSE(suitwriter::ReadDescription(head + many + "]}", "suits.json", read, error));
    EXPECT_NE(error.find("face joints"), std::string::npos) << error;
}

} // namespace
