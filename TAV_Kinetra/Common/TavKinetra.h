#pragma once

// The engine's glue for the middleware: starts and stops the animation
// runtime (KR), the behaviour runtime (SR) and the physics kit (PhysXUtils),
// registers the behaviour runtime with the animation runtime as a plug-in,
// creates the physics scene, and loads one network bundle per network type of
// the game. Free functions over module state; every call comes from the
// game's boot and state workers, one thread at a time (no lock).
//
// Life: not started -> Initialise -> CreatePhysicsScene ->
// LoadNetworkDefinitions -> UnloadNetworkDefinitions (repeat the middle per
// game) -> Shutdown.

#include "AnimNetworkDef.h"
#include "PhysXUtils.h"

#include <atomic>
#include <cstdint>
#include <span>

class AnimNetworkTypeManager;
class AnimRegistry;
class GrabbableActorSet;

namespace KR {
class Dispatcher;
struct AnimSourceBase;
} // namespace KR

namespace SR {
class BehaviourDefs;
}

namespace QMBipedBehaviours {
class QMBehaviourLibrary;
}

namespace TavKinetra {

// One entry per network type: the type and its definition, null when its
// bundle or its clips failed to load.
struct NetworkDefinitionEntry {
    int32_t typeIndex = 0;
    AnimNetworkDef* definition = nullptr;
};

// Starts all three runtimes (RegisterRuntimes with the physics kit), builds
// the behaviour library's definitions and installs the clip loader. The
// debug-output object is kept for the caller (the game passes none).
void Initialise(void* debugOutput);
// Tears the behaviour library down, then ReleaseRuntimes (the physics kit
// included). Safe without Initialise.
void Shutdown();

// The one registration of the runtimes, shared by Initialise and the content
// tools, so that every identifier a tool writes into a bundle is the game's:
// the inverse-kinematics node library (when none is installed), the core
// library, a dispatcher for task registrations, the physics kit
// (when `startPhysicsKit`), the physics rig locator (asset type 6), the
// physics module, the behaviour plug-in, the semantic tables (now that every
// counting pass is done), the core and behaviour tasks, the names of the
// behaviour semantics 72-77 and the core ones 0-69. 1 when the core started.
int32_t RegisterRuntimes(bool startPhysicsKit);
// Releases the behaviour plug-in's globals, the core library and (when it
// was started) the physics kit.
void ReleaseRuntimes();

// The behaviour runtime as a plug-in: its node functions by name, its
// attribute types (94, 91, 92, 93, 95, 97, 99, 98, 101, 100, 102-106), the
// body definition locator (asset type 9) and its tasks (179-183, 203, 204)
// on each dispatcher, the grabbable-actor set, and the count of the
// behaviour semantics 72-77.
void RegisterSomatraPlugin(uint32_t count, KR::Dispatcher* const* dispatchers);
void ReleaseSomatraPlugin();

void CreatePhysicsScene(const PhysXSceneDescription& description = {});

// Stores the type manager and loads every type's bundle and clips; 1 when
// any bundle or its clips failed (each reported on standard error), else 0.
// A set `stop` (looked at before each bundle and each clip file; another
// thread may set it) ends the loading there: the type being loaded and the
// types not reached stay empty, not failed.
int32_t LoadNetworkDefinitions(AnimNetworkTypeManager& typeManager, const std::atomic<bool>* stop = nullptr);
// Destroys every loaded definition, frees the table, destroys the physics
// scene and forgets the type manager.
void UnloadNetworkDefinitions();

std::span<const NetworkDefinitionEntry> GetNetworkDefinitions();
// Entry `type`'s definition; null for an empty entry or a type out of range.
AnimNetworkDef* GetNetworkDefinition(int32_t type);
AnimNetworkTypeManager* GetNetworkTypeManager();
// The behaviour library's definitions (null before Initialise).
const SR::BehaviourDefs* GetBehaviourDefs();
// The behaviour library itself (null before Initialise): it makes and
// destroys the behaviour networks of pooled characters.
QMBipedBehaviours::QMBehaviourLibrary* GetBehaviourLibrary();
GrabbableActorSet* GetGrabbableActorSet();
void* GetDebugOutput();

// The clip loader (memory id "Asset Loader"), installed as the animation
// runtime's file handlers. `context` is the AnimLoadContext of the
// definition loading.
KR::AnimSourceBase* RequestAnimation(uint32_t animationID, uint32_t* outSize, void* context);
void ReleaseAnimation(uint32_t animationID, KR::AnimSourceBase* clip, void* context);
AnimRegistry& GetAnimRegistry();
// Frees every clip the loader still keeps and empties the registry. Shutdown
// calls it: with the runtime gone no network can hold a clip.
void ReleaseAllAnimations();
// Clip bytes currently held by the loader.
int64_t GetLoadedClipBytes();

// Hands `context` to the clip loader for the life of the scope.
class ScopedAnimLoadContext {
public:
    explicit ScopedAnimLoadContext(AnimLoadContext& context);
    ~ScopedAnimLoadContext();
    ScopedAnimLoadContext(const ScopedAnimLoadContext&) = delete;
    ScopedAnimLoadContext& operator=(const ScopedAnimLoadContext&) = delete;
};

} // namespace TavKinetra
