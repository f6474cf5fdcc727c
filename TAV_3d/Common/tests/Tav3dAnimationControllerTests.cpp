// Scene-animation controllers: channels of three sub-instances and one
// joint, transitions in the three modes, unknown names, one-key tracks and
// the texture-placement matrix.

#include "Tav3dAnimation.h"
#include "Tav3dAnimationController.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "TavModelWriter.h"
#include "Tav3dTestPointers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

// A track of `keys` keys at one key a second; key k moves x to base + k.
tavmodel::Animation Track(const char* name, int32_t clip, int32_t keys, float base, int32_t hiddenKey = -1)
{
    tavmodel::Animation a;
    a.name = name;
    a.clipId = clip;
    a.keyRate = 1.0f;
    for (int32_t k = 0; k < keys; ++k) {
        tavmodel::Key key;
        key.translation[0] = base + static_cast<float>(k);
        key.visibility = k == hiddenKey ? 0 : 1;
        a.keys.push_back(key);
    }
    a.writeVisibility = hiddenKey >= 0;
    return a;
}

// Root "ROOT" with a one-joint skeleton and children A, B, C. Scene
// animations by name index: 0 "idle" (A 2 keys, B 3, C 4; the joint 2),
// 1 "jump" (2 keys each, x from 10), 2 "still" (one key each), 3 "hide"
// (A only, one hidden key).
class Tav3dAnimationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavmodel::Model model;
        const int32_t idleKeys[3] = {2, 3, 4};
        for (int32_t n = 0; n < 3; ++n)
            model.sceneAnimations.push_back(Track("idle", 0, idleKeys[n], static_cast<float>(n)));
        model.sceneAnimations.push_back(Track("idle", 0, 2, 50.0f)); // the joint's, track 3
        for (int32_t n = 0; n < 3; ++n)
            model.sceneAnimations.push_back(Track("jump", 1, 2, 10.0f)); // tracks 4-6
        for (int32_t n = 0; n < 3; ++n)
            model.sceneAnimations.push_back(Track("still", 2, 1, 20.0f)); // tracks 7-9
        model.sceneAnimations.push_back(Track("hide", 3, 1, 30.0f, 0)); // track 10
        tavmodel::Scene root;
        root.name = "ROOT";
        tavmodel::Joint joint;
        joint.name = "hips";
        joint.animations = {3};
        root.skeleton = {joint};
        const char* names[3] = {"A", "B", "C"};
        for (int32_t n = 0; n < 3; ++n) {
            tavmodel::Scene child;
            child.name = names[n];
            child.sceneAnimations = {n, 4 + n, 7 + n};
            if (n == 0)
                child.sceneAnimations.push_back(10);
            root.children.push_back(child);
        }
        model.scenes.push_back(root);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dLoadError loadError;
        db.reset(Tav3dDatabase::CreateFromMemory(nullptr, "anim.bof", bytes, Tav3dDatabase::kFlagPlainFile,
                                                 &loadError));
        ASSERT_TRUE(db) << loadError.text;
        ASSERT_EQ(db->GetNameTable(Tav3dNameTable::kSceneAnimations).Find("jump"), 1);
        instance.reset(db->CreateInstance(nullptr, "ROOT", 0));
        ASSERT_TRUE(instance);
        ASSERT_EQ(instance->allSubInstances.size(), 3u);
        ASSERT_NE(instance->skeletonInstance, nullptr);
        controller = instance->CreateAnimationController();
        ASSERT_EQ(instance->animationControllers, controller);
    }
    void TearDown() override
    {
        Tav3dInstanceAnimationController::Destroy(controller);
        if (instance) {
            EXPECT_EQ(instance->animationControllers, nullptr);
        }
        instance.reset();
        db.reset();
    }
    float X(int32_t node) const { return instance->allSubInstances[static_cast<size_t>(node)].translation[0]; }
    void At(double time)
    {
        controller->time = time;
        controller->Update();
    }

    DatabasePtr db;
    InstancePtr instance;
    Tav3dInstanceAnimationController* controller = nullptr;
};

// Looping tracks repeat every (keys - 1) seconds: A every 1 s, B every 2 s,
// C every 3 s, the joint every 1 s. Played once, a track ends on its last
// key.
TEST_F(Tav3dAnimationControllerTest, PlayingWritesNodesAndJointsAndMarksTheJointChanged)
{
    EXPECT_EQ(controller->SetAnimation("IDLE", 1), 0);
    At(0.5);
    EXPECT_FLOAT_EQ(X(0), 0.5f);
    EXPECT_FLOAT_EQ(X(1), 1.5f);
    EXPECT_FLOAT_EQ(X(2), 2.5f);
    const Tav3dJointInstance& joint = instance->skeletonInstance->joints[0];
    EXPECT_FLOAT_EQ(joint.translation[0], 50.5f);
    EXPECT_NE(joint.flags & 2, 0);
    At(1.25); // A and the joint have looped
    EXPECT_FLOAT_EQ(X(0), 0.25f);
    EXPECT_FLOAT_EQ(X(1), 2.25f);
}

TEST_F(Tav3dAnimationControllerTest, ModeTwoHoldsUntilEveryChannelHasWrappedThenRestartsAtZero)
{
    controller->SetAnimation("idle", 1);
    At(0.5);
    controller->SetTransition("idle", "jump", 2, 1);
    At(0.75); // nothing has wrapped
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransition);
    EXPECT_FLOAT_EQ(X(0), 0.75f);
    At(1.25); // A has wrapped: it holds idle's last pose
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransition);
    EXPECT_FLOAT_EQ(X(0), 1.0f);
    EXPECT_FLOAT_EQ(X(1), 2.25f);
    At(2.25); // B too; C plays on
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransition);
    EXPECT_FLOAT_EQ(X(0), 1.0f);
    EXPECT_FLOAT_EQ(X(1), 3.0f);
    EXPECT_FLOAT_EQ(X(2), 4.25f);
    At(3.25); // and C: everything starts jump at 0
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransitionDone);
    EXPECT_EQ(controller->time, 0.0);
    EXPECT_EQ(controller->current, 1);
    EXPECT_EQ(controller->next, -1);
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_FLOAT_EQ(X(n), 10.0f) << n;
    // The joint has no jump track: it keeps the last pose it held.
    EXPECT_FLOAT_EQ(instance->skeletonInstance->joints[0].translation[0], 51.0f);
}

TEST_F(Tav3dAnimationControllerTest, ModeOneStartsTheNextTrackWhereEachChannelWraps)
{
    controller->SetAnimation("idle", 1);
    At(0.5);
    controller->SetTransition("idle", "jump", 1, 1);
    At(1.25); // A wrapped: jump from its start; B and C still idle
    EXPECT_FLOAT_EQ(X(0), 10.0f);
    EXPECT_DOUBLE_EQ(controller->nodeChannels[0].offset, -1.25);
    EXPECT_FLOAT_EQ(X(1), 2.25f);
    At(1.75);
    EXPECT_FLOAT_EQ(X(0), 10.5f);
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransition);
}

TEST_F(Tav3dAnimationControllerTest, OneKeyTracksSwitchOnTheFirstUpdate)
{
    controller->SetAnimation("still", 1);
    At(7.25);
    controller->SetTransition("still", "jump", 0, 1);
    At(7.25);
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransitionDone);
    EXPECT_EQ(controller->current, 1);
}

TEST_F(Tav3dAnimationControllerTest, UnknownNamesStopSamplingAndKeepThePose)
{
    controller->SetAnimation("idle", 1);
    At(0.5);
    EXPECT_EQ(controller->SetAnimation("nosuch", 1), -1);
    At(0.75);
    EXPECT_FLOAT_EQ(X(0), 0.5f);
    // A transition from an unknown animation completes at once.
    controller->SetTransition("nosuch", "jump", 0, 1);
    At(1.5);
    EXPECT_EQ(controller->state, Tav3dInstanceAnimationController::kTransitionDone);
}

TEST_F(Tav3dAnimationControllerTest, HiddenKeyHidesTheSubInstance)
{
    controller->SetAnimation("hide", 1);
    At(0.0);
    EXPECT_EQ(instance->allSubInstances[0].visible, 0);
    EXPECT_EQ(instance->allSubInstances[1].visible, 1); // no track: untouched
}

TEST(Tav3dPlacementMatrix, OffsetScaleAndAngleGiveTheDocumentedMatrix)
{
    Tav3dPlacementKey key;
    key.offsetU = 0.1f;
    key.offsetV = 0.2f;
    key.scaleU = 2.0f;
    key.scaleV = 3.0f;
    key.rotation = 0.3f;
    TavMatrix m;
    Tav3dInstanceAnimationController::PlacementMatrix(key, m);
    const float expected[4][4] = {
        {1.9107f, 0.8866f, 0, 0}, {-0.5910f, 2.8660f, 0, 0}, {0.2402f, -0.5763f, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.rows[i][j], expected[i][j], 1e-4f) << i << "," << j;
}

} // namespace
