#pragma once

// The behaviour node's tasks: before the physics step the hand-over of the
// rig, the parameters and the animation inputs to the behaviour (179); after
// it the physical and animated trajectory deltas (180, 181) and the read-back
// of the rig's simulated pose into the network (182).

#include "KR/Dispatcher.h"

namespace KR {
class PhysicsRig;
struct AnimToPhysicsMap;
struct AttribData;
struct AttribDataArray;
struct AttribDataCharacterController;
} // namespace KR

namespace SR {

class Character;

inline constexpr uint32_t kTaskBehaviourUpdateTransformsPrePhysics = 179;
inline constexpr uint32_t kTaskBehaviourUpdatePhysicalTrajectoryPostPhysics = 180;
inline constexpr uint32_t kTaskBehaviourUpdateAnimatedTrajectory = 181;
inline constexpr uint32_t kTaskBehaviourUpdateTransformsPostPhysics = 182;

// The parameters before the animation inputs, which follow one per input.
inline constexpr uint32_t kNumFixedPrePhysicsParams = 14;

// 0 rig, 1 physics rig, 2 character controller, 3 character, 4 pre-physics
// marker output, 5 behaviour set-up, 6 physics initialisation, 7 output mask,
// 8 behaviour parameters, 9 node state, 10 behaviour parameter state, 11
// anim-to-physics map, 12 controller definition, 13 the node's order index,
// 14 on: the animation inputs the behaviour uses. Always makes the marker and
// the state; with a rig starts and re-anchors it and makes the masked parts
// dynamic; then, when the character runs and no later behaviour node drives
// the behaviour this frame, hands the behaviour its parameters and inputs
// (a used input without a connection gets the body's default pose) and sets
// the body's output flags.
void TaskBehaviourUpdateTransformsPrePhysics(KR::Dispatcher::TaskParameters* p);
// 0 physics rig, 1 character controller, 2 controller definition, 3 delta
// output, 4 optional weight: the rig's root motion relative to the
// controller's current root, filtered-out flag clear.
void TaskBehaviourUpdatePhysicalTrajectoryPostPhysics(KR::Dispatcher::TaskParameters* p);
// 0 delta output: the identity with the filtered-out flag set.
void TaskBehaviourUpdateAnimatedTrajectory(KR::Dispatcher::TaskParameters* p);
// 0 rig, 1 physics rig, 2 character controller, 3 transform buffer output:
// the bind pose, overwritten by the rig's simulated parts when there is a rig.
void TaskBehaviourUpdateTransformsPostPhysics(KR::Dispatcher::TaskParameters* p);

// Steps shared with the performance behaviour node's task: the node state
// output (made for the rig's bone count when the parameter has none), the
// pre-physics marker, the rig's start (reference and placement, and the
// body's refresh when nobody held the rig before), the root re-anchoring and
// switching the masked parts to simulation.
KR::AttribData* behaviourNodeStateOutput(KR::Dispatcher::TaskParameters* p, uint32_t index,
                                         const KR::AttribData* rigAttrib);
void behaviourNodeMarkerOutput(KR::Dispatcher::TaskParameters* p, uint32_t index);
void behaviourNodeStartRig(KR::Dispatcher::TaskParameters* p, KR::PhysicsRig* rig, KR::AttribData* state,
                           const KR::AttribData* init, Character* character);
void behaviourNodeResetRoot(KR::PhysicsRig* rig, KR::AttribData* state, const KR::AttribDataCharacterController* cc,
                            const KR::AttribData* ccDefAttrib);
void behaviourNodeMakeMaskedPartsDynamic(KR::PhysicsRig* rig, const KR::AttribDataArray* mask,
                                         const KR::AnimToPhysicsMap* map);

// Registers the tasks above by name and ID with the dispatcher.
void registerBehaviourTasks(KR::Dispatcher* dispatcher);

} // namespace SR
