#include "QMBipedBehaviours/Modules.h"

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
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, float>)
        combineJunction(junction, CombineMode::directInput, value, importance);
    else
        importance = junction.combineDirectInput(&value);
}

} // namespace

void StepWiring::direct(Junction j, const void* value, const float* importance)
{
    m_junctions[j] = m_store.make(1);
    m_junctions[j]->setEdge(0, value, importance);
}

void StepWiring::build(SR::Module* owner, StepType type)
{
    const MyNetwork* root = static_cast<const MyNetwork*>(owner->getOwner());
    const BalanceBehaviourInterfaceOutputs* balance = root->balanceBehaviourInterface()->block<kBlockOutputs>();
    if (type == StepType::arm)
        direct(stepEnabled, &balance->stepWithArms, &balance->stepWithArmsImportance);
    else
        direct(stepEnabled, &balance->stepWithLegs, &balance->stepWithLegsImportance);
    direct(stepParameters, &balance->stepParameters, &balance->stepParametersImportance);
    // The body's motion (body frame), the step requests and ground (body
    // balance) and the balance pose (static balance) join here once those
    // modules lay out their blocks; until then those inputs stay cleared.
}

void StepWiring::combineInputs(SR::Module* module)
{
    LimbStepInputs& in = *static_cast<LimbStepInputs*>(blocksOf(module)->getBlock(kBlockInputs));
    const auto merge = [this](Junction j, auto& value, float& importance) {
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
