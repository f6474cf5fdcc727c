#pragma once

// The wiring classes of the body frame, its children and the limbs'
// support and brace modules: which fields of other modules' blocks feed
// theirs, and how they merge. Edges whose source
// block is not laid out yet are not built; each class lists them.

#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// The spine's limb state is stored as words (see the root's feedback step),
// not at the alignment of its records: the wiring copies the spine's dynamic
// state, chest and pelvis transforms and support amount into aligned records
// of its own before each merge, and the edges read those copies with the
// spine's own importances.
class BodyFrameWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;
    void combineFeedbackOutputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    void refreshSpineCopies();

    JunctionStore<32, 64> m_store;
    const SpineFeedbackInputs* m_spineState = nullptr;
    const SpineFeedbackOutputs* m_spineOut = nullptr;
    SpineLeadingFeedback m_spineFeedbackCopy;
    DynamicState m_spineDynamicStateCopy;
    QMP::Matrix34 m_spineChestTMCopy;
    QMP::Matrix34 m_spinePelvisTMCopy;
    float m_spineSupportAmountCopy = 0.0f;
    SR::Junction* m_spineFeedback = nullptr;
    SR::Junction* m_spineDynamicState = nullptr;
    SR::Junction* m_chestTM = nullptr;
    SR::Junction* m_pelvisTM = nullptr;
    SR::Junction* m_spineInContact = nullptr;
    SR::Junction* m_impactSpeedInput = nullptr;
    SR::Junction* m_bodyDynamicState = nullptr;
    SR::Junction* m_legDynamicStates[2] = {};
    SR::Junction* m_legEndTM = nullptr;
    SR::Junction* m_armEndTM = nullptr;
    SR::Junction* m_limbEndTM = nullptr;
    SR::Junction* m_legSupportCentre = nullptr;
    SR::Junction* m_armSupportCentre = nullptr;
    SR::Junction* m_supportCentre = nullptr;
    SR::Junction* m_centreOfShoulders = nullptr;
    SR::Junction* m_centreOfHips = nullptr;
    SR::Junction* m_maxLegSupportedTime = nullptr;
    SR::Junction* m_anyLegSupported = nullptr;
    SR::Junction* m_nonFootContact = nullptr;
    SR::Junction* m_anyPartInContact = nullptr;
    SR::Junction* m_comOffsetFromSupport = nullptr;
    SR::Junction* m_impactSpeed = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_balanceRotationRequest = nullptr;
};

class BodyBalanceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;
    void combineFeedbackOutputs(SR::Module* module) override;

private:
    JunctionStore<48, 72> m_store;
    SR::Junction* m_balanceParameters = nullptr;
    SR::Junction* m_balancePoseTM = nullptr;
    SR::Junction* m_stepLengths[4] = {};
    SR::Junction* m_isStepping[4] = {};
    SR::Junction* m_anyStepToTarget = nullptr;
    SR::Junction* m_anyStepLimited = nullptr;
    SR::Junction* m_chestPoseTM = nullptr;
    SR::Junction* m_legPoseTMs[2] = {};
    SR::Junction* m_poseLimits = nullptr;
    SR::Junction* m_footAlignment = nullptr;
    SR::Junction* m_supportWith[2] = {}; // legs, arms
    SR::Junction* m_stepWith[2] = {};
    SR::Junction* m_supportPolygon = nullptr;
    SR::Junction* m_endContacts[4] = {};
    SR::Junction* m_endTMs[4] = {};
    SR::Junction* m_endPartStates[4] = {};
    SR::Junction* m_supportAmounts[4] = {};
    SR::Junction* m_endSupportAmounts[4] = {};
    SR::Junction* m_pelvisDrop = nullptr;
    SR::Junction* m_legSolveValue = nullptr;
    SR::Junction* m_supportForced = nullptr;
    SR::Junction* m_someLimbStepping = nullptr;
};

// The legs' and arms' support points, then the spine's support amount as
// the polygon's fully-supported input (the spine adds no point).
class SupportPolygonWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<5, 5> m_store;
    SR::Junction* m_supportPoints[4] = {};
    SR::Junction* m_spineSupportAmount = nullptr;
};

// The reach-for-body interface's flags and settings and the hazard
// response's brace hazard; the arms' brace controls, ends and bases, and
// their reach-for-body-part states, distances and release amounts.
class ReachForBodyWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<17, 17> m_store;
    SR::Junction* m_armReachFlags[2] = {};
    SR::Junction* m_armReachSettings[2] = {};
    SR::Junction* m_braceHazard = nullptr;
    SR::Junction* m_armBraceControls[2] = {};
    SR::Junction* m_armBasePositions[2] = {};
    SR::Junction* m_armEndTMs[2] = {};
    SR::Junction* m_armReachStates[2] = {};
    SR::Junction* m_armDistancesToTarget[2] = {};
    SR::Junction* m_armReleaseAmounts[2] = {};
};

// The balance assistant's view of the body: the spine's pelvis transform and
// pelvis part state, the legs' stepping flags, end transforms and end-part
// states, the body balance's target and amount.
class BalanceAssistantWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<11, 11> m_store;
    // The spine's pelvis transform and pelvis part state, copied from its
    // words before each merge.
    const SpineFeedbackInputs* m_spineState = nullptr;
    QMP::Matrix34 m_pelvisTMCopy;
    LimbPartState m_pelvisPartStateCopy;
    SR::Junction* m_pelvisTM = nullptr;
    SR::Junction* m_pelvisPartState = nullptr;
    SR::Junction* m_legIsStepping[2] = {};
    SR::Junction* m_spineTargetTM = nullptr;
    SR::Junction* m_balanceAmount = nullptr;
    SR::Junction* m_assistanceParameters = nullptr;
    SR::Junction* m_legEndPartStates[2] = {};
    SR::Junction* m_legEndTMs[2] = {};
};

// The arm's and leg's support inputs; the arm's also take the upper body's
// rotation and translation requests. The arm's strength scale has the
// balance's edge alone: the hold's transform and the grab's support strength
// come from the grab, which has no outputs to read.
class LimbSupportWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<9, 10> m_store;
    SR::Junction* m_balanceParameters = nullptr;
    SR::Junction* m_supportAllowed = nullptr;
    SR::Junction* m_rotationRequest = nullptr;    // arms only
    SR::Junction* m_translationRequest = nullptr; // arms only
    SR::Junction* m_desiredRootTM = nullptr;
    SR::Junction* m_rootRotationDamping = nullptr;
    SR::Junction* m_strengthScale = nullptr;
    SR::Junction* m_balancePoseTM = nullptr;
    SR::Junction* m_holdTM = nullptr; // arms only
    CombineMode m_strengthScaleMode = CombineMode::directInput;
};

// The brace inputs: the section's brace end centre, the hazard response's
// brace hazard, the chest motion, the limb's brace selection and, for the
// arms, the body's dynamic state and the arms-brace and protect interfaces'
// brace settings (the protect interface's the higher priority). The arm's
// brace hazard goes to the more important of the hazard response's and the
// arms-brace interface's (the interface's on a tie).
class LimbBraceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<7, 10> m_store;
    SR::Junction* m_braceEndCentre = nullptr;
    SR::Junction* m_braceHazard = nullptr;
    SR::Junction* m_chestMotion = nullptr;
    SR::Junction* m_bodyDynamicState = nullptr; // arms only
    SR::Junction* m_braceSelected = nullptr;
    SR::Junction* m_reachScale = nullptr; // arms only
    SR::Junction* m_braceValue = nullptr; // arms only
    // The arms-brace interface's hazard as a brace-hazard record (arms only).
    const ArmsBraceBehaviourInterfaceOutputs* m_braceInterface = nullptr;
    BraceHazard m_interfaceHazardCopy;
};

// The balance poser interface's balance frame: the body balance's support
// frame.
class BalancePoserBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_balanceFrame = nullptr;
};

// The arms-windmill interface's chest frame and the legs-pedal interface's
// pelvis frame: the spine's end or root transform, copied from its words
// before the merge (the importance is the spine's own).
class SpineFrameInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    const SpineFeedbackInputs* m_spineState = nullptr;
    QMP::Matrix34 m_frameCopy;
    SR::Junction* m_frame = nullptr;
};

// The idle-awake interface's view of the body's support and contacts.
class IdleAwakeBehaviourInterfaceWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<7, 12> m_store;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_anyLegSupported = nullptr;
    SR::Junction* m_anyArmInContact = nullptr;
    SR::Junction* m_maxLimbSupportAmount = nullptr;
    SR::Junction* m_balanceStepping = nullptr;
    SR::Junction* m_spineInContact = nullptr;
    SR::Junction* m_headInContact = nullptr;
};

template <> struct WiringFor<MyNetwork, 10> { using type = BalancePoserBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 14> { using type = IdleAwakeBehaviourInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 21> { using type = SpineFrameInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 22> { using type = SpineFrameInterfaceWiring; };
template <> struct WiringFor<MyNetwork, 29> { using type = BodyFrameWiring; };
template <> struct WiringFor<BodyFrame, 0> { using type = BodyBalanceWiring; };
template <> struct WiringFor<BodyFrame, 1> { using type = SupportPolygonWiring; };
template <> struct WiringFor<BodyFrame, 2> { using type = ReachForBodyWiring; };
template <> struct WiringFor<BodyFrame, 3> { using type = BalanceAssistantWiring; };
template <> struct WiringFor<Arm, 2> { using type = LimbBraceWiring; };
template <> struct WiringFor<Arm, 3> { using type = LimbSupportWiring; };
template <> struct WiringFor<Leg, 0> { using type = LimbBraceWiring; };
template <> struct WiringFor<Leg, 1> { using type = LimbSupportWiring; };

} // namespace QMBipedBehaviours
