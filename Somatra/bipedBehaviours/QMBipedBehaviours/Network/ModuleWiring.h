#pragma once

// What a wiring header needs: the module wiring base, the table that names a
// child's wiring class, the junction memory a wiring holds, and the names of
// the module classes. It holds no block record and no module class, so a
// wiring header that includes it recompiles only with the wirings.

#include "QMP/Memory.h"
#include "SR/Junction.h"

#include <cstdint>

namespace SR {
class Module;
}

namespace QMBipedBehaviours {

class MyNetwork;
class CharacteristicsBehaviourInterface;
class SomatraRagdollBehaviourInterface;
class EyesBehaviourInterface;
class ArmsBraceBehaviourInterface;
class ArmsPlacementBehaviourInterface;
class HeadDodgeBehaviourInterface;
class ReachForBodyBehaviourInterface;
class ReachForWorldBehaviourInterface;
class AnimateBehaviourInterface;
class BalanceBehaviourInterface;
class BalancePoserBehaviourInterface;
class ProtectBehaviourInterface;
class HazardAwarenessBehaviourInterface;
class ObserveBehaviourInterface;
class IdleAwakeBehaviourInterface;
class LookBehaviourInterface;
class HeadAvoidBehaviourInterface;
class ShieldBehaviourInterface;
class HoldBehaviourInterface;
class HoldActionBehaviourInterface;
class FreeFallBehaviourInterface;
class ArmsWindmillBehaviourInterface;
class LegsPedalBehaviourInterface;
class ShieldActionBehaviourInterface;
class WritheBehaviourInterface;
class RandomLook;
class HazardManagement;
class GrabDetection;
class Grab;
class HazardResponse;
class FreeFallManagement;
class ImpactPredictor;
class ShieldManagement;
class BalanceManagement;
class StaticBalance;
class SteppingBalance;
class BalancePoser;
class EnvironmentAwareness;
class BodyFrame;
class BodyBalance;
class SupportPolygon;
class ReachForBody;
class BalanceAssistant;
class BodySection;
class RotateCore;
class PositionCore;
class BraceChooser;
class Arm;
class ArmGrab;
class ArmHold;
class ArmBrace;
class ArmSupport;
class ArmStep;
class ArmSpin;
class ArmSwing;
class ArmReachForBodyPart;
class ArmReachForWorld;
class ArmPlacement;
class ArmPose;
class ArmReachReaction;
class ArmWrithe;
class Head;
class HeadEyes;
class HeadAvoid;
class HeadDodge;
class HeadPoint;
class HeadSupport;
class HeadPose;
class Leg;
class LegBrace;
class LegSupport;
class LegStep;
class LegSwing;
class LegPose;
class LegSpin;
class LegReachReaction;
class LegWrithe;
class Spine;
class SpineSupport;
class SpinePose;
class SpineControl;
class SpineReachReaction;
class SpineWrithe;
class ApplyImpulse;
class SceneProbes;
class EdgeObjectRegistry;

// A module's wiring: its junctions, built once in `create` and merged at the
// fixed points of the passes. A combine into a block the wiring has no
// junction for does nothing.
class ModuleWiring
{
public:
    virtual ~ModuleWiring() = default;
    virtual void create(SR::Module* module, SR::Module* owner) { buildJunctions(module, owner); }
    virtual void combineInputs(SR::Module*) {}
    virtual void combineOutputs(SR::Module*) {}
    virtual void combineFeedbackInputs(SR::Module*) {}
    virtual void combineFeedbackOutputs(SR::Module*) {}
    virtual void buildJunctions(SR::Module*, SR::Module*) {}
};

// The wiring class of child `ChildIndex` of module class `Owner` (void: the
// child receives no junction). The owner makes the wiring object just before
// the child and hands it to the child's constructor; the two elements of an
// array child share one wiring class, while instances with different
// connections (the two body sections) have their own.
template <class Owner, int32_t ChildIndex>
struct WiringFor
{
    using type = void;
};

// Junction memory held inside the wiring object: `NumJunctions` junctions
// with `NumEdges` edges in all.
template <uint32_t NumJunctions, uint32_t NumEdges>
class JunctionStore
{
public:
    JunctionStore() : m_resource{m_bytes, sizeof(m_bytes)} {}
    JunctionStore(const JunctionStore&) = delete;
    JunctionStore& operator=(const JunctionStore&) = delete;
    SR::Junction* make(uint32_t numEdges) { return SR::Junction::init(m_resource, numEdges); }

private:
    alignas(16) uint8_t m_bytes[NumJunctions * SR::Junction::requiredBytes(1) + NumEdges * sizeof(SR::Junction::Edge)];
    QMP::Memory::Resource m_resource;
};

// Completed by Network/AllWirings.h. A module builds its children's wirings
// from the WiringFor table, so the tree may only be built where every wiring
// class has been declared: elsewhere the table would silently name none.
struct AllWiringsDeclared;

} // namespace QMBipedBehaviours
