// The root's feedback step carries the reach-for-body interface's requests
// from their body parts into the world for the coordinator, over a generated
// six-limb body.

#include "BipedNetworkFixture.h"

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachForBodyLogic.h"

#include "SR/Character.h"
#include "SR/Limb.h"

#include <gtest/gtest.h>

namespace {

using namespace QMBipedBehaviours;

// These tests write body-part requests into the interface's output block, run
// carryReachForBodyTargets and read the world-space targets from the coordinator's feedback input
// block. The first two call that step alone: one checks the transform, the other that a limb or
// part index out of range leaves no target. The last runs the whole chain, in which the carry has
// to come before the coordinator's feedback, and its feedback before its update, because each
// stage reads what the one before left in the blocks. The fixture's two accessors return
// references into the live network, so a write through them is seen by the next step.
class ReachForBodyStepTest : public somatratest::BipedNetworkFixture
{
protected:
    ReachForBodyBehaviourInterfaceOutputs& requests() const
    {
        return *network->reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    }
    ReachForBodyFeedbackInputs& carried() const
    {
        return *network->bodyFrame()->reachForBody()->block<kBlockFeedbackInputs>();
    }

};

TEST_F(ReachForBodyStepTest, ARequestFollowsItsBodyPartIntoTheWorld)
{
    const int32_t legLimb = network->data()->legLimbIndices[1];
    SR::Limb& leg = *body->getLimb(legLimb);
    ASSERT_GE(leg.getNumPartsInChain(), 2u);
    // The shin turned a quarter about y and moved.
    QMP::Matrix34 tm;
    // With y left as it was, local x points to world -z and local z to world x. The position (0.1,
    // 0, 0) therefore lands at (0.5, 0.4, 0) + 0.1 x (0, 0, -1) = (0.5, 0.4, -0.1). The normal (0,
    // 0, 2) turns to (2, 0, 0) without the translation and comes out at unit length.
    tm.xAxis = QMP::Vector3(0.0f, 0.0f, -1.0f);
    tm.zAxis = QMP::Vector3(1.0f, 0.0f, 0.0f);
    tm.translation = QMP::Vector3(0.5f, 0.4f, 0.0f);
    leg.getPart(1)->setTransform(tm);

    ReachForBodyRequest& r = requests().targets[1];
    r.limbIndex = legLimb;
    r.partIndex = 1;
    r.position = QMP::Vector3(0.1f, 0.0f, 0.0f);
    r.normal = QMP::Vector3(0.0f, 0.0f, 2.0f);
    r.timeSinceTarget = 0.0f;
    requests().targetsImportance[1] = 0.6f;

    carryReachForBodyTargets(*network, *body);
    const ReachForBodyRequest& w = carried().armTargets[1];
    EXPECT_NEAR(w.position.x, 0.5f, 1e-6f);
    EXPECT_NEAR(w.position.y, 0.4f, 1e-6f);
    EXPECT_NEAR(w.position.z, -0.1f, 1e-6f);
    EXPECT_NEAR(w.normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(w.normal.z, 0.0f, 1e-6f);
    EXPECT_EQ(w.limbIndex, legLimb);
    EXPECT_EQ(w.partIndex, 1);
    EXPECT_EQ(w.timeSinceTarget, 0.0f);
    EXPECT_FLOAT_EQ(carried().armTargetsImportance[1], 0.6f);
    // Only slot 1 was given a request, so slot 0 must stay without importance.
    EXPECT_EQ(carried().armTargetsImportance[0], 0.0f);
}

TEST_F(ReachForBodyStepTest, ARequestForALimbOrPartTheBodyLacksIsSkipped)
{
    const int32_t legLimb = network->data()->legLimbIndices[0];
    const int32_t chain = int32_t(body->getLimb(legLimb)->getNumPartsInChain());
    struct Case
    {
        // The four cases sit one step outside each end of the two valid ranges: limb -1 and the
        // limb count, part -1 and the chain length.
        int32_t limb, part;
    } cases[] = {{-1, 0}, {int32_t(body->getNumLimbs()), 0}, {legLimb, -1}, {legLimb, chain}};
    for (const Case& c : cases)
    {
        // The request keeps importance 1 in each case, so a zero read below means the carry
        // skipped it; clearing first keeps one case from leaking into the next.
        carried() = ReachForBodyFeedbackInputs{};
        requests().targets[0].limbIndex = c.limb;
        requests().targets[0].partIndex = c.part;
        requests().targetsImportance[0] = 1.0f;
        carryReachForBodyTargets(*network, *body);
        EXPECT_EQ(carried().armTargetsImportance[0], 0.0f) << c.limb << " " << c.part;
    }
}

// Both arms are sent a point on the second arm's forearm: through the
// coordinator's real entry points the first arm's reach gets it, classified
// as an arm target, and the second arm is told not to reach.
TEST_F(ReachForBodyStepTest, ARequestOnTheSecondArmReachesTheFirstArmOnly)
{
    const int32_t armLimb = network->data()->armLimbIndices[1];
    ASSERT_GE(body->getLimb(armLimb)->getNumPartsInChain(), 2u);
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        ReachForBodyRequest& r = requests().targets[arm];
        r.limbIndex = armLimb;
        r.partIndex = 1;
        r.position = QMP::Vector3(0.05f, 0.0f, 0.0f);
        r.normal = QMP::Vector3(0.0f, 1.0f, 0.0f);
        r.timeSinceTarget = 0.0f;
        requests().targetsImportance[arm] = 1.0f;
        requests().armReachFlags[arm] = true;
        requests().armReachFlagsImportance[arm] = 1.0f;
        requests().armReachSettings[arm].reachTolerance = 0.02f;
        requests().armReachSettingsImportance[arm] = 1.0f;
    }

    ReachForBody* reach = network->bodyFrame()->reachForBody();
    reach->setStartValues();
    carryReachForBodyTargets(*network, *body);
    // This combine fills the same feedback input block that the carry has just written, so it must
    // leave the carried targets standing for feedback to read.
    reach->moduleWiring()->combineFeedbackInputs(reach);
    reach->feedback(1.0f / 60.0f, nullptr);
    reach->moduleWiring()->combineInputs(reach);
    reach->update(1.0f / 60.0f, nullptr);

    const ReachForBodyOutputs& out = *reach->block<kBlockOutputs>();
    EXPECT_TRUE(out.reachEnabled[0]);
    // Both arms asked with flag and importance 1. The second is refused because the point lies on
    // its own limb, yet its target record is still delivered below with full importance; the flag
    // alone holds it back.
    EXPECT_FALSE(out.reachEnabled[1]);
    EXPECT_EQ(out.targets[1].reachMode, 0) << "an arm target";

    for (int32_t arm = 0; arm < 2; ++arm)
    {
        ArmReachForBodyPart* part = network->arms(arm)->reachForBodyPart();
        part->moduleWiring()->combineInputs(part);
        const ArmReachForBodyPartInputs& in = *part->block<kBlockInputs>();
        EXPECT_EQ(in.reachEnabled, arm == 0) << "arm " << arm;
        EXPECT_EQ(in.target.limbIndex, armLimb);
        EXPECT_EQ(in.target.onLimb, 1);
        EXPECT_EQ(in.targetImportance, 1.0f);
        EXPECT_FLOAT_EQ(in.parameters.reachTolerance, 0.02f);
    }
}

} // namespace
