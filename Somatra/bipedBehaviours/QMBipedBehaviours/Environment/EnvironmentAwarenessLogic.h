#pragma once

// Environment awareness: which probe the scene probes sweep next, the motion
// tracks of the sensed objects, the most interesting of them for the observe
// interface, and the set of at most three patches built from the probe
// results, published for the impact predictor and grab detection
// (`EnvironmentAwarenessFeedbackOutputs::nearestPatches`).

#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Environment/ProbeChoiceState.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "SR/EnvironmentProbe.h"

#include <cstdint>

namespace SR {
class RootModule;
}

namespace QMBipedBehaviours {


// The probe results as the scene probes keep them, and back. The handle of
// the shape hit is kept as two words and never turned back into a shape.
void storeProbeHit(ProbeResult& result, const SR::EnvironmentProbeHit& hit);
SR::EnvironmentProbeHit probeHitOf(const ProbeResult& result);

// A default patch carrying a sensed object's state (box, position, motion,
// object, mass, whether static), no geometry.
Environment::Patch patchOfObject(const SensedObject& object);
// The object's state in the 28 words and flag the observe interface reads:
// box min, box max, position, velocity, angular velocity, acceleration (four
// words each), the shape's two words, a zero word, the mass; the flag is
// whether it is static.
Environment::State stateOfObject(const SensedObject& object);

// The generator is seeded from the root's seed counter, which moves on.
void startEnvironmentAwareness(EnvironmentAwarenessData& data, SR::RootModule& root);

// The probe asked for this step: a trajectory probe at the sensed object the
// chest's path reaches first, or a random probe along the path pushed
// sideways. Nothing while the scene probes are not ready or there is no
// trajectory request.
void updateEnvironmentAwareness(EnvironmentAwarenessData& data, const EnvironmentAwarenessInputs& inputs,
                                const EnvironmentAwarenessFeedbackInputs& feedbackInputs,
                                const MyNetworkData& network, EnvironmentAwarenessOutputs& outputs,
                                ProbeChoiceState& choice, float dt);

// Folds one probe result, made against `object`, into the patch set: a new
// patch with the object's state and the result's geometry, merged by
// mergePatch.
void mergeProbeResult(const SensedObject& object, const PatchSetView& set, const ProbeResult& result,
                      const MyNetworkData& network, bool updateMatched);

// The tracks, the interest and, while there is a trajectory request, the
// upkeep of the patch set from this step's probe results, which is then
// published.
void feedbackEnvironmentAwareness(EnvironmentAwarenessData& data, const EnvironmentAwarenessInputs& inputs,
                                  const EnvironmentAwarenessFeedbackInputs& feedbackInputs,
                                  const MyNetworkData& network, EnvironmentAwarenessFeedbackOutputs& feedbackOutputs,
                                  float dt);

} // namespace QMBipedBehaviours
