#pragma once

// The idle-awake interface: random looks and a slow balance sway for a
// standing character, the animation pose for a lying one.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// Lying: no support, a leg supported, no limb's support amount, and the
// spine, head or an arm touching something.
bool isLyingIdle(const IdleAwakeBehaviourInterfaceFeedbackInputs& feedbackInputs);

// One step. `inputWanted` is the behaviour's request for its animation input
// (the pose arrives from the step after it is set).
void updateIdleAwakeInterface(const IdleAwakeBehaviourData& behaviour, bool& inputWanted,
                              const MyNetworkData& network,
                              const IdleAwakeBehaviourInterfaceFeedbackInputs& feedbackInputs,
                              IdleAwakeBehaviourInterfaceData& data, IdleAwakeBehaviourInterfaceOutputs& out,
                              float dt);

// Critically damped smoothing of `offset` toward `target` over `smoothingTime`
// (its rate in `rate`); a smoothing time of 0 or less jumps to the target,
// with the rate of that jump over dt (0 when dt is 0).
void smoothSway(float& offset, float& rate, float target, float smoothingTime, float dt);

} // namespace QMBipedBehaviours
