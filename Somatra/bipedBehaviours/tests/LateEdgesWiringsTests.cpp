// Edges that join modules laid out at different times: each test sets the
// source block and checks that the destination's combine delivers it.

#include "QMBipedBehaviours/Modules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;

namespace {

std::unique_ptr<MyNetwork> makeNetwork()
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    return network;
}

QMP::Matrix34 at(const Vector3& translation)
{
    QMP::Matrix34 m;
    m.translation = translation;
    return m;
}

} // namespace

TEST(LateEdgesWirings, ArmReactionTakesItsOwnArmsReactionPoseFromTheReachForBodyBehaviour)
{
    auto network = makeNetwork();
    ReachForBodyBehaviourInterfaceOutputs& behaviour =
        *network->reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    behaviour.armReactionPoses[0] = at(Vector3(1.0f, 2.0f, 3.0f));
    behaviour.armReactionPosesImportance[0] = 0.4f;
    behaviour.armReactionPoses[1] = at(Vector3(4.0f, 5.0f, 6.0f));
    behaviour.armReactionPosesImportance[1] = 0.7f;

    for (int32_t i = 0; i < 2; ++i)
    {
        ArmReachReaction* reaction = network->arms(i)->reachReaction();
        reaction->moduleWiring()->combineInputs(reaction);
        const ArmReachReactionInputs& in = *reaction->block<kBlockInputs>();
        EXPECT_EQ(in.reactionPose.translation.z, i == 0 ? 3.0f : 6.0f) << i;
        EXPECT_EQ(in.reactionPoseImportance, i == 0 ? 0.4f : 0.7f) << i;
    }

    // Without importance the last pose stays and the importance follows.
    behaviour.armReactionPoses[0] = at(Vector3(9.0f, 9.0f, 9.0f));
    behaviour.armReactionPosesImportance[0] = 0.0f;
    ArmReachReaction* reaction = network->arms(0)->reachReaction();
    reaction->moduleWiring()->combineInputs(reaction);
    const ArmReachReactionInputs& in = *reaction->block<kBlockInputs>();
    EXPECT_EQ(in.reactionPose.translation.z, 3.0f);
    EXPECT_EQ(in.reactionPoseImportance, 0.0f);
}
