#pragma once

// The logic of the behaviour interfaces that carry a behaviour's data record
// into the network: pure functions over the behaviour's record, its
// animation-input request flags and the interface's blocks, so that the
// module entry points only look the behaviour up and hand everything over.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Behaviours/AnimateInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// Limb orders. Body order: arms 0 and 1, head, legs 0 and 1, spine. Output
// order: arms 0 and 1, head, spine, legs 0 and 1.
enum class LimbKind : uint8_t
{
    arm,
    head,
    leg,
    spine
};
inline int32_t bodyIndexOf(LimbKind kind, int32_t i)
{
    constexpr int32_t base[] = {0, 2, 3, 5};
    return base[int(kind)] + i;
}
inline int32_t outputIndexOf(LimbKind kind, int32_t i)
{
    constexpr int32_t base[] = {0, 2, 4, 3};
    return base[int(kind)] + i;
}

// The animation pose as one target per limb. `inputWanted` is the behaviour's
// request for its animation input 0.
void updateAnimateInterface(AnimateBehaviourData& behaviour, bool& inputWanted, const MyNetworkData& network,
                            AnimateBehaviourInterfaceData& data, AnimateBehaviourInterfaceOutputs& outputs, float dt);
// Switch-on: the input is requested and no limb has a previous pose.
void startAnimateInterface(bool& inputWanted, AnimateBehaviourInterfaceData& data);

} // namespace QMBipedBehaviours

namespace QMBipedBehaviours {

// The balance behaviour's settings for the balance modules. `inputWanted` are
// the behaviour's requests for its animation inputs (0 the balance pose, 1
// the readiness pose).
void updateBalanceInterface(BalanceBehaviourData& behaviour, bool inputWanted[2], const MyNetworkData& network,
                            BalanceBehaviourInterfaceData& data, const BalanceBehaviourInterfaceInputs& inputs,
                            const BalanceBehaviourInterfaceFeedbackInputs& feedbackInputs,
                            BalanceBehaviourInterfaceOutputs& outputs, float dt);
// The balance modules' results back into the behaviour: its timers, its
// output values and its lost and regained messages.
void feedbackBalanceInterface(BalanceBehaviourData& behaviour, const MyNetworkData& network,
                              BalanceBehaviourInterfaceData& data,
                              const BalanceBehaviourInterfaceFeedbackInputs& feedbackInputs,
                              BalanceBehaviourInterfaceFeedbackOutputs& feedbackOutputs, float dt);
void startBalanceInterface(bool inputWanted[2], BalanceBehaviourInterfaceData& data);

// The pose limits from the behaviour's degrees and body-relative heights.
BalancePoseLimits balancePoseLimitsFrom(const BalanceBehaviourData& behaviour, float lengthScale, float timeScale);

// The emitted-message bits of the balance behaviour.
inline constexpr uint32_t kLostBalanceMessage = 1u << 1;
inline constexpr uint32_t kRegainedBalanceMessage = 1u << 2;

} // namespace QMBipedBehaviours
