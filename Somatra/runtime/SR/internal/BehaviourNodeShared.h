#pragma once

// Private to SomatraRuntime: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_SomatraRuntime
#error "an internal header of SomatraRuntime: include its public headers instead"
#endif

// What the behaviour node and the performance behaviour node share: filling
// their task parameters from bins and definitions, the physics node state's
// fields, and the physics initialisation record a node hands to the rig.

#include "KR/AttribAddress.h"
#include "KR/AttribData.h"

#include <cstdint>

namespace KR {
class Network;
class NodeDef;
struct Task;
} // namespace KR

namespace SR {

class Character;

// The physics node state (type 50) and physics initialisation (type 51)
// fields the behaviour nodes read and write.
inline constexpr uint32_t kStateTimeStep = 20;
inline constexpr uint32_t kStatePreviousTimeStep = 24;
inline constexpr uint32_t kStateFrameCount = 28;
inline constexpr uint32_t kStateReferencing = 32;
inline constexpr uint32_t kStateResetRoot = 33;
inline constexpr uint32_t kInitWorldRoot = 32;
inline constexpr uint32_t kInitPreviousWorldRoot = 96;
inline constexpr uint32_t kInitTimeStep = 160;

// Parameter `index` reads the owner's bin entry of `semantic` valid in
// `frame` (kAnyFrame: any); empty when there is none.
void binParam(KR::Task* task, KR::Network* net, uint32_t index, uint16_t semantic, uint16_t owner, uint32_t frame,
              uint32_t flags);
// Parameter `index` reads the owner definition's attribute of `semantic` for
// the anim set; empty when the definition has none.
void defParam(KR::Task* task, uint32_t index, const KR::NodeDef* owner, uint16_t semantic, uint16_t animSet,
              uint32_t flags);
// The node's physics node state (flags 7), bound to its entry of any frame,
// which becomes permanent and this frame's.
void stateParam(KR::Task* task, KR::Network* net, uint32_t index, uint16_t nodeID);

// The node's own bin entry of the semantic (any frame, target and set).
KR::AttribData* ownAttrib(const KR::Network* net, uint16_t nodeID, uint16_t semantic);
// A new frame of a node's physics state: this frame's time step becomes the
// previous one and the network's step this frame the current one.
void rollStateTimeStep(KR::AttribData* state, const KR::Network* net);

// The behaviour ID of a behaviour node's set-up, or -1 without one.
int32_t behaviourIDOf(const KR::NodeDef* nodeDef);

// Creates the node's physics node state (37) and physics initialisation (44)
// from the network's persistent allocator, entered permanently.
KR::AttribData* createPhysicsState(KR::Network* net, uint16_t nodeID);

// Fills the physics initialisation record: this frame's time step, the
// controller's current and previous world roots and the node's poses of the
// two previous frames, with bind-pose fall-backs (see the node functions).
void fillPhysicsInitialisation(const KR::NodeDef* nodeDef, KR::Network* net, KR::AttribData* init);

// The time step and world roots a filled initialisation record holds.
float initialisationTimeStep(const KR::AttribData* init);

} // namespace SR
