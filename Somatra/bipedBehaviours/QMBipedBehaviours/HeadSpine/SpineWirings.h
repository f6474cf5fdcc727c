#pragma once

// The wiring classes of the spine and its children.

// The tree is built where Network/AllWirings.h gathers every wiring header.
#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// The reference-pose importance and the characteristics reductions in; the
// children's controls merged by priority out.
class SpineWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineOutputs(SR::Module* module) override;

private:
    JunctionStore<12, 21> m_store;
    SR::Junction* m_chestRotationRequest = nullptr;
    SR::Junction* m_pelvisRotationRequest = nullptr;
    SR::Junction* m_chestTranslationRequest = nullptr;
    SR::Junction* m_pelvisTranslationRequest = nullptr;
    SR::Junction* m_chestControlAmount = nullptr;
    SR::Junction* m_pelvisControlAmount = nullptr;
    SR::Junction* m_balanceStepping = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_reductions[3] = {}; // strength, compensation, damping ratio
    SR::Junction* m_limbControl = nullptr;
};

// Each request: the support's own, then the one it passes on from the spine.
class SpineControlWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<5, 11> m_store;
    SR::Junction* m_requests[4] = {}; // chest and pelvis rotation, chest and pelvis translation
    SR::Junction* m_spineStrengthScale = nullptr;
};

// The chest's wanted orientation and offset: the balance poser's over the
// static balance's over the spine's reference pose.
class SpineSupportWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;
    void combineFeedbackInputs(SR::Module* module) override;

private:
    JunctionStore<3, 7> m_store;
    SR::Junction* m_spineTargetTM = nullptr;
    SR::Junction* m_poseOrientation = nullptr;
    SR::Junction* m_poseOffset = nullptr;
};

// The spine's pose from the animation (first layer) under the idle pose,
// and the animation's second layer as the high-priority pose.
class SpinePoseWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<2, 5> m_store;
    SR::Junction* m_pose = nullptr;
    SR::Junction* m_highPriorityPose = nullptr;
};

class SpineWritheWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<1, 1> m_store;
    SR::Junction* m_writheParameters = nullptr;
};

template <> struct WiringFor<MyNetwork, 37> { using type = SpineWiring; };
template <> struct WiringFor<Spine, 0> { using type = SpineSupportWiring; };
template <> struct WiringFor<Spine, 1> { using type = SpinePoseWiring; };
template <> struct WiringFor<Spine, 2> { using type = SpineControlWiring; };
template <> struct WiringFor<Spine, 4> { using type = SpineWritheWiring; };

} // namespace QMBipedBehaviours
