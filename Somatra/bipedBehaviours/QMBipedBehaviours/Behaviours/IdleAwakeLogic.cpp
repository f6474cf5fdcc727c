/*
 * Drives the idle behaviour: random looking, a gentle sway of the balance, and a pose held while
 * the character lies idle. Each update first decides from the feedback whether the character is
 * lying, then writes only the outputs that apply. Sway offsets, rates, targets, the timer and the
 * random generator persist in the interface's data block, so setStartValues has to run before the
 * first update. The animation-input flag is carried between updates on the behaviour and delays
 * the pose by one update.
 */
#include "QMBipedBehaviours/Behaviours/IdleAwakeLogic.h"

#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>

namespace QMBipedBehaviours {

namespace {

constexpr float kToRadians = 0.017453292f;

} // namespace

// The support amounts are compared with exactly 0, so the slightest support ends the lying state.
// A leg must also count as supported, and the spine, head or an arm must be in contact.
bool isLyingIdle(const IdleAwakeBehaviourInterfaceFeedbackInputs& in)
{
    return in.supportAmount == 0.0f && in.anyLegSupported && in.maxLimbSupportAmount == 0.0f
           && (in.spineInContact || in.headInContact || in.anyArmInContact);
}

// A critically damped spring step, with a polynomial in place of the exponential decay. From
// offset 0 and rate 0 towards 1, with smoothing time 1 and dt 0.1: x = 0.2, e is about 0.819, and
// the new offset is about 0.017 with a rate of about 0.33.
void smoothSway(float& offset, float& rate, float target, float smoothingTime, float dt)
{
    if (smoothingTime > 0.0f)
    {
        const float omega = 2.0f / smoothingTime;
        const float x = omega * dt;
        const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const float c = offset - target;
        const float t = (rate + omega * c) * dt;
        rate = (rate - omega * t) * e;
        offset = target + (c + t) * e;
        return;
    }
    // Without smoothing the offset jumps to the target. The rate is that jump over the step, or 0
    // when dt is not positive, which avoids a division by zero.
    rate = dt > 0.0f ? (target - offset) / dt : 0.0f;
    offset = target;
}

void updateIdleAwakeInterface(const IdleAwakeBehaviourData& b, bool& inputWanted, const MyNetworkData& network,
                              const IdleAwakeBehaviourInterfaceFeedbackInputs& in,
                              IdleAwakeBehaviourInterfaceData& data, IdleAwakeBehaviourInterfaceOutputs& out, float dt)
{
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    const bool lying = isLyingIdle(in);

    const float lookWeight = lying ? b.lookWeightLying : b.lookWeightStanding;
    // With a weight of zero or less, neither the parameters nor their importance are written.
    if (lookWeight > 0.0f)
    {
        float* p = out.randomLookParameters.values;
        p[0] = b.lookInterval;
        p[1] = lookWeight;
        p[2] = b.lookAngleRangeA * kToRadians;
        p[3] = b.lookAngleRangeB * kToRadians;
        p[4] = b.lookRequestScale;
        p[5] = b.lookDistance * ls;
        p[6] = b.lookHeight * ls;
        p[7] = b.lookSmoothingTime * ts;
        out.randomLookParametersImportance = 1.0f;
    }

    if (b.swayInterval > 0.0f)
    {
        if (in.balanceStepping)
        {
            // A stepping character does not sway; the sway restarts from 0.
            for (int i = 0; i < 2; ++i)
                data.swayOffsets[i] = data.swayRates[i] = data.swayTargets[i] = 0.0f;
            data.swayTimer = 0.0f;
        }
        else
        {
            // The timer starts at 0 with targets of 0, so the first interval passes without sway.
            // After that, new targets are drawn each time the interval has run out.
            if (data.swayTimer > b.swayInterval * ts)
            {
                // The two limits are separate settings, so the range may be uneven: 0.1 and 0.3 at
                // a length scale of 1 give -0.1 to 0.3.
                data.swayTargets[0] = data.random.nextFloatInRange(-b.swayNegative0 * ls, b.swayPositive0 * ls, 0);
                data.swayTargets[1] = data.random.nextFloatInRange(-b.swayNegative1 * ls, b.swayPositive1 * ls, 0);
                data.swayTimer = 0.0f;
            }
            data.swayTimer += dt;
            for (int i = 0; i < 2; ++i)
            {
                smoothSway(data.swayOffsets[i], data.swayRates[i], data.swayTargets[i], b.swaySmoothingTime * ts,
                           dt);
                out.balanceOffsets[i] = data.swayOffsets[i];
                out.balanceOffsetsImportance[i] = 1.0f;
            }
        }
    }

    if (!lying || b.pose.poseWeight == 0.0f)
    {
        // Dropping the request here means the next time the character lies down, the one-update
        // wait below starts again.
        inputWanted = false;
        if (in.anyLegSupported || in.spineInContact || in.anyArmInContact || in.headInContact)
        {
            out.supportAmount = 1.0f;
            out.supportAmountImportance = 1.0f;
        }
        return;
    }
    // The first lying update only raises the request; poses are written from the next one on.
    if (!inputWanted)
    {
        inputWanted = true;
        return;
    }
    // Body order: arms, head, legs, spine.
    const uint32_t counts[4] = {std::min(network.numArms, 2u), std::min(network.numHeads, 1u),
                                std::min(network.numLegs, 2u), std::min(network.numSpines, 1u)};
    // First pose slot of each kind: arms use 0 and 1, the head 2, legs 3 and 4, the spine 5. The
    // second leg is 3 + 1 = 4.
    const int32_t firsts[4] = {0, 2, 3, 5};
    for (int kind = 0; kind < 4; ++kind)
        for (uint32_t i = 0; i < counts[kind]; ++i)
        {
            const int32_t n = firsts[kind] + int32_t(i);
            const float weight = b.pose.limbWeights[n];
            // Written as a negated test so that a NaN weight is skipped too.
            if (!(weight > 0.0f))
                continue;
            PoseData pose;
            pose.poseTransform = b.pose.limbEndTransforms[n];
            pose.stiffnessScale = weight;
            pose.dampingScale = 2.0f;
            pose.jointControlScale = 1.0f;
            pose.driveCompensationScale = weight;
            pose.extraScale = 1.0f;
            out.poses[n] = pose;
            out.posesImportance[n] = 1.0f;
        }
}

// ---------------------------------------------------------------------------

void IdleAwakeBehaviourInterface::setStartValues()
{
    IdleAwakeBehaviourInterfaceData& data = *block<kBlockData>();
    for (int i = 0; i < 2; ++i)
        data.swayOffsets[i] = data.swayRates[i] = data.swayTargets[i] = 0.0f;
    data.swayTimer = 0.0f;
    if (m_owner)
        seedFromRoot(data.random, *static_cast<SR::RootModule*>(m_owner));
    // A new behaviour starts with its flag true, so it is cleared here until the character is
    // found lying.
    if (IdleAwakeBehaviour* b = behaviourOf<IdleAwakeBehaviour>(m_owner))
        b->setAnimationInputWanted(0, false);
}

void IdleAwakeBehaviourInterface::update(float dt, KR::InstanceDebugInterface*)
{
    IdleAwakeBehaviour* b = behaviourOf<IdleAwakeBehaviour>(m_owner);
    const MyNetworkData* network = m_owner ? static_cast<MyNetwork*>(m_owner)->data() : nullptr;
    if (!b || !network)
        return;
    // The flag is passed as a local copy and stored back after the call, since the update function
    // takes a plain bool reference.
    bool wanted = b->isAnimationInputWanted(0);
    updateIdleAwakeInterface(b->getData(), wanted, *network, *block<kBlockFeedbackInputs>(), *block<kBlockData>(),
                             *block<kBlockOutputs>(), dt);
    b->setAnimationInputWanted(0, wanted);
}

} // namespace QMBipedBehaviours
