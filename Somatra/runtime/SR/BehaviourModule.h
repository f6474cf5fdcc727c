#pragma once

// The behaviour layer's registration with the animation runtime, the
// counterpart of the physics layer's registerPhysicsModule.
//
// Start-up: after Manager::initLibrary and registerPhysicsModule, and before
// Manager::allocateSemanticTables, the host calls registerBehaviourModule
// once with its dispatchers; after the semantic tables exist (and the core
// semantics are named) it calls registerBehaviourSemanticNames. Node
// functions take their identifiers per kind in registration order, which is
// part of the asset format: never reorder, only append.

#include <cstdint>

namespace KR {
class Dispatcher;
}

namespace SR {

inline constexpr uint32_t kFirstBehaviourSemantic = 72;
inline constexpr uint32_t kNumBehaviourSemantics = 6; // 72 to 77

// In order: the body definition locator (asset type 9) and the attribute
// types 91 to 95 and 97, the node functions by name, the count of the
// behaviour semantics 72 to 77, then tasks 179 to 183, 203 and 204 on each
// dispatcher.
void registerBehaviourModule(uint32_t numDispatchers, KR::Dispatcher* const* dispatchers);
// Tasks 179 to 183, 203 and 204 by name and ID.
void registerBehaviourModuleTasks(KR::Dispatcher* dispatcher);
// Names the behaviour semantics 72 to 77 (kind 0).
void registerBehaviourSemanticNames();

// The registered names, in registration order (for tools and tests).
const char* getBehaviourTaskName(uint32_t index, uint32_t* outTaskID);
const char* getBehaviourSemanticName(uint32_t semantic);

} // namespace SR
