#pragma once

// The behaviour interfaces that translate their behaviour's settings into the
// records the body modules read, or copy feedback back into the behaviour's
// output values: pure functions over the behaviour's record, the network's
// data and the interface's blocks. Values travel with importance 1 unless a
// function names another.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// v over its length with its fourth float kept; (1, 0, 0, 0) when the
// squared length is below the smallest normal float.
QMP::Vector3 normalisedWithFallback(const QMP::Vector3& v);

// The hazard as a target (normal normalised with fallback) and the brace
// settings. The hazard patch is left to the patch helpers.
void updateArmsBraceInterface(const ArmsBraceBehaviourData& behaviour, ArmsBraceBehaviourInterfaceOutputs& out);
void updateArmsPlacementInterface(const ArmsPlacementBehaviourData& behaviour,
                                  ArmsPlacementBehaviourInterfaceOutputs& out);
// The spin request and circle for each arm; a spin weight passes as it is.
void updateArmsWindmillInterface(const ArmsWindmillBehaviourData& behaviour, const MyNetworkData& network,
                                 const ArmsWindmillBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                 ArmsWindmillBehaviourInterfaceOutputs& out);
// The same for each leg; a spin weight is clamped to 0..1.
void updateLegsPedalInterface(const LegsPedalBehaviourData& behaviour, const MyNetworkData& network,
                              const LegsPedalBehaviourInterfaceFeedbackInputs& feedbackInputs,
                              LegsPedalBehaviourInterfaceOutputs& out);
void updateBalancePoserInterface(const BalancePoserBehaviourData& behaviour,
                                 const BalancePoserBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                 BalancePoserBehaviourInterfaceOutputs& out);
// Each reduction is 1 - max(0, scale): no upper clamp, so 1.5 gives -0.5.
void updateCharacteristicsInterface(const CharacteristicsBehaviourData& behaviour,
                                    CharacteristicsBehaviourInterfaceOutputs& out);
void updateSomatraRagdollInterface(const SomatraRagdollBehaviourData& behaviour,
                                   SomatraRagdollBehaviourInterfaceOutputs& out);
void feedbackEyesInterface(EyesBehaviourData& behaviour, const EyesBehaviourInterfaceFeedbackInputs& feedbackInputs);
// The target orientation (degrees, a rotation vector) as a quaternion, the
// free-fall settings in the network's time scale, and while falling the limbs'
// spin amounts above 0.
void updateFreeFallInterface(const FreeFallBehaviourData& behaviour, const MyNetworkData& network,
                             const FreeFallBehaviourInterfaceFeedbackInputs& feedbackInputs,
                             FreeFallBehaviourInterfaceOutputs& out);
void feedbackFreeFallInterface(FreeFallBehaviourData& behaviour,
                               const FreeFallBehaviourInterfaceFeedbackInputs& feedbackInputs,
                               FreeFallBehaviourInterfaceFeedbackOutputs& feedbackOutputs);
void updateHazardAwarenessInterface(const HazardAwarenessBehaviourData& behaviour, const MyNetworkData& network,
                                    HazardAwarenessBehaviourInterfaceOutputs& out);
// What the hazard-awareness feedback reads of the predicted hazard.
struct PredictedImpact
{
    bool impact = false;       // an impact is predicted
    float speed = 0.0f;        // m/s
    float timeToImpact = 0.0f; // seconds
    bool hasImpactValue = false;
};
// The hazard level (ts / (ts + time to impact) for an impact faster than
// 0.1 ls/ts, else 0), the hazard-free time (reset above the behaviour's
// threshold, else growing by dt) and the behaviour's four output values.
void feedbackHazardAwarenessInterface(HazardAwarenessBehaviourData& behaviour, const MyNetworkData& network,
                                      const PredictedImpact& impact, HazardAwarenessBehaviourInterfaceData& data,
                                      HazardAwarenessBehaviourInterfaceFeedbackOutputs& feedbackOutputs, float dt);
void updateHeadAvoidInterface(const HeadAvoidBehaviourData& behaviour, const MyNetworkData& network,
                              HeadAvoidBehaviourInterfaceOutputs& out);
void updateHeadDodgeInterface(const HeadDodgeBehaviourData& behaviour, const MyNetworkData& network,
                              HeadDodgeBehaviourInterfaceOutputs& out);
void updateLookInterface(const LookBehaviourData& behaviour, const MyNetworkData& network,
                         LookBehaviourInterfaceOutputs& out);

} // namespace QMBipedBehaviours
