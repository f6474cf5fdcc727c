#pragma once

// The hold and hold-action interfaces: the grab modules' thresholds and
// end-constraint settings from the behaviours, the game's edge, and the
// grab's progress back into the behaviours' output values.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

class EdgeObjectRegistry;

// Nothing while the behaviour's hold is off.
void updateHoldInterface(const HoldBehaviourData& behaviour, const MyNetworkData& network,
                         HoldBehaviourInterfaceOutputs& out);
void feedbackHoldInterface(HoldBehaviourData& behaviour, const MyNetworkData& network,
                           const HoldBehaviourInterfaceFeedbackInputs& feedbackInputs,
                           HoldBehaviourInterfaceFeedbackOutputs& feedbackOutputs);

// The game's edge: `edgeObject` is a handle of `objects` (null: no object
// can be named); an unknown handle leaves the edge in world space with no
// shape.
Edge gameEdgeFrom(const HoldActionBehaviourData& behaviour, const MyNetworkData& network,
                  const EdgeObjectRegistry* objects);
// Nothing while the behaviour's hold is off; otherwise the settings, and
// the game's edge appended to the edge list (each edge's game index its
// slot).
void updateHoldActionInterface(const HoldActionBehaviourData& behaviour, const MyNetworkData& network,
                               const EdgeObjectRegistry* objects, HoldActionBehaviourInterfaceUserInputs& edges,
                               HoldActionBehaviourInterfaceOutputs& out);
void feedbackHoldActionInterface(HoldActionBehaviourData& behaviour,
                                 const HoldActionBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                 HoldActionBehaviourInterfaceFeedbackOutputs& feedbackOutputs);

} // namespace QMBipedBehaviours
