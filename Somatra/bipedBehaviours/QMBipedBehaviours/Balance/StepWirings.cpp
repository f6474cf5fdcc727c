/*
 * Connects the step inputs of an arm or leg to the block fields that feed them, then pulls the
 * values in when the inputs are combined. The build finds the source blocks through the network
 * root and gives each input a junction with a single edge, holding a value and its importance.
 * Combining goes through the same junctions and writes into the module's input block, so the build
 * has to come first: an input without a junction keeps what the block already holds. Arms and legs
 * differ in the switch, the array slot and the pose they read.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Balance/StepWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <type_traits>

namespace QMBipedBehaviours {

namespace {

// Direct input: flags take the source whatever its importance, everything
// else only when it is above 0; the importance always. Records that are only
// ever passed on whole (step parameters) have no blend arithmetic, so they
// go straight to the junction's copy.
template <class T>
void mergeDirect(const SR::Junction& junction, T& value, float& importance)
{
    // The choice is made by type at compile time: anything that is not a bool or float takes the
    // second branch, where the junction writes the value itself and returns the importance.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, float>)
        combineJunction(junction, CombineMode::directInput, value, importance);
    else
        importance = junction.combineDirectInput(&value);
}

} // namespace

void StepWiring::direct(Junction j, const void* value, const float* importance)
{
    // A build wires each enumerator once, so the store hands out 13 junctions of one edge, which
    // is the kNumJunctions it is sized with.
    m_junctions[j] = m_store.make(1);
    // The source travels as a void pointer, so the compiler cannot check it against the field that
    // combineInputs merges it into. Change the type at both ends together.
    m_junctions[j]->setEdge(0, value, importance);
}

void StepWiring::build(SR::Module* owner, StepType type)
{
    // The cast is unchecked: the limb's owner has to be the network itself.
    const MyNetwork* root = static_cast<const MyNetwork*>(owner->getOwner());
    const BalanceBehaviourInterfaceOutputs* balance = root->balanceBehaviourInterface()->block<kBlockOutputs>();
    if (type == StepType::arm)
        direct(stepEnabled, &balance->stepWithArms, &balance->stepWithArmsImportance);
    else
        direct(stepEnabled, &balance->stepWithLegs, &balance->stepWithLegsImportance);
    const BodyFrameFeedbackInputs* frame = root->bodyFrame()->block<kBlockFeedbackInputs>();
    direct(bodyDynamicState, &frame->bodyDynamicState, &frame->bodyDynamicStateImportance);
    direct(stepParameters, &balance->stepParameters, &balance->stepParametersImportance);

    // The body balance's per-limb arrays run legs 0 and 1, then arms 0 and 1.
    const bool arm = type == StepType::arm;
    // An owner that is not limb 0 counts as limb 1, so the second arm gets slot 3 and reads
    // stepNow[3] and stepTargets[3].
    const int32_t limb = arm ? (owner == root->arms(0) ? 2 : 3) : (owner == root->legs(0) ? 0 : 1);
    const BodyBalanceOutputs* body = root->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    direct(groundNormal, &body->groundNormal, &body->groundNormalImportance);
    direct(stepNow, &body->stepNow[limb], &body->stepNowImportance[limb]);
    direct(requestedTarget, &body->stepTargets[limb], &body->stepTargetsImportance[limb]);
    direct(stepRecommended, &body->stepRecommended, &body->stepRecommendedImportance);
    direct(supportTM, &body->supportTM, &body->supportTMImportance);
    direct(groundVelocity, &body->groundVelocity, &body->groundVelocityImportance);
    direct(desiredVelocity, &body->desiredVelocity, &body->desiredVelocityImportance);

    const StaticBalanceOutputs* pose = root->balanceManagement()->staticBalance()->block<kBlockOutputs>();
    if (arm)
    {
        // Both ends of the pair are wired, whichever limb owns the step, so the input array has
        // the same order for limb 0 and limb 1.
        direct(poseEndTM0, &pose->armPoseEndTMs[0], &pose->armPoseEndTMsImportance[0]);
        direct(poseEndTM1, &pose->armPoseEndTMs[1], &pose->armPoseEndTMsImportance[1]);
        direct(poseRootTM, &pose->chestPoseTM, &pose->chestPoseTMImportance);
    }
    else
    {
        direct(poseEndTM0, &pose->legPoseEndTMs[0], &pose->legPoseEndTMsImportance[0]);
        direct(poseEndTM1, &pose->legPoseEndTMs[1], &pose->legPoseEndTMsImportance[1]);
        direct(poseRootTM, &pose->pelvisPoseTM, &pose->pelvisPoseTMImportance);
    }
}

void StepWiring::combineInputs(SR::Module* module)
{
    LimbStepInputs& in = *static_cast<LimbStepInputs*>(blocksOf(module)->getBlock(kBlockInputs));
    const auto merge = [this](Junction j, auto& value, float& importance) {
        // Skipping an unwired junction leaves both the value and its importance untouched.
        if (m_junctions[j])
            mergeDirect(*m_junctions[j], value, importance);
    };
    merge(stepEnabled, in.stepEnabled, in.stepEnabledImportance);
    merge(bodyDynamicState, in.bodyDynamicState, in.bodyDynamicStateImportance);
    merge(stepParameters, in.stepParameters, in.stepParametersImportance);
    merge(groundNormal, in.groundNormal, in.groundNormalImportance);
    merge(stepNow, in.stepNow, in.stepNowImportance);
    merge(requestedTarget, in.requestedTarget, in.requestedTargetImportance);
    merge(stepRecommended, in.stepRecommended, in.stepRecommendedImportance);
    merge(supportTM, in.supportTM, in.supportTMImportance);
    merge(groundVelocity, in.groundVelocity, in.groundVelocityImportance);
    merge(desiredVelocity, in.desiredVelocity, in.desiredVelocityImportance);
    merge(poseEndTM0, in.poseEndTMs[0], in.poseEndTMsImportance[0]);
    merge(poseEndTM1, in.poseEndTMs[1], in.poseEndTMsImportance[1]);
    merge(poseRootTM, in.poseRootTM, in.poseRootTMImportance);
}

} // namespace QMBipedBehaviours
