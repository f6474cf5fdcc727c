#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QMBipedBehaviours {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinLimit = 1e-5f;

// The importance of a pose transform: its weight, but never quite nothing,
// so the consumers still see the transform (a NaN weight counts as none).
float poseTransformImportance(float weight)
{
    return weight > kMinLimit ? weight : kMinLimit;
}

PoseData armPoseFrom(const BalanceBehaviourData& b, const QMP::Matrix34& transform, float weight)
{
    PoseData pose;
    pose.poseTransform = transform;
    pose.stiffnessScale = weight;
    pose.dampingScale = b.armPoseDampingScale;
    pose.jointControlScale = b.armPoseUnscaledFactor;
    pose.driveCompensationScale = b.armPoseDriveCompensationScale;
    pose.extraScale = b.armPoseStrengthScaledFactor;
    return pose;
}

void writeLimbPoseTransforms(const MyNetworkData& network, const QMP::Matrix34* transforms, const float* weights,
                             BalanceBehaviourInterfaceOutputs& out)
{
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
    {
        out.armPoseTMs[i] = transforms[i];
        out.armPoseTMsImportance[i] = poseTransformImportance(weights[i]);
    }
    if (network.numHeads > 0)
    {
        out.headPoseTM = transforms[2];
        out.headPoseTMImportance = poseTransformImportance(weights[2]);
    }
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
    {
        out.legPoseTMs[i] = transforms[3 + i];
        out.legPoseTMsImportance[i] = poseTransformImportance(weights[3 + i]);
    }
    if (network.numSpines > 0)
    {
        out.chestPoseTM = transforms[5];
        out.chestPoseTMImportance = poseTransformImportance(weights[5]);
    }
}

void writeBalancePose(BalanceBehaviourData& b, bool& wanted, const MyNetworkData& network,
                      BalanceBehaviourInterfaceData& data, float balanceAmount, BalanceBehaviourInterfaceOutputs& out)
{
    const uint32_t numArms = std::min(network.numArms, 2u);
    if (!b.cacheBalancePose)
    {
        wanted = true;
        for (uint32_t i = 0; i < numArms; ++i)
        {
            const float w = b.balancePose.limbWeights[i];
            out.armPoses[i] = armPoseFrom(b, b.balancePose.limbEndTransforms[i], w);
            out.armPosesImportance[i] = w * balanceAmount;
        }
        writeLimbPoseTransforms(network, b.balancePose.limbEndTransforms, b.balancePose.limbWeights, out);
        return;
    }

    if (wanted)
    {
        for (int32_t n = 0; n < 6; ++n)
        {
            PoseData pose;
            if (n < 2)
                pose = armPoseFrom(b, b.balancePose.limbEndTransforms[n], b.balancePose.limbWeights[n]);
            pose.poseTransform = b.balancePose.limbEndTransforms[n];
            pose.stiffnessScale = b.balancePose.limbWeights[n];
            data.cachedBalancePoses[n] = pose;
        }
        wanted = false;
    }
    QMP::Matrix34 transforms[6];
    float weights[6];
    for (int32_t n = 0; n < 6; ++n)
    {
        transforms[n] = data.cachedBalancePoses[n].poseTransform;
        weights[n] = data.cachedBalancePoses[n].stiffnessScale;
    }
    for (uint32_t i = 0; i < numArms; ++i)
    {
        out.armPoses[i] = data.cachedBalancePoses[i];
        out.armPosesImportance[i] = balanceAmount;
    }
    writeLimbPoseTransforms(network, transforms, weights, out);
}

StepParameters stepParametersFrom(const BalanceBehaviourData& b, const MyNetworkData& network, float ls, float ts)
{
    StepParameters p;
    QMP::Vector3 normal = b.groundNormal;
    const float length = normal.magnitude();
    normal = length >= kSmallestNormal ? normal * (1.0f / length) : QMP::Vector3(0.0f, 0.0f, 0.0f);
    p.groundPlane[0] = normal.x;
    p.groundPlane[1] = normal.y;
    p.groundPlane[2] = normal.z;
    p.groundPlane[3] = -b.groundPoint.dot(normal);
    p.controlIndex = b.stepParam4;
    p.lookAheadForward = b.stepParam5 * ts;
    p.lookAheadBackward = b.stepParam6 * ts;
    p.liftHeight = b.stepParam7 * ls;
    p.liftFallOff = b.stepParam8 * ls;
    p.maxLift = b.stepParam9 * ls;
    p.maxLower = b.stepParam10 * ls;
    p.maxStepLength = b.stepParam11 * ls;
    p.referenceStepLength = b.stepParam12 * ls;
    p.lowerSpeed = b.stepParam13 * ls / ts;
    p.poseOffsetScale = b.stepParam14;
    p.orientationUpBias = b.stepParam15;
    p.comOffsetScale = b.stepParam16;
    p.orientationWeight = b.stepParam17;
    p.collapseDistance = b.stepParam18 * ls;
    p.collapseSpeed = b.stepParam19 * ls / ts;
    p.stepDirectionThreshold = b.stepDirectionThreshold;
    p.stepAuxiliaryFactor = b.stepParam21;
    p.pelvisDropPerLength = b.stepParam22;
    p.stepScaleFactor = b.stepParam23;
    p.stepStrengthFactor = b.stepParam24;
    p.stepStiffness = b.stepParam25;
    p.stepDampingRatio = b.stepParam26;
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
        p.legStiffnessReductions[i] = 1.0f - b.legStepStrength[i];
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
        p.armStiffnessReductions[i] = 1.0f - b.armStepStrength[i];
    return p;
}

} // namespace

BalancePoseLimits balancePoseLimitsFrom(const BalanceBehaviourData& b, float ls, float ts)
{
    const auto lower = [](float degrees) {
        return degrees > -kMinLimit ? -1.7453292e-7f : degrees * kDegreesToRadians;
    };
    const auto upper = [](float degrees) {
        return degrees > kMinLimit ? degrees * kDegreesToRadians : 1.7453292e-7f;
    };
    BalancePoseLimits limits;
    limits.minRotationZ = lower(b.minRotationZ);
    limits.maxRotationZ = upper(b.maxRotationZ);
    limits.minRotationX = lower(b.minRotationX);
    limits.maxRotationX = upper(b.maxRotationX);
    limits.minRotationY = lower(b.minRotationY);
    limits.maxRotationY = upper(b.maxRotationY);
    // The height range keeps a positive width, so that whatever divides by
    // it stays defined: the top at least a little above 0, the bottom at
    // least a little above 0 and a little below the top.
    const float top = b.maxHeight > kMinLimit ? b.maxHeight : kMinLimit;
    const float bottom = std::min(b.minHeight > kMinLimit ? b.minHeight : kMinLimit, top - kMinLimit);
    limits.minHeight = bottom * ls;
    limits.maxHeight = top * ls;
    limits.limitsTime = b.poseLimitsTime * ts;
    limits.smoothingTime = b.poseSmoothingTime * ts;
    limits.enabled = true;
    return limits;
}

void updateBalanceInterface(BalanceBehaviourData& b, bool inputWanted[2], const MyNetworkData& network,
                            BalanceBehaviourInterfaceData& data, const BalanceBehaviourInterfaceInputs& inputs,
                            const BalanceBehaviourInterfaceFeedbackInputs& fin, BalanceBehaviourInterfaceOutputs& out,
                            float dt)
{
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    // Without gravity there is nothing to balance against.
    if (!(network.gravityMagnitude >= 0.1f * ls / (ts * ts)))
        return;

    writeBalancePose(b, inputWanted[0], network, data, fin.balanceAmount, out);

    BalanceParameters& p = out.balanceParameters;
    out.balanceParametersImportance = -1.0f;
    if (!b.velocityInSupportFrame)
        p.desiredVelocity = b.desiredVelocity;
    else if (fin.supportTMImportance > 0.0f)
    {
        const QMP::Matrix34& m = fin.supportTM;
        const float w = p.desiredVelocity.w;
        p.desiredVelocity = m.xAxis * b.desiredVelocity.x + m.yAxis * b.desiredVelocity.y + m.zAxis * b.desiredVelocity.z;
        p.desiredVelocity.w = w;
    }
    else
        p.desiredVelocity = QMP::Vector3(0.0f, 0.0f, 0.0f);
    p.leanGain = b.leanGain * kDegreesToRadians;
    p.velocityLeanGain = b.velocityLeanGain / (ls / ts);
    p.maxLeanAngle = b.maxLeanAngle;
    p.supportMargin = b.supportMargin * ls;
    p.supportLossPelvisDrop = b.secondaryMargin * ls;
    const uint32_t numLegs = std::min(network.numLegs, 2u);
    const uint32_t numArms = std::min(network.numArms, 2u);
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        p.supportReductions[i] = std::min(1.0f, 1.0f - b.legSupportStrength[i] * (1.0f - inputs.legStrengthReduction[i]));
        p.supportPointWeights[i] = 1.0f;
    }
    for (uint32_t i = 0; i < numArms; ++i)
    {
        p.supportReductions[2 + i] = std::min(1.0f, 1.0f - b.armSupportStrength[i] * (1.0f - inputs.armStrengthReduction[i]));
        p.supportPointWeights[2 + i] = 1.0f;
    }
    p.supportPointForwardOffset = b.supportPointForwardOffset * ls;
    p.supportPointSideOffset = b.supportPointSideOffset * ls;
    p.stepDirectionThreshold = b.stepDirectionThreshold;
    p.assistanceStrength = b.assistanceEnabled ? b.assistanceStrength : 0.0f;
    p.assistanceThreshold = b.assistanceThreshold;
    out.balanceParametersImportance = 1.0f;

    if (b.poseLimitsEnabled)
    {
        out.poseLimits = balancePoseLimitsFrom(b, ls, ts);
        out.poseLimitsImportance = 1.0f;
    }

    out.supportWithLegs = b.supportWithLegs;
    out.supportWithArms = b.supportWithLegs && b.supportWithArms;
    out.supportWithLegsImportance = 1.0f;
    out.supportWithArmsImportance = 1.0f;

    out.stepParameters = stepParametersFrom(b, network, ls, ts);
    out.stepParametersImportance = 1.0f;

    if (b.stepWithLegs || b.stepWithArms)
    {
        out.footAlignment.maxForwardOffset = b.footAlignMaxForwardOffset * ls;
        out.footAlignment.maxSideError = b.footAlignMaxSideError * ls;
        out.footAlignment.delay = b.footAlignDelay * ts;
        out.footAlignment.fadeTime = b.footAlignFadeTime * ts;
        out.footAlignment.enabled = b.footAlignEnabled;
        out.footAlignmentImportance = 1.0f;
    }

    const bool settling = data.timeSinceStart < b.stepDelay * ts;
    out.stepWithLegs = b.stepWithLegs && !settling;
    out.stepWithArms = b.stepWithArms && !settling;
    out.stepWithLegsImportance = 1.0f;
    out.stepWithArmsImportance = 1.0f;

    SteppingBalanceParameters& s = out.steppingParameters;
    s.steppingParam0 = b.steppingParam0;
    s.steppingParam1 = b.steppingParam1;
    s.steppingParam2 = b.steppingParam2;
    s.steppingParam3 = b.steppingParam3;
    s.steppingParam4 = b.steppingParam4 * ts;
    s.steppingParam5 = b.steppingParam5;
    s.steppingParam6 = b.steppingParam6 * ts;
    s.steppingParam7 = b.steppingParam7 * ls / ts;
    s.steppingFlag = b.steppingFlag;
    out.steppingParametersImportance = 1.0f;

    if (b.readinessPose.poseWeight == 0.0f)
        inputWanted[1] = false;
    else if (!b.cacheReadinessPose)
    {
        for (uint32_t i = 0; i < numLegs; ++i)
        {
            out.readinessPoseTMs[i] = b.readinessPose.limbEndTransforms[i];
            out.readinessPoseTMsImportance[i] = b.readinessPose.limbWeights[i];
        }
    }
    else
    {
        if (inputWanted[1])
        {
            for (uint32_t i = 0; i < numArms; ++i)
            {
                data.cachedReadinessTMs[i] = b.readinessPose.limbEndTransforms[i];
                data.cachedReadinessWeights[i] = b.readinessPose.limbWeights[i];
            }
            inputWanted[1] = false;
        }
        for (uint32_t i = 0; i < numArms; ++i)
        {
            out.readinessPoseTMs[i] = data.cachedReadinessTMs[i];
            out.readinessPoseTMsImportance[i] = data.cachedReadinessWeights[i];
        }
    }

    BalanceAssistanceParameters& a = out.assistanceParameters;
    a.desiredVelocity = b.desiredVelocity;
    a.scaleWithBalanceAmount = b.assistScaleWithBalanceAmount ? 1.0f : 0.0f;
    a.orientationStrength = b.assistOrientationStrength;
    a.positionStrength = b.assistPositionStrength;
    a.maxAngularAcceleration = b.assistMaxAngularAcceleration;
    a.maxLinearAcceleration = b.assistMaxLinearAcceleration;
    a.reactThroughFeet = b.assistReactThroughFeet;
    out.assistanceParametersImportance = 1.0f;

    data.timeSinceStart += dt;
}

void feedbackBalanceInterface(BalanceBehaviourData& b, const MyNetworkData& network,
                              BalanceBehaviourInterfaceData& data,
                              const BalanceBehaviourInterfaceFeedbackInputs& fin,
                              BalanceBehaviourInterfaceFeedbackOutputs& fout, float dt)
{
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    fout.balanceAmount = fin.balanceAmount;
    fout.steppingTimerB = fin.steppingTimerB;
    fout.steppingCounter = fin.steppingCounter;
    fout.bodyMotion = fin.bodyMotion;
    fout.balanceAmountImportance = 1.0f;
    fout.steppingTimerBImportance = 1.0f;
    fout.steppingCounterImportance = 1.0f;
    fout.bodyMotionImportance = 1.0f;

    const float previous = data.lostBalanceTime;
    data.lostBalanceTime = fin.balanceAmount == 0.0f ? previous + dt : 0.0f;
    const bool gravity = network.gravityMagnitude >= 0.1f * ls / (ts * ts);
    data.supportedTime = fin.maxLegSupportedTime > 0.0f && gravity ? data.supportedTime + dt : 0.0f;
    if (data.lostBalanceTime > 0.0f || data.supportedTime == 0.0f
        || (fin.steppingTimerAImportance > 0.0f && fin.steppingTimerA == 0.0f))
        data.steadyTime = 0.0f;
    else
        data.steadyTime += dt;

    fout.steadyTime = data.steadyTime;
    fout.lostBalanceTime = data.lostBalanceTime;
    fout.supportedTime = data.supportedTime;
    fout.steadyTimeImportance = 1.0f;
    fout.lostBalanceTimeImportance = 1.0f;
    fout.supportedTimeImportance = 1.0f;

    b.steadyTime = data.steadyTime;
    b.lostBalanceTime = data.lostBalanceTime;
    b.supportedTime = data.supportedTime;
    b.balanceAmount = fin.balanceAmount;
    b.supportVelocity = fin.supportVelocity;
    b.supportForwardDirection = fin.supportTM.xAxis;
    b.supportSideDirection = fin.supportTM.zAxis;
    b.steppingTimerB = fin.steppingTimerB;
    b.steppingCounter = fin.steppingCounter;
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
        b.legStepFractions[i] = fin.legStepFractions[i];

    const float limit = b.lostBalanceMessageTime * ts;
    if (data.lostBalanceTime > limit)
        b.emittedMessages |= kLostBalanceMessage;
    else if (previous > limit && data.lostBalanceTime == 0.0f)
        b.emittedMessages |= kRegainedBalanceMessage;
}

void startBalanceInterface(bool inputWanted[2], BalanceBehaviourInterfaceData& data)
{
    inputWanted[0] = true;
    inputWanted[1] = true;
    data.steadyTime = 0.0f;
    data.lostBalanceTime = 0.0f;
    data.timeSinceStart = 0.0f;
    data.supportedTime = 0.0f;
}

} // namespace QMBipedBehaviours

// ---------------------------------------------------------------------------

namespace QMBipedBehaviours {

void BalanceBehaviourInterface::setStartValues()
{
    bool wanted[2] = {true, true};
    startBalanceInterface(wanted, *block<kBlockData>());
    if (BalanceBehaviour* behaviour = behaviourOf<BalanceBehaviour>(m_owner))
        for (uint32_t i = 0; i < 2; ++i)
            behaviour->setAnimationInputWanted(i, wanted[i]);
}

void BalanceBehaviourInterface::update(float dt, KR::InstanceDebugInterface*)
{
    BalanceBehaviour* behaviour = behaviourOf<BalanceBehaviour>(m_owner);
    if (!behaviour)
        return;
    bool wanted[2] = {behaviour->isAnimationInputWanted(0), behaviour->isAnimationInputWanted(1)};
    updateBalanceInterface(behaviour->getData(), wanted, *static_cast<MyNetwork*>(m_owner)->data(),
                           *block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                           *block<kBlockOutputs>(), dt);
    for (uint32_t i = 0; i < 2; ++i)
        behaviour->setAnimationInputWanted(i, wanted[i]);
}

void BalanceBehaviourInterface::feedback(float dt, KR::InstanceDebugInterface*)
{
    if (BalanceBehaviour* behaviour = behaviourOf<BalanceBehaviour>(m_owner))
        feedbackBalanceInterface(behaviour->getData(), *static_cast<MyNetwork*>(m_owner)->data(), *block<kBlockData>(),
                                 *block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>(), dt);
}

} // namespace QMBipedBehaviours
