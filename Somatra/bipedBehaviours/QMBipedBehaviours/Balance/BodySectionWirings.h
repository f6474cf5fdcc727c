#pragma once

// The wirings of the two body sections and of their brace choosers.
//
// A section averages the rotation and translation requests its limbs, the
// head (upper body) and the spine publish, sums its limbs' support, gathers
// their brace states, brace end positions and spin directions and whether
// any of them touches something; after its cores have run it publishes one
// request for its limbs and one for the spine, and after the feedback the
// larger of its limb and spine support.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "SR/Junction.h"

namespace QMBipedBehaviours {

// The limbs' support summed by the runtime's sum rule (the importance-
// weighted sum over the largest importance, so two full supports give 1,
// not 2), then clamped to 0..1.
void mergeSupportAmount(const SR::Junction& junction, float& value, float& importance);
// The merged spin direction made unit length; (1, 0, 0) when it is too short
// to normalise (no limb spins).
void makeSpinDirectionUnit(QMP::Vector3& direction);

class BodySectionWiring : public ModuleWiring
{
public:
    // Every junction a section may have, in the upper body's build order
    // (the lower body builds the subset it has in its own order; the merges
    // into different fields do not depend on one another except that
    // combinedRotationRequest is merged before rotationRequest reads it).
    enum Junction : uint32_t
    {
        outSpineTranslationRequest,
        outTranslationRequest,
        feedbackSupportAmount,
        outCombinedRotationRequest,
        inRotationRequest,
        inTranslationRequest,
        limbRotationRequest,
        limbTranslationRequest,
        spineRotationRequest,
        spineTranslationRequest,
        spineSupportAmount,
        limbSupportAmount,
        inContact,
        braceState0,
        braceState1,
        braceEndCentre,
        outSpineRotationRequest,
        sharedSpinDirection,
        outRotationRequest,
        outUpDirection,
        kNumJunctions
    };
    static constexpr uint32_t kMaxEdges = 9;

    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;
    void combineFeedbackOutputs(SR::Module* module) override;
    // Null for a junction none of whose sources is wired.
    const SR::Junction* junction(Junction j) const { return m_junctions[j]; }

protected:
    // The sources of one junction, gathered before it is built.
    struct Edges
    {
        const void* values[kMaxEdges] = {};
        const float* importances[kMaxEdges] = {};
        uint32_t count = 0;
        void add(const void* value, const float* importance)
        {
            values[count] = value;
            importances[count] = importance;
            ++count;
        }
    };
    // Builds junction j from its sources; none: no junction.
    void build(Junction j, const Edges& edges);
    // The sources both sections take from themselves: their support amounts
    // and the combined rotation request.
    void buildOwnSources(SR::Module* module);
    // The rotation for the section's limbs, built last: the combined request,
    // then the free-fall management's rotation for this section, which takes
    // over while the body orients itself in the air.
    void buildRotationRequest(SR::Module* module, const RotationRequest* fallRotation, const float* fallImportance);

    // The lower body takes the body frame's balance rotation over its core's
    // by priority; the upper body's spine request is its core's alone.
    CombineMode m_spineRotationMode = CombineMode::directInput;

private:
    JunctionStore<kNumJunctions, 48> m_store;
    SR::Junction* m_junctions[kNumJunctions] = {};
};

class UpperBodyWiring final : public BodySectionWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
};

class LowerBodyWiring final : public BodySectionWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
};

// The chooser reads its section's two brace states.
class BraceChooserWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_braceStates[2] = {};
};

// The cores read their section's requests: the limbs' under the section's
// own input by priority, and the spine's.
class RotateCoreWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<2, 3> m_store;
    SR::Junction* m_request = nullptr;
    SR::Junction* m_spineRequest = nullptr;
};

class PositionCoreWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<2, 3> m_store;
    SR::Junction* m_request = nullptr;
    SR::Junction* m_spineRequest = nullptr;
};

template <> struct WiringFor<MyNetwork, 30> { using type = UpperBodyWiring; };
template <> struct WiringFor<BodySection, 0> { using type = RotateCoreWiring; };
template <> struct WiringFor<BodySection, 1> { using type = PositionCoreWiring; };
template <> struct WiringFor<MyNetwork, 31> { using type = LowerBodyWiring; };
template <> struct WiringFor<BodySection, 2> { using type = BraceChooserWiring; };

} // namespace QMBipedBehaviours
