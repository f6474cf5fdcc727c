#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Behaviours/AnimateInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>

namespace QMBipedBehaviours {

namespace {

// Calls f(kind, i) for every limb present, arms, heads, legs, spines.
template <class F>
void forEachLimb(const MyNetworkData& network, F&& f)
{
    const uint32_t counts[] = {std::min(network.numArms, 2u), std::min(network.numHeads, 1u),
                               std::min(network.numLegs, 2u), std::min(network.numSpines, 1u)};
    const LimbKind kinds[] = {LimbKind::arm, LimbKind::head, LimbKind::leg, LimbKind::spine};
    for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < counts[k]; ++i)
            f(kinds[k], int32_t(i));
}

bool usesSecondLayer(const AnimateBehaviourData& behaviour, LimbKind kind)
{
    switch (kind)
    {
    case LimbKind::arm: return behaviour.armsUseSecondLayer;
    case LimbKind::head: return behaviour.headsUseSecondLayer;
    case LimbKind::leg: return behaviour.legsUseSecondLayer;
    case LimbKind::spine: return behaviour.spinesUseSecondLayer;
    }
    return false;
}

void writePose(const AnimateBehaviourData& behaviour, LimbKind kind, int32_t out, const PoseData& pose, float importance,
               AnimateBehaviourInterfaceOutputs& outputs)
{
    if (usesSecondLayer(behaviour, kind))
    {
        outputs.posesLayer1[out] = pose;
        outputs.posesLayer1Importance[out] = importance;
    }
    else
    {
        outputs.posesLayer0[out] = pose;
        outputs.posesLayer0Importance[out] = importance;
    }
}

} // namespace

void updateAnimateInterface(AnimateBehaviourData& behaviour, bool& inputWanted, const MyNetworkData& network,
                            AnimateBehaviourInterfaceData& data, AnimateBehaviourInterfaceOutputs& outputs, float dt)
{
    outputs.poseFlag = behaviour.poseFlag;
    outputs.poseFlagImportance = 1.0f;

    if (behaviour.cachePose)
    {
        // The pose is taken once per request and kept until the input is
        // asked for again.
        if (inputWanted)
        {
            for (int32_t n = 0; n < 6; ++n)
            {
                PoseData pose;
                pose.poseTransform = behaviour.pose.limbEndTransforms[n];
                pose.stiffnessScale = 1.0f;
                pose.driveCompensationScale = 1.0f;
                data.cachedPoses[n] = pose;
            }
            inputWanted = false;
        }
        forEachLimb(network, [&](LimbKind kind, int32_t i) {
            const int32_t body = bodyIndexOf(kind, i);
            const float w = behaviour.limbWeight[body];
            data.cachedPoses[body].stiffnessScale = w;
            writePose(behaviour, kind, outputIndexOf(kind, i), data.cachedPoses[body], w, outputs);
        });
        return;
    }

    // Live: the input arrives from the step after it is first asked for.
    if (!inputWanted)
    {
        inputWanted = true;
        return;
    }
    const float inv = dt > 0.0f ? 1.0f / dt : 0.0f;
    forEachLimb(network, [&](LimbKind kind, int32_t i) {
        const int32_t body = bodyIndexOf(kind, i);
        const QMP::Matrix34& t = behaviour.pose.limbEndTransforms[body];
        const float raw = behaviour.limbWeight[body];
        const float w = std::clamp(raw, 0.0f, 1.0f);
        QMP::Vector3 v(0.0f, 0.0f, 0.0f);
        if (w > 0.0f && data.previousWeights[body] > 0.0f)
        {
            const QMP::Vector3 a = t.translation;
            const QMP::Vector3 b = data.previousEndTransforms[body].translation;
            v = QMP::Vector3((a.x - b.x) * inv, (a.y - b.y) * inv, (a.z - b.z) * inv);
            v.w = 0.0f;
        }
        data.previousEndTransforms[body] = t;
        data.previousWeights[body] = w;

        PoseData pose;
        pose.poseTransform = t;
        pose.poseVectorA = v;
        pose.poseVectorB = QMP::Vector3(0.0f, 0.0f, 0.0f);
        pose.stiffnessScale = raw;
        pose.dampingScale = 1.0f;
        pose.jointControlScale = 1.0f;
        pose.driveCompensationScale = 1.0f;
        pose.extraScale = behaviour.limbPoseParam[body];
        writePose(behaviour, kind, outputIndexOf(kind, i), pose, w, outputs);
    });
}

void startAnimateInterface(bool& inputWanted, AnimateBehaviourInterfaceData& data)
{
    inputWanted = true;
    for (int32_t n = 0; n < 6; ++n)
    {
        data.previousEndTransforms[n] = QMP::Matrix34::identity();
        data.previousWeights[n] = 0.0f;
    }
}

} // namespace QMBipedBehaviours

// ---------------------------------------------------------------------------

namespace QMBipedBehaviours {

void AnimateBehaviourInterface::setStartValues()
{
    bool wanted = true;
    startAnimateInterface(wanted, *block<kBlockData>());
    if (AnimateBehaviour* behaviour = behaviourOf<AnimateBehaviour>(m_owner))
        behaviour->setAnimationInputWanted(0, wanted);
}

void AnimateBehaviourInterface::update(float dt, KR::InstanceDebugInterface*)
{
    AnimateBehaviour* behaviour = behaviourOf<AnimateBehaviour>(m_owner);
    if (!behaviour)
        return;
    bool wanted = behaviour->isAnimationInputWanted(0);
    updateAnimateInterface(behaviour->getData(), wanted, *static_cast<MyNetwork*>(m_owner)->data(),
                           *block<kBlockData>(), *block<kBlockOutputs>(), dt);
    behaviour->setAnimationInputWanted(0, wanted);
}

} // namespace QMBipedBehaviours

