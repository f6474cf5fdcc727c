#pragma once

// The wirings of the two grab modules under the hazard management.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"

namespace QMBipedBehaviours {

// combineFeedbackInputs: environment awareness's nearest patches, the grab's
// edge request and hanging flag. combineInputs: the game's ten edges, the
// detection parameters (the hold-action interface over the hold interface)
// and the character's filter words.
class GrabDetectionWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<15, 16> m_store;
    SR::Junction* m_nearestPatches = nullptr;
    SR::Junction* m_edgeRequested = nullptr;
    SR::Junction* m_isHanging = nullptr;
    SR::Junction* m_holdActionEdges[10] = {};
    SR::Junction* m_params = nullptr;
    SR::Junction* m_filterData = nullptr;
};

// combineFeedbackInputs: the body frame's contact, support and shoulders,
// the arms' constraint flags and hand transforms, the lower body's frame and
// the chest impact predictor's hazard. combineInputs: grab detection's edge
// and lost-object flag, the game's ten edges, both behaviours' hold
// controls, and the settings the hold-action interface overrides.
class GrabWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<28, 32> m_store;
    SR::Junction* m_spineInContact = nullptr;
    SR::Junction* m_anyLegSupported = nullptr;
    SR::Junction* m_centreOfShoulders = nullptr;
    SR::Junction* m_armIsConstrained[2] = {};
    SR::Junction* m_armEndTM[2] = {};
    SR::Junction* m_lowerBodyFrame = nullptr;
    SR::Junction* m_hazard = nullptr;
    SR::Junction* m_detectedEdge = nullptr;
    SR::Junction* m_detectedEdgeObjectLost = nullptr;
    SR::Junction* m_holdActionEdges[10] = {};
    SR::Junction* m_detectedControl = nullptr;
    SR::Junction* m_gameControl = nullptr;
    SR::Junction* m_enableConditions = nullptr;
    SR::Junction* m_aliveParams = nullptr;
    SR::Junction* m_holdPhaseFraction = nullptr;
    SR::Junction* m_turnAwayLimit = nullptr;
    SR::Junction* m_ignoreEnableConditions = nullptr;
};

template <> struct WiringFor<HazardManagement, 0> { using type = GrabDetectionWiring; };
template <> struct WiringFor<HazardManagement, 1> { using type = GrabWiring; };

} // namespace QMBipedBehaviours
