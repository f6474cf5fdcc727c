/*
 * Turns the observe and protect behaviours' settings into network-unit outputs, and makes idle
 * glances at random points around the head. The free functions do the work on plain blocks, while
 * the module methods below fetch the behaviour, the network's scales and the blocks and pass them
 * in. A value goes out paired with an importance. The random look keeps its countdown, target and
 * smoothing state in its data block between calls, so its start function has to run before its
 * first update.
 */
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "QMRU/GeomUtils.h"

#include "QMP/SmoothCD.h"

#include <cmath>
#include <cstring>

namespace QMBipedBehaviours {

namespace {

// 1 / x^2, with a threshold of 0 (which nothing can stay under) as the
// largest float rather than infinity.
float inverseSquare(float x)
{
    // The square is tested rather than x, so the sign drops out and an x so small that its square
    // underflows to zero takes the fallback too. An x of 0.5 gives 4.
    const float square = x * x;
    return square > 0.0f ? 1.0f / square : 3.4028235e38f;
}

} // namespace

void updateObserveInterface(const ObserveBehaviourData& behaviour, float timeScale, float lengthScale,
                            float massScale, const ObserveBehaviourInterfaceFeedbackInputs& fb,
                            ObserveBehaviourInterfaceData& data, ObserveBehaviourInterfaceOutputs& outputs)
{
    // Speed scales with length over time and acceleration with length over time squared. With
    // lengthScale 1, timeScale 0.5 and both settings 1, the thresholds become 2 and 4, stored as
    // 0.25 and 0.0625.
    data.invSpeedSq = inverseSquare(lengthScale / timeScale * behaviour.messageFloat1);
    data.invAccelerationSq = inverseSquare(lengthScale / (timeScale * timeScale) * behaviour.messageFloat2);
    data.invDistanceSq = inverseSquare(behaviour.messageFloat3 * lengthScale);
    data.minDistance = behaviour.messageFloat4 * lengthScale;
    data.minMass = behaviour.messageFloat5 * massScale;
    data.observeValue = behaviour.messageFloat6;
    // A rate is per unit of time, so it is divided by timeScale where a duration would be
    // multiplied.
    data.observeRate = behaviour.messageFloat7 / timeScale;
    // The thresholds are judged from the observer: its own position and
    // velocity go with them to the environment awareness.
    data.observedPosition = fb.bodyDynamicState.getPosition();
    data.observedVelocity = fb.bodyDynamicState.getVelocity();
    if (fb.interestingObjectValue > 1.0f)
    {
        // The object's shape id (its two words) marks it as the one being
        // watched, so that the awareness keeps favouring it.
        const Environment::State& object = fb.interestingObjectState;
        // The id is copied bit for bit, since a numeric conversion from the state's words would
        // change it.
        std::memcpy(&data.observedIds[0], &object.words[24], sizeof(int32_t));
        std::memcpy(&data.observedIds[1], &object.words[25], sizeof(int32_t));
        const QMP::Vector3 position{object.words[8], object.words[9], object.words[10], 0.0f};
        outputs.lookRequest = TargetRequest(position, timeScale);
        outputs.lookRequest.requestFactorB = 0.25f;
        outputs.lookRequestImportance = behaviour.controlFloat0;
    }
    else
    {
        // Both ids are reset because data would otherwise still name the object watched before.
        // The look request and its importance are not written on this path.
        data.observedIds[0] = data.observedIds[1] = -1;
    }
    // The output is a copy, so this has to follow every write to data above.
    outputs.observeParameters = data;
    outputs.observeParametersImportance = 1.0f;
}

void updateProtectInterface(const ProtectBehaviourData& b, float timeScale, float lengthScale,
                            ProtectBehaviourInterfaceOutputs& outputs)
{
    outputs.protectParameters[0] = b.messageFloat0;
    outputs.protectParameters[1] = b.messageFloat1;
    outputs.protectParameters[2] = b.messageFloat2 * lengthScale;
    outputs.protectParameters[3] = b.messageFloat3 * timeScale;
    outputs.protectParametersImportance = 1.0f;
    // With controlBool0 off, the filter and its importance stay as they were on entry.
    if (b.controlBool0)
    {
        const int32_t filter[4] = {b.controlInt1, b.controlInt2, b.controlInt3, b.controlInt4};
        for (int i = 0; i < 4; ++i)
            outputs.collisionFilter[i] = uint32_t(filter[i]);
        outputs.collisionFilterImportance = 1.0f;
    }
    const float values[10] = {b.messageFloat4, b.messageFloat5,  b.messageFloat6,  b.messageFloat7,
                              b.messageFloat8, b.messageFloat9,  b.messageFloat10, b.messageFloat11,
                              b.messageFloat12, b.messageFloat13};
    // Paired with values by index, and singleValuesImportance uses the same order, so the three
    // have to change together. Index 5, for example, sends messageFloat9 as dodgeWeight.
    float* singles[10] = {&outputs.balanceValue0,       &outputs.balanceValue1,    &outputs.protectBraceParam0,
                          &outputs.protectBraceParam1,  &outputs.supportTargetWeight, &outputs.dodgeWeight,
                          &outputs.braceWeight,         &outputs.placementWeight,  &outputs.armSwingAmount,
                          &outputs.legSwingAmount};
    for (int i = 0; i < 10; ++i)
    {
        *singles[i] = values[i];
        outputs.singleValuesImportance[i] = 1.0f;
    }
}

void startRandomLook(RandomLookData& data, float timeScale)
{
    // A countdown already below zero makes the first active update draw a target at once.
    data.timeToNextLook = -timeScale;
    data.targetPosition.setToZero();
    data.smoothedPosition.setToZero();
    data.smoothedVelocity.setToZero();
    data.restart = true;
}

void updateRandomLook(const RandomLookInputs& inputs, const RandomLookFeedbackInputs& fb,
                      const QMP::Vector3& up, float timeScale, float dt, RandomLookData& data,
                      RandomLookOutputs& outputs)
{
    // Written as a negation so that a NaN importance also counts as inactive. The countdown stands
    // still meanwhile, and restart takes effect at the next draw.
    if (!(inputs.randomLookParametersImportance > 0.0f))
    {
        data.restart = true;
        return;
    }
    const float* p = inputs.randomLookParameters.values;
    QMP::Matrix34 frame;
    QMRU::GeomUtils::calcTMFromYAxisNegZ(frame, up, fb.lookFrameForward.xAxis, fb.lookFrameOrigin);
    data.timeToNextLook -= dt;
    if (data.timeToNextLook < 0.0f)
    {
        const float r = data.random.nextFloat(0);
        // A draw of 0 gives 1.5 and a draw of 0.5 gives 3, times timeScale and the interval scale.
        // The countdown is set, not added to, so a long step yields one new target and its
        // overshoot is dropped.
        data.timeToNextLook = (r + 0.5f) * timeScale * 3.0f * p[kLookIntervalScale];
        const float r1 = data.random.nextFloat(0);
        const float r2 = data.random.nextFloat(0);
        // Maps the draw onto both sides of straight ahead: 0 gives minus the full range, 0.5 gives
        // zero and 0.75 gives plus half the range.
        const float yaw = p[kLookYawRange] * (2.0f * r1 - 1.0f);
        const float pitch = p[kLookPitchRange] * (2.0f * r2 - 1.0f);
        QMP::Quat yawTurn;
        yawTurn.setYRotation(yaw);
        QMP::Quat pitchTurn;
        pitchTurn.setZRotation(pitch);
        const QMP::Quat turn = frame.toQuat() * yawTurn * pitchTurn;
        const QMP::Vector3 ahead = turn.rotateVector({p[kLookDistance], 0.0f, 0.0f});
        // The height offset runs along up, not along the pitched look direction. The result is a
        // fixed point that does not follow the head until the next draw.
        data.targetPosition = fb.lookFrameOrigin + ahead + up * p[kLookHeightOffset];
        data.targetPosition.w = 0.0f;
        // Without this jump the first glance would sweep in from the zero position set at the
        // start.
        if (data.restart)
        {
            data.restart = false;
            data.smoothedPosition = data.targetPosition;
        }
    }
    // Runs on every active call, not just after a draw, so the look glides towards the target
    // between draws.
    QMP::SmoothCD(data.smoothedPosition, data.smoothedVelocity, dt, data.targetPosition, p[kLookSmoothingTime]);
    // The request carries the smoothed point, not the target itself.
    outputs.lookTarget = TargetRequest(data.smoothedPosition, timeScale);
    outputs.lookTarget.requestFactorB = p[kLookRequestFactor];
    outputs.lookTargetImportance = p[kLookImportance];
}

// --- module entries ---------------------------------------------------------

void ObserveBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    ObserveBehaviour* behaviour = behaviourOf<ObserveBehaviour>(m_owner);
    const MyNetworkData* network = static_cast<MyNetwork*>(m_owner)->data();
    if (!behaviour || !network)
        return;
    updateObserveInterface(behaviour->getData(), network->timeScale, network->lengthScale, network->massScale,
                           *block<kBlockFeedbackInputs>(), *block<kBlockData>(), *block<kBlockOutputs>());
}

void ObserveBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    // Reports the raw interest value, including levels too low to cause a look.
    if (ObserveBehaviour* behaviour = behaviourOf<ObserveBehaviour>(m_owner))
        behaviour->getData().outputValue0 = block<kBlockFeedbackInputs>()->interestingObjectValue;
}

void ProtectBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    ProtectBehaviour* behaviour = behaviourOf<ProtectBehaviour>(m_owner);
    const MyNetworkData* network = static_cast<MyNetwork*>(m_owner)->data();
    if (!behaviour || !network)
        return;
    updateProtectInterface(behaviour->getData(), network->timeScale, network->lengthScale, *block<kBlockOutputs>());
}

void RandomLook::setStartValues()
{
    auto* root = static_cast<MyNetwork*>(m_owner);
    RandomLookData& data = *block<kBlockData>();
    seedFromRoot(data.random, *root);
    const MyNetworkData* network = root->data();
    // The fallback of 1 keeps the countdown negative, so the first target is still armed without
    // network data.
    startRandomLook(data, network ? network->timeScale : 1.0f);
}

void RandomLook::update(float dt, KR::InstanceDebugInterface*)
{
    const MyNetworkData* network = static_cast<MyNetwork*>(m_owner)->data();
    if (!network)
        return;
    updateRandomLook(*block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), network->upDirection,
                     network->timeScale, dt, *block<kBlockData>(), *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
