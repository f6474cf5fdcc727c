// The joint mapping between a rig's joint names and a model's skeleton: built
// once by name, applied every frame in rig order.

#include "Renderable/RenderObject/GameRenderJointMapping.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "Tav3dTestPointers.h"
#include "TavModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

struct MappingDeleter {
    void operator()(GameRenderJointMapping* m) const { GameRenderJointMapping::Destroy(m); }
};
using MappingPtr = std::unique_ptr<GameRenderJointMapping, MappingDeleter>;

// A suit skeleton: hips -> spine -> head, plus an extra "cape" joint under
// the hips that no rig names. Each joint starts 1 unit up from its parent
// with scale 2 on the spine.
class JointMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavmodel::Model model;
        tavmodel::Scene scene;
        scene.name = "ENVIRONMENT";
        const char* names[4] = {"hips", "spine", "head", "cape"};
        const int32_t parents[4] = {-1, 0, 1, 0};
        for (int i = 0; i < 4; ++i) {
            tavmodel::Joint joint;
            joint.name = names[i];
            joint.parent = parents[i];
            joint.translation[1] = 1.0f;
            if (i == 1)
                joint.scale[0] = joint.scale[1] = joint.scale[2] = 2.0f;
            scene.skeleton.push_back(joint);
        }
        model.scenes = {scene};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dLoadError loadError;
        db.reset(Tav3dDatabase::CreateFromMemory(nullptr, "suit.bof", bytes, Tav3dDatabase::kFlagPlainFile,
                                                 &loadError));
        ASSERT_TRUE(db) << loadError.text;
        instance.reset(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
        ASSERT_TRUE(instance);
        ASSERT_NE(instance->skeletonInstance, nullptr);
    }
    Tav3dJointInstance& Joint(int32_t i) { return instance->skeletonInstance->joints[static_cast<size_t>(i)]; }

    DatabasePtr db;
    InstancePtr instance;
};

// A pose of `count` rig joints: joint i translated by (i + 1, 0, 0) and turned
// by a quarter turn about z.
struct Pose {
    explicit Pose(uint32_t count) : translations(4 * count), rotations(4 * count)
    {
        const float s = std::sqrt(0.5f);
        for (uint32_t i = 0; i < count; ++i) {
            translations[4 * i] = static_cast<float>(i + 1);
            translations[4 * i + 3] = 1.0f;
            rotations[4 * i + 2] = s;
            rotations[4 * i + 3] = s;
        }
        view.translations = translations.data();
        view.rotations = rotations.data();
        view.count = count;
    }
    std::vector<float> translations;
    std::vector<float> rotations;
    GameRenderJointPose view;
};

TEST_F(JointMappingTest, EntriesMatchSkeletonJointsByNameAndMissingJointsHoldMinusOne)
{
    // Rig order differs from skeleton order; "tail" is not in the suit.
    const char* rig[4] = {"head", "tail", "hips", "spine"};
    MappingPtr mapping(GameRenderJointMapping::CreateFromNames(rig, instance.get()));
    ASSERT_TRUE(mapping);
    ASSERT_EQ(mapping->count, 4);
    const int32_t expected[4] = {2, -1, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mapping->entries[static_cast<size_t>(i)].boneIndex, expected[i]) << rig[i];
        // Names are the rig's own text, not copies.
        EXPECT_EQ(mapping->entries[static_cast<size_t>(i)].jointName, rig[i]);
    }
    EXPECT_EQ(GameRenderJointMapping::FindBone(mapping.get(), 0), 2);
    EXPECT_EQ(GameRenderJointMapping::FindBone(mapping.get(), 2), 0);
    // The cape is driven by no rig joint; -1 is never "found".
    EXPECT_EQ(GameRenderJointMapping::FindBone(mapping.get(), 3), -1);
    EXPECT_EQ(GameRenderJointMapping::FindBone(mapping.get(), -1), -1);
    EXPECT_EQ(GameRenderJointMapping::FindBone(nullptr, 0), -1);
}

TEST_F(JointMappingTest, ApplyWritesLocalTransformsKeepsScaleAndUpdatesWorldMatrices)
{
    const char* rig[4] = {"hips", "spine", "head", "tail"};
    MappingPtr mapping(GameRenderJointMapping::CreateFromNames(rig, instance.get()));
    ASSERT_TRUE(mapping);
    Pose pose(4);
    GameRenderJointMapping::Apply(mapping.get(), instance.get(), pose.view);
    for (int32_t j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(Joint(j).translation[0], static_cast<float>(j + 1)) << j;
        EXPECT_FLOAT_EQ(Joint(j).translation[1], 0.0f) << j;
        EXPECT_FLOAT_EQ(Joint(j).rotation[2], std::sqrt(0.5f)) << j;
        EXPECT_EQ(Joint(j).flags & GameRenderJointMapping::kLocalTransformSet,
                  GameRenderJointMapping::kLocalTransformSet);
    }
    EXPECT_FLOAT_EQ(Joint(1).scale[0], 2.0f);
    // The cape keeps its own local transform and flags.
    EXPECT_FLOAT_EQ(Joint(3).translation[0], 0.0f);
    EXPECT_FLOAT_EQ(Joint(3).translation[1], 1.0f);
    EXPECT_EQ(Joint(3).flags & GameRenderJointMapping::kLocalTransformSet, 0);
    // World: hips at (1,0,0) turned 90 degrees about z; the spine's (2,0,0)
    // in the hips' frame lands at (1,2,0).
    EXPECT_NEAR(Joint(0).worldMatrix.rows[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(Joint(1).worldMatrix.rows[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(Joint(1).worldMatrix.rows[3][1], 2.0f, 1e-5f);
}

TEST_F(JointMappingTest, TwoRigJointsOfOneNameTheLaterWinsInApplyTheFirstIsFound)
{
    const char* rig[3] = {"spine", "hips", "spine"};
    MappingPtr mapping(GameRenderJointMapping::CreateFromNames(rig, instance.get()));
    ASSERT_TRUE(mapping);
    Pose pose(3);
    GameRenderJointMapping::Apply(mapping.get(), instance.get(), pose.view);
    EXPECT_FLOAT_EQ(Joint(1).translation[0], 3.0f);
    EXPECT_EQ(GameRenderJointMapping::FindBone(mapping.get(), 1), 0);
}

TEST_F(JointMappingTest, AStaleBoneIndexAndJointsBeyondThePoseAreSkipped)
{
    const char* rig[3] = {"hips", "spine", "head"};
    MappingPtr mapping(GameRenderJointMapping::CreateFromNames(rig, instance.get()));
    ASSERT_TRUE(mapping);
    // As if the mapping were left from a larger model.
    mapping->entries[0].boneIndex = 4;
    mapping->entries[1].boneIndex = 400;
    Pose pose(2);
    GameRenderJointMapping::Apply(mapping.get(), instance.get(), pose.view);
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_FLOAT_EQ(Joint(j).translation[0], 0.0f) << j;
        EXPECT_EQ(Joint(j).flags & GameRenderJointMapping::kLocalTransformSet, 0) << j;
    }
}

TEST_F(JointMappingTest, NoRigJointsOrNoSkeletonBuildsNothing)
{
    EXPECT_EQ(GameRenderJointMapping::CreateFromNames({}, instance.get()), nullptr);
    const char* rig[1] = {"hips"};
    EXPECT_EQ(GameRenderJointMapping::CreateFromNames(rig, nullptr), nullptr);
    EXPECT_EQ(GameRenderJointMapping::Create(static_cast<const KR::AnimRigDef*>(nullptr), db.get(), instance.get()),
              nullptr);
    GameRenderJointMapping::Destroy(nullptr);
}

// A model of rigid pieces, no skeleton: "Stand" holds "Object" (1 up), which
// holds "Piece" (1 further up). A rig's "Object" joint moves its node and
// the piece with it; a rig joint no node has maps to nothing.
TEST(JointMappingNodesTest, WithoutASkeletonARigJointMovesTheNodeOfItsNameAndWhatHangsBelowIt)
{
    tavmodel::Model model;
    tavmodel::Scene root;
    root.name = "ENVIRONMENT";
    tavmodel::Scene stand;
    stand.name = "Stand";
    tavmodel::Scene object;
    object.name = "Object";
    object.translation[1] = 1.0f;
    object.scale[2] = 2.0f;
    tavmodel::Scene piece;
    piece.name = "Piece";
    piece.translation[1] = 1.0f;
    object.children = {piece};
    stand.children = {object};
    root.children = {stand};
    model.scenes = {root};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    DatabasePtr db(
        Tav3dDatabase::CreateFromMemory(nullptr, "pieces.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError));
    ASSERT_TRUE(db) << loadError.text;
    InstancePtr instance(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->skeletonInstance, nullptr);

    const char* rig[2] = {"Trajectory", "Object"};
    MappingPtr mapping(GameRenderJointMapping::CreateFromNames(rig, instance.get()));
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->entries[0].nodeIndex, -1);
    ASSERT_GE(mapping->entries[1].nodeIndex, 0);
    Tav3dSubInstance& node = instance->allSubInstances[static_cast<size_t>(mapping->entries[1].nodeIndex)];
    EXPECT_EQ(node.scene, instance->FindSubScene("Object")->scene);

    // Joint 1 at (2, 0, 0), a quarter turn about z: the piece's offset (0, 1,
    // 0) turns to -x; the node keeps its scale.
    Pose pose(2);
    GameRenderJointMapping::Apply(mapping.get(), instance.get(), pose.view);
    EXPECT_FLOAT_EQ(node.translation[0], 2.0f);
    EXPECT_FLOAT_EQ(node.translation[1], 0.0f);
    EXPECT_FLOAT_EQ(node.rotation[2], pose.rotations[6]);
    EXPECT_FLOAT_EQ(node.scale[2], 2.0f);
    const Tav3dSubInstance* moved = instance->FindSubScene("Piece");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->worldMatrix.rows[3][0], 2.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(moved->worldMatrix.rows[3][1], 0.0f, 1e-5f);

    // Names no node has build nothing.
    const char* none[1] = {"Nothing"};
    EXPECT_EQ(GameRenderJointMapping::CreateFromNames(none, instance.get()), nullptr);
}

} // namespace
