#pragma once

// The wiring of the head and its children, and of the interfaces whose
// feedback inputs come from the head, the arms and the grab: which fields of
// other modules' blocks feed theirs and how they merge. Sources whose blocks
// are not laid out yet have no edge here.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// The children's controls merged into the head's (average of point, dodge
// and avoid; then priority of pose, support, that average and the
// high-priority pose), and the characteristics reductions at the head's
// slot.
class HeadWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<7, 12> m_store;
    SR::Junction* m_avoidDodgePoint = nullptr;
    SR::Junction* m_limbControl = nullptr;
    SR::Junction* m_reductions[3] = {}; // strength, compensation, damping ratio
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_chestInContact = nullptr;
};

// The look requests, the one of greatest importance winning.
class HeadEyesWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 10> m_store;
    SR::Junction* m_lookRequest = nullptr;
};

// The surface to keep away from (its normal made unit after the merge), the
// safe distance and the flag.
class HeadAvoidWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 4> m_store;
    SR::Junction* m_avoidTarget = nullptr;
    SR::Junction* m_safeDistance = nullptr;
    SR::Junction* m_avoidFlag = nullptr;
};

class HeadDodgeWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 2> m_store;
    SR::Junction* m_dodgeHazard = nullptr;
};

// The eyes' request, passed on while its target is in view.
class HeadPointWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_lookRequest = nullptr;
    SR::Junction* m_supportAmount = nullptr;
};

// The balance pose's head orientation.
class HeadSupportWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_headOrientation = nullptr;
};

// The poses: the ordinary one by priority (its rotation made orthonormal
// after the merge), the high-priority one (shield, shield action, the
// animation's second layer) winner takes all.
class HeadPoseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 6> m_store;
    SR::Junction* m_pose = nullptr;
    SR::Junction* m_highPriorityPose = nullptr;
};

// The head eyes' feedback into the eyes behaviour interface.
class EyesBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_junctions[3] = {}; // gaze direction, focus point, focus distance
};

// The grab's progress and the arms' constraint flags into the hold and
// hold-action interfaces.
class HoldBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<6, 6> m_store;
    SR::Junction* m_numHoldingArms = nullptr;
    SR::Junction* m_grabProgress = nullptr;
    SR::Junction* m_holdTime = nullptr;
    SR::Junction* m_armConstrained[2] = {};
    SR::Junction* m_edgeOutNormal = nullptr;
};

// The predicted hazard copied from the hazard-awareness interface's feedback
// inputs to its feedback outputs (its inputs' edge from the impact predictor
// joins when that block is laid out).
class HazardAwarenessBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;
    void combineFeedbackOutputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_predictedHazard = nullptr;
    SR::Junction* m_hazardCopy = nullptr;
};

// Whether the character holds on or falls, for the shield interface: any of
// the arms' end constraints, the free fall or the shield action (the grab's
// flags join when its blocks are laid out); and the shield management's five
// feedback values.
class ShieldBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<6, 9> m_store;
    SR::Junction* m_holdOrFallActive = nullptr;
    SR::Junction* m_shieldFeedback[5] = {}; // the shield management's five feedback values
};

// The free-fall management's orientation error and falling flag.
class FreeFallBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_orientationError = nullptr;
    SR::Junction* m_isFalling = nullptr;
};

// The predicted hazard.
class ProtectBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_hazard = nullptr;
};

// Each arm's distance to its reach-for-world target.
class ReachForWorldBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<2, 2> m_store;
    SR::Junction* m_distanceToTarget[2] = {};
};

// The reach-for-body module's feedback value.
class ReachForBodyBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_feedback = nullptr;
};

template <> struct WiringFor<MyNetwork, 2> { using type = EyesBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 17> { using type = ShieldBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 12> { using type = HazardAwarenessBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 11> { using type = ProtectBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 20> { using type = FreeFallBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 6> { using type = ReachForBodyBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 7> { using type = ReachForWorldBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 18> { using type = HoldBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 19> { using type = HoldBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 34> { using type = HeadWiring; };
template <> struct WiringFor<Head, 0> { using type = HeadEyesWiring; };
template <> struct WiringFor<Head, 1> { using type = HeadAvoidWiring; };
template <> struct WiringFor<Head, 2> { using type = HeadDodgeWiring; };
template <> struct WiringFor<Head, 3> { using type = HeadPointWiring; };
template <> struct WiringFor<Head, 4> { using type = HeadSupportWiring; };
template <> struct WiringFor<Head, 5> { using type = HeadPoseWiring; };

} // namespace QMBipedBehaviours
