#pragma once

// The wirings of the reach, reaction, pose and placement modules: one class
// per module class, shared by the class's two instances (the arm or leg
// index is the owner's child index). Only the junctions whose sources are
// laid out are built; the others come with the modules that own their
// sources, in the places the comments in ReachPoseWirings.cpp give.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"

namespace QMBipedBehaviours {

// The reach-for-body coordinator's target, flag and settings for this arm;
// both arms' shoulder, hand and elbow positions, and the reacting arm's
// distance from its reaction target (winner takes all, arms[1] on a tie).
class ArmReachForBodyPartWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<13, 14> m_store;
    SR::Junction* m_target = nullptr;
    SR::Junction* m_reachEnabled = nullptr;
    SR::Junction* m_parameters = nullptr;
    SR::Junction* m_basePositions[2] = {};
    SR::Junction* m_endPositions[2] = {};
    SR::Junction* m_midPositions[2] = {};
    SR::Junction* m_reactionDistance = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_supportTM = nullptr;
    SR::Junction* m_pelvisTM = nullptr;
};

// The targets both arms' reaches for the body are serving.
class ArmReachReactionWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<5, 5> m_store;
    SR::Junction* m_armTargets[2] = {};
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_reachPoint = nullptr;
    SR::Junction* m_reactionPose = nullptr;
};

// The ordinary pose (priority of the animation, balance and idle poses,
// made orthonormal) and the high-priority pose (winner takes all).
class ArmPoseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 7> m_store;
    SR::Junction* m_pose = nullptr;
    SR::Junction* m_highPriorityPose = nullptr;
};

class LegPoseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 5> m_store;
    SR::Junction* m_pose = nullptr;
    SR::Junction* m_highPriorityPose = nullptr;
};

// The arms-placement behaviour's target (made unit-normal) and parameters.
class ArmPlacementWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<4, 7> m_store;
    SR::Junction* m_target = nullptr;
    SR::Junction* m_maxReachScale = nullptr;
    SR::Junction* m_swivel = nullptr;
    SR::Junction* m_placementParam1 = nullptr;
};

template <> struct WiringFor<Arm, 7> { using type = ArmReachForBodyPartWiring; };
template <> struct WiringFor<Arm, 9> { using type = ArmPlacementWiring; };
template <> struct WiringFor<Arm, 10> { using type = ArmPoseWiring; };
template <> struct WiringFor<Arm, 11> { using type = ArmReachReactionWiring; };
template <> struct WiringFor<Leg, 4> { using type = LegPoseWiring; };

// The pose priority merge blends matrices, so its end transform is made
// orthonormal again before the pose logic reads it.
void orthonormalisePose(PoseData& pose);

} // namespace QMBipedBehaviours
