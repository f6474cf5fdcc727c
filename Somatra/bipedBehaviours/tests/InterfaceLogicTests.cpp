#include "QMBipedBehaviours/InterfaceLogic.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;

namespace {

MyNetworkData fullBody()
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.gravityMagnitude = 9.81f;
    return network;
}

struct AnimateFixture
{
    AnimateFixture()
    {
        startAnimateInterface(wanted, *data);
        for (float& w : behaviour.limbWeight)
            w = 1.0f;
        for (auto* flag : {&behaviour.armsUseSecondLayer, &behaviour.headsUseSecondLayer,
                           &behaviour.legsUseSecondLayer, &behaviour.spinesUseSecondLayer})
            *flag = false;
    }
    void step(float dt = 0.5f)
    {
        *outputs = AnimateBehaviourInterfaceOutputs{};
        updateAnimateInterface(behaviour, wanted, network, *data, *outputs, dt);
    }
    AnimateBehaviourData behaviour;
    bool wanted = false;
    MyNetworkData network = fullBody();
    std::unique_ptr<AnimateBehaviourInterfaceData> data = std::make_unique<AnimateBehaviourInterfaceData>();
    std::unique_ptr<AnimateBehaviourInterfaceOutputs> outputs = std::make_unique<AnimateBehaviourInterfaceOutputs>();
};

} // namespace

TEST(AnimateInterface, LiveVelocityNeedsTwoStepsWithWeight)
{
    AnimateFixture f;
    // Left leg (body 3, output 4) moves 1 m along x per half-second step.
    f.behaviour.pose.limbEndTransforms[3].translation = QMP::Vector3(1.0f, 0.0f, 0.0f);
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0[4].vectors[0].x, 0.0f);
    EXPECT_EQ(f.outputs->posesLayer0Importance[4], 1.0f);
    f.behaviour.pose.limbEndTransforms[3].translation = QMP::Vector3(2.0f, 0.0f, 0.0f);
    f.step();
    EXPECT_FLOAT_EQ(f.outputs->posesLayer0[4].vectors[0].x, 2.0f);
    EXPECT_EQ(f.outputs->posesLayer0[4].pose.translation.x, 2.0f);

    // A step with weight 0 breaks the chain: the next weighted step has no
    // velocity yet.
    f.behaviour.limbWeight[3] = 0.0f;
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0Importance[4], 0.0f);
    f.behaviour.limbWeight[3] = 1.0f;
    f.behaviour.pose.limbEndTransforms[3].translation = QMP::Vector3(5.0f, 0.0f, 0.0f);
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0[4].vectors[0].x, 0.0f);
}

TEST(AnimateInterface, WeightAboveOneIsClampedLiveButNotCached)
{
    AnimateFixture f;
    f.behaviour.limbWeight[0] = 2.5f;
    f.behaviour.limbPoseParam[0] = 0.25f;
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0Importance[0], 1.0f);
    EXPECT_EQ(f.outputs->posesLayer0[0].values[0], 2.5f); // stiffness scale unclamped
    EXPECT_EQ(f.outputs->posesLayer0[0].values[4], 0.25f);

    f.behaviour.cachePose = true;
    f.wanted = true;
    f.step();
    EXPECT_FALSE(f.wanted);
    EXPECT_EQ(f.outputs->posesLayer0Importance[0], 2.5f);
    EXPECT_EQ(f.outputs->posesLayer0[0].values[4], 1.0f);
    EXPECT_EQ(f.outputs->posesLayer0[0].values[3], 1.0f);
}

TEST(AnimateInterface, SecondLayerFlagRoutesByKindInOutputOrder)
{
    AnimateFixture f;
    f.behaviour.legsUseSecondLayer = true;
    f.behaviour.pose.limbEndTransforms[4].translation = QMP::Vector3(0.0f, 0.0f, 7.0f); // right leg
    f.behaviour.pose.limbEndTransforms[5].translation = QMP::Vector3(0.0f, 3.0f, 0.0f); // spine
    f.step();
    EXPECT_EQ(f.outputs->posesLayer1[5].pose.translation.z, 7.0f);
    EXPECT_EQ(f.outputs->posesLayer1Importance[5], 1.0f);
    EXPECT_EQ(f.outputs->posesLayer0Importance[5], 0.0f);
    EXPECT_EQ(f.outputs->posesLayer0[3].pose.translation.y, 3.0f); // spine at output 3
    EXPECT_EQ(f.outputs->posesLayer0Importance[3], 1.0f);
}

TEST(AnimateInterface, LeavingCachedModeOnlyRequestsTheInputFirst)
{
    AnimateFixture f;
    f.behaviour.cachePose = true;
    f.step(); // caches, clears the request
    f.behaviour.cachePose = false;
    f.step();
    EXPECT_TRUE(f.wanted);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(f.outputs->posesLayer0Importance[n], 0.0f);
    EXPECT_EQ(f.outputs->poseFlagImportance, 1.0f);
    f.step();
    EXPECT_EQ(f.outputs->posesLayer0Importance[0], 1.0f);
}
