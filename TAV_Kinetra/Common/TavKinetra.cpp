/*
 * Starts and stops the animation, behaviour and physics runtimes as one unit, and owns the table
 * of loaded network definitions. Initialise goes through RegisterRuntimes, whose registration
 * order matters, and then creates the behaviour library; Shutdown undoes this.
 * LoadNetworkDefinitions fills one table slot per network type, so a type number is also its
 * index, and UnloadNetworkDefinitions empties the table and destroys the physics scene. Everything
 * lives in one unlocked state block, whose flags record which parts were started here so that just
 * those are stopped.
 */
#include "TavKinetra.h"

#include "AnimNetworkTypeManager.h"
#include "GrabbableActorSet.h"

#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/NodeLibraryExtension.h"
#include "IKNodes/IKNodeLibrary.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMP/HeapAllocator.h"
#include "QMP/Memory.h"
#include "SR/AttribDataBehaviour.h"
#include "SR/AttribDataBodyDef.h"
#include "SR/BehaviourModule.h"
#include "SR/BehaviourNode.h"
#include "SR/BodyDef.h"
#include "SR/HitMessage.h"
#include "SR/LimbInfo.h"
#include "SR/OperatorApplyImpulse.h"
#include "SR/OperatorContactReporter.h"
#include "SR/OperatorHit.h"
#include "SR/OperatorOrientationInFreefall.h"
#include "SR/OperatorPhysicalConstraint.h"
#include "SR/OperatorRegistration.h"
#include "SR/OperatorRollDownStairs.h"
#include "SR/PerformanceBehaviourNode.h"

#include <cstdio>
#include <new>

namespace TavKinetra {

namespace {

// The type manager and the debug output belong to the caller and are merely remembered here. The
// behaviour library, the definitions table and the grabbable set with its allocator are owned and
// freed by this module.
struct State {
    void* debugOutput = nullptr;
    QMBipedBehaviours::QMBehaviourLibrary* behaviourLibrary = nullptr;
    AnimNetworkTypeManager* typeManager = nullptr;
    NetworkDefinitionEntry* definitions = nullptr;
    int32_t definitionCount = 0;
    QMP::HeapAllocator* grabbableAllocator = nullptr;
    GrabbableActorSet* grabbableActors = nullptr;
    bool coreStarted = false;
    // True only when RegisterRuntimes installed the extension itself; one that was already present
    // is neither replaced nor removed.
    bool installedNodeLibrary = false;
    bool physicsKitStarted = false;
};

State s_state;

// The locator for physics rig assets, registered in RegisterRuntimes. The first argument is not
// needed, because this function is registered for a single asset type. The size is handed on for
// the articulation checks.
bool LocatePhysicsRig(uint32_t, void* asset, uint32_t size)
{
    // The game's rigs are articulations: the kit locate and the articulation
    // checks.
    return KR::locatePhysicsRigDefArticulation(static_cast<KR::PhysicsRigDef*>(asset), size);
}

// Each function is registered together with its name. Since identifiers follow the order within a
// kind, a new function belongs after the last one of its kind: putting one before
// nodeBehaviourQueueUpdateTrajectory, the third queuing function here, would make that one the
// fourth and break bundles already written.
void RegisterSomatraNodeFunctions()
{
    using KR::Manager;
    // Per kind in this order: the identifiers are written into bundles.
    Manager::registerQueuingFn(SR::nodeBehaviourQueueUpdateTransformsPrePhysics,
                               "nodeBehaviourQueueUpdateTransformsPrePhysics");
    Manager::registerQueuingFn(SR::nodeBehaviourQueueUpdateTransformsPostPhysics,
                               "nodeBehaviourQueueUpdateTransformsPostPhysics");
    Manager::registerQueuingFn(SR::nodeBehaviourQueueUpdateTrajectory, "nodeBehaviourQueueUpdateTrajectory");
    Manager::registerQueuingFn(SR::nodePerformanceBehaviourQueueUpdateTransformsPrePhysics,
                               "nodePerformanceBehaviourQueueUpdateTransformsPrePhysics");
    Manager::registerQueuingFn(SR::nodeLimbInfoQueueTransforms, "nodeLimbInfoQueueTransforms");
    Manager::registerQueuingFn(SR::nodeLimbInfoQueueTrajectoryDeltaAndTransforms,
                               "nodeLimbInfoQueueTrajectoryDeltaAndTransforms");
    Manager::registerFindGeneratingNodeForSemanticFn(SR::nodeBehaviourFindGeneratingNodeForSemantic,
                                                     "nodeBehaviourFindGeneratingNodeForSemantic");
    Manager::registerFindGeneratingNodeForSemanticFn(SR::nodeBehaviourGrouperFindGeneratingNodeForSemantic,
                                                     "nodeBehaviourGrouperFindGeneratingNodeForSemantic");
    Manager::registerUpdateNodeConnectionsFn(SR::nodeBehaviourUpdateConnections, "nodeBehaviourUpdateConnections");
    Manager::registerUpdateNodeConnectionsFn(SR::nodePerformanceBehaviourUpdateConnections,
                                             "nodePerformanceBehaviourUpdateConnections");
    Manager::registerDeleteNodeInstanceFn(SR::nodeBehaviourDeleteInstance, "nodeBehaviourDeleteInstance");
    Manager::registerDeleteNodeInstanceFn(SR::nodeOperatorPhysicalConstraintOutputDeleteInstance,
                                          "nodeOperatorPhysicalConstraintOutputDeleteInstance");
    Manager::registerOutputCPTask(SR::nodeBehaviorOutputCPUpdate, "nodeBehaviorOutputCPUpdate");
    Manager::registerOutputCPTask(SR::nodeBehaviourEmitMessageUpdate, "nodeBehaviourEmitMessageUpdate");
    Manager::registerOutputCPTask(SR::nodeOperatorHitOutputCPUpdate, "nodeOperatorHitOutputCPUpdate");
    Manager::registerOutputCPTask(SR::nodeOperatorContactReporterOutputCPUpdate,
                                  "nodeOperatorContactReporterOutputCPUpdate");
    Manager::registerOutputCPTask(SR::nodeOperatorOrientationInFreefallOutputCPUpdate,
                                  "nodeOperatorOrientationInFreefallOutputCPUpdate");
    Manager::registerOutputCPTask(SR::nodeOperatorRollDownStairsOutputCPUpdate,
                                  "nodeOperatorRollDownStairsOutputCPUpdate");
    Manager::registerOutputCPTask(SR::nodeOperatorApplyImpulseOutputCPUpdate,
                                  "nodeOperatorApplyImpulseOutputCPUpdate");
    Manager::registerOutputCPTask(SR::nodeOperatorPhysicalConstraintOutputCPUpdate,
                                  "nodeOperatorPhysicalConstraintOutputCPUpdate");
    Manager::registerInitNodeInstanceFn(SR::nodeOperatorHitInitInstance, "nodeOperatorHitInitInstance");
    Manager::registerInitNodeInstanceFn(SR::nodeOperatorContactReporterInitInstance,
                                        "nodeOperatorContactReporterInitInstance");
    Manager::registerInitNodeInstanceFn(SR::nodeOperatorOrientationInFreefallInitInstance,
                                        "nodeOperatorOrientationInFreefallInitInstance");
    // The hit message's data needs neither locating nor dislocating.
    Manager::registerMessageDataType(SR::kMessageTypeHit, SR::emptyCallback, SR::emptyCallback);
    Manager::registerMessageHandlerFn(SR::nodeOperatorHitMessageHandler, "nodeOperatorHitMessageHandler");
}

// Gives the runtime the callbacks that fix up each attribute type when an asset is loaded or
// unloaded. A type with its own locate may still use the base KR::AttribData::dislocate, so the
// two callbacks of a line need not come from the same class.
void RegisterSomatraAttribDataTypes()
{
    using KR::Manager;
    using namespace SR;
    Manager::registerAttribDataType(kAttribTypeBehaviourSetup, "ATTRIB_TYPE_BEHAVIOUR_SETUP",
                                    AttribDataBehaviourSetup::locate, AttribDataBehaviourSetup::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeBodyDef, "ATTRIB_TYPE_BODY_DEF", AttribDataBodyDef::locate,
                                    AttribDataBodyDef::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeInteractionProxyDef, "ATTRIB_TYPE_INTERACTION_PROXY_DEF",
                                    AttribDataInteractionProxyDef::locate, AttribDataInteractionProxyDef::dislocate,
                                    nullptr);
    Manager::registerAttribDataType(kAttribTypeCharacter, "ATTRIB_TYPE_CHARACTER", AttribDataCharacter::locate,
                                    AttribDataCharacter::dislocate, nullptr);
    // The one type in this list that also supplies a relocate callback; the others pass null for
    // it.
    Manager::registerAttribDataType(kAttribTypeBehaviourParameters, "ATTRIB_TYPE_BEHAVIOUR_PARAMETERS",
                                    AttribDataBehaviourParameters::locate, AttribDataBehaviourParameters::dislocate,
                                    AttribDataBehaviourParameters::relocate);
    Manager::registerAttribDataType(kAttribTypePerformanceBehaviourData, "ATTRIB_TYPE_PERFORMANCE_BEHAVIOUR_DATA",
                                    KR::AttribData::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorHitState, "ATTRIB_TYPE_OPERATOR_HIT_STATE",
                                    KR::AttribData::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorHitDef, "ATTRIB_TYPE_OPERATOR_HIT_DEF",
                                    AttribDataOperatorHitDef::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorContactReporterDef, "ATTRIB_TYPE_OPERATOR_CONTACTREPORTER_DEF",
                                    AttribDataOperatorContactReporterDef::locate,
                                    AttribDataOperatorContactReporterDef::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorRollDownStairsDef, "ATTRIB_TYPE_OPERATOR_ROLLDOWNSTAIRS_DEF",
                                    AttribDataOperatorRollDownStairsDef::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorApplyImpulseDef, "ATTRIB_TYPE_OPERATOR_APPLYIMPULSE_DEF",
                                    AttribDataOperatorApplyImpulseDef::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorPhysicalConstraintDef,
                                    "ATTRIB_TYPE_OPERATOR_PHYSICALCONSTRAINT_DEF",
                                    AttribDataOperatorPhysicalConstraintDef::locate, KR::AttribData::dislocate,
                                    nullptr);
    // Never stored in an asset: nothing to locate.
    Manager::registerAttribDataType(kAttribTypeOperatorPhysicalConstraintState,
                                    "ATTRIB_TYPE_OPERATOR_PHYSICALCONSTRAINT_STATE", nullptr, nullptr, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorOrientationInFreefallDef,
                                    "ATTRIB_TYPE_OPERATOR_ORIENTATIONINFREEFALL_DEF",
                                    AttribDataOperatorOrientationInFreefallDef::locate, KR::AttribData::dislocate,
                                    nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorOrientationInFreefallState,
                                    "ATTRIB_TYPE_OPERATOR_ORIENTATIONINFREEFALL_STATE",
                                    AttribDataOperatorOrientationInFreefallState::locate, KR::AttribData::dislocate,
                                    nullptr);
}

// Does nothing when the set exists, so repeated registration keeps the current set and its
// contents. When no memory is available the set stays null, and GetGrabbableActorSet then returns
// null.
void CreateGrabbableActorSet()
{
    if (s_state.grabbableActors)
        return;
    void* block = QMP::Memory::allocateCounted(sizeof(QMP::HeapAllocator), alignof(QMP::HeapAllocator));
    if (!block)
        return;
    s_state.grabbableAllocator = new (block) QMP::HeapAllocator();
    // The set is created over this allocator, so the allocator has to outlive it;
    // ReleaseSomatraPlugin destroys them in that order.
    s_state.grabbableActors = GrabbableActorSet::Create(*s_state.grabbableAllocator);
}

// Leaves an empty table with count 0, so it can be called before a reload as well as at the end.
void DestroyDefinitionsTable()
{
    // Slots whose bundle failed or was never reached hold a null definition, and deleting null
    // does nothing.
    for (int32_t i = 0; i < s_state.definitionCount; ++i)
        delete s_state.definitions[i].definition;
    QMP::Memory::freeCounted(s_state.definitions);
    s_state.definitions = nullptr;
    s_state.definitionCount = 0;
}

} // namespace

// Must run after the core library is initialised and before the semantic tables are allocated,
// because the semantics registered here add to the count those tables are made for.
void RegisterSomatraPlugin(uint32_t count, KR::Dispatcher* const* dispatchers)
{
    RegisterSomatraNodeFunctions();
    RegisterSomatraAttribDataTypes();
    KR::Manager::registerAssetLocator(SR::kAssetTypeBodyDef, SR::locateBodyDefAsset);
    // The tasks are registered with each dispatcher given; RegisterRuntimes passes just one.
    for (uint32_t i = 0; i < count; ++i)
        SR::registerBehaviourModuleTasks(dispatchers[i]);
    CreateGrabbableActorSet();
    // The counting pass: the semantic count becomes 78.
    for (uint32_t s = 0; s < SR::kNumBehaviourSemantics; ++s)
        KR::Manager::registerAttribSemantic(SR::kFirstBehaviourSemantic + s,
                                            SR::getBehaviourSemanticName(SR::kFirstBehaviourSemantic + s), true, 0);
}

// Frees the grabbable set and its allocator. The node functions and attribute types registered
// with the manager are not withdrawn here; ReleaseRuntimes ends the whole core library afterwards.
void ReleaseSomatraPlugin()
{
    // The set goes before the allocator it was created with.
    GrabbableActorSet::Destroy(s_state.grabbableActors);
    s_state.grabbableActors = nullptr;
    if (s_state.grabbableAllocator) {
        s_state.grabbableAllocator->~HeapAllocator();
        QMP::Memory::freeCounted(s_state.grabbableAllocator);
        s_state.grabbableAllocator = nullptr;
    }
}

// Returns 1 when the core runs and 0 when it could not start. The order is fixed: node library
// extension, core library, physics module, behaviour plug-in, semantic tables, then tasks and
// semantic names.
int32_t RegisterRuntimes(bool startPhysicsKit)
{
    // A second call changes nothing, and startPhysicsKit is then ignored: a first call with false
    // followed by one with true does not start the kit.
    if (s_state.coreStarted)
        return 1;
    // The inverse-kinematics nodes' functions come from the physics layer;
    // their identifiers stay the core's.
    if (!KR::getNodeLibraryExtension()) {
        // Installed before initLibrary so that the core finds the extension while it registers its
        // nodes.
        KR::installNodeLibraryExtension(&KR::getIKNodeLibrary());
        s_state.installedNodeLibrary = true;
    }
    if (KR::Manager::initLibrary() != 1) {
        // Undoes just what this call did, so a failed start leaves no extension of ours behind and
        // can be tried again.
        if (s_state.installedNodeLibrary)
            KR::installNodeLibraryExtension(nullptr);
        s_state.installedNodeLibrary = false;
        return 0;
    }
    // Set as soon as the core is up, so that ReleaseRuntimes will end it.
    s_state.coreStarted = true;
    // A temporary dispatcher, needed only as the target of the task registrations below and
    // destroyed before returning.
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    KR::Dispatcher* dispatchers[1] = {dispatcher};
    if (startPhysicsKit) {
        // The kit's start reports no result, so the flag means that it was attempted.
        // PhysXUtils::Shutdown can be called after a failed start as well.
        PhysXUtils::Initialise();
        s_state.physicsKitStarted = true;
    }
    KR::Manager::registerAssetLocator(KR::kAssetTypePhysicsRigDef, LocatePhysicsRig);
    KR::registerPhysicsModule(1, dispatchers);
    RegisterSomatraPlugin(1, dispatchers);
    // Every counting pass is done: the semantic count is final.
    KR::Manager::allocateSemanticTables();
    // From here on the semantic tables exist. The names are registered after the allocation
    // because they need a place to be stored, while the earlier passes only raised the count.
    KR::registerCoreTasks(dispatcher);
    SR::registerBehaviourModuleTasks(dispatcher);
    SR::registerBehaviourSemanticNames();
    KR::registerCoreAttribSemanticsWithNames();
    dispatcher->destroy();
    return 1;
}

// Each step is guarded by its own flag, so the function copes with a partial start and with being
// called twice.
void ReleaseRuntimes()
{
    ReleaseSomatraPlugin();
    if (s_state.coreStarted) {
        // The core ends before its node library extension is taken out and before the physics kit
        // shuts down, the reverse of the order in which they were started.
        KR::Manager::termLibrary();
        s_state.coreStarted = false;
    }
    if (s_state.installedNodeLibrary) {
        KR::installNodeLibraryExtension(nullptr);
        s_state.installedNodeLibrary = false;
    }
    if (s_state.physicsKitStarted) {
        PhysXUtils::Shutdown();
        s_state.physicsKitStarted = false;
    }
}

// Can be repeated: runtimes that already run and an existing behaviour library are kept, and just
// the debug output and the animation callbacks are set again.
void Initialise(void* debugOutput)
{
    s_state.debugOutput = debugOutput;
    // Without the core neither the behaviour library nor the animation callbacks are set up, and
    // GetBehaviourLibrary keeps returning null.
    if (!RegisterRuntimes(true))
        return;
    if (!s_state.behaviourLibrary) {
        auto* library = new QMBipedBehaviours::QMBehaviourLibrary();
        // A library that fails to initialise is dropped, but the rest of the start goes on.
        // GetBehaviourDefs then returns null and SomatraPool can build no records.
        if (!library->init()) {
            delete library;
            library = nullptr;
        }
        s_state.behaviourLibrary = library;
    }
    // The runtime fetches and gives back animation files through these two callbacks, so they must
    // be in place before any definition loads its animations.
    KR::Manager::setAnimFileHandlingFunctions(RequestAnimation, ReleaseAnimation, nullptr);
    // The runtime keeps no list of debug outputs: the object stays with the
    // caller.
}

// The definitions table is not freed here; that is the work of UnloadNetworkDefinitions, which
// should come first, while the runtimes its definitions were loaded under are still up.
void Shutdown()
{
    // The library is ended before the runtimes it works on are released.
    if (s_state.behaviourLibrary) {
        s_state.behaviourLibrary->term();
        delete s_state.behaviourLibrary;
        s_state.behaviourLibrary = nullptr;
    }
    ReleaseRuntimes();
    ReleaseAllAnimations();
    s_state.debugOutput = nullptr;
}

void CreatePhysicsScene(const PhysXSceneDescription& description)
{
    PhysXUtils::CreateScene(description);
}

// Replaces the whole table. The result is 1 when memory ran out or any bundle failed, otherwise 0,
// and a stop by itself is no failure. With four types, where type 1 fails and the stop is seen
// before type 3, slots 0 and 2 are filled and the result is 1.
int32_t LoadNetworkDefinitions(AnimNetworkTypeManager& typeManager, const std::atomic<bool>* stop)
{
    // Only the pointer is kept, so the manager must stay alive until UnloadNetworkDefinitions
    // clears it.
    s_state.typeManager = &typeManager;
    // Definitions from an earlier load are deleted first, so pointers obtained from
    // GetNetworkDefinition before this call become invalid.
    DestroyDefinitionsTable();
    const int32_t count = typeManager.GetNumTypes();
    if (count < 1)
        return 0;
    void* block = QMP::Memory::allocateCounted(sizeof(NetworkDefinitionEntry) * static_cast<size_t>(count),
                                               alignof(NetworkDefinitionEntry));
    if (!block) {
        std::fprintf(stderr, "error: Out of memory for %d network types!\n", count);
        return 1;
    }
    s_state.definitions = static_cast<NetworkDefinitionEntry*>(block);
    // All slots are constructed before the first load, so that a failure or a stop leaves empty
    // entries that can still be read and destroyed.
    for (int32_t i = 0; i < count; ++i)
        new (s_state.definitions + i) NetworkDefinitionEntry();
    s_state.definitionCount = count;

    int32_t failed = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Checked before each type; a null stop means that the load cannot be interrupted. The
        // acquire load pairs with a release store in the thread that asks for the stop.
        if (stop && stop->load(std::memory_order_acquire))
            break;
        char path[256];
        // Folder and file name are joined as they are, so the folder must end with its separator:
        // "a/" and "b" give "a/b". The result is limited to 255 characters.
        std::snprintf(path, sizeof(path), "%s%s", typeManager.GetFolder(i), typeManager.GetBundleFileName(i));
        AnimNetworkDef* def = AnimNetworkDef::CreateFromFile(path, i);
        if (!def) {
            std::fprintf(stderr, "error: Failed to load bundle <%s>!\n", path);
            failed = 1;
            continue;
        }
        // Gets the same stop flag, so false may mean a failure or an interruption; the flag is
        // read again below to tell them apart.
        if (!def->LoadAnimations(nullptr, stop)) {
            delete def;
            // Stopped part-way through its clips: left empty, not failed.
            if (stop && stop->load(std::memory_order_acquire))
                break;
            std::fprintf(stderr, "error: Failed to load animations for bundle <%s>!\n", path);
            failed = 1;
            continue;
        }
        // The definition enters the table only after its animations and cache are ready, so a
        // filled slot holds a completely loaded definition.
        def->InitialiseCache();
        // Stored at its own type number, not at the next free slot, because GetNetworkDefinition
        // uses the type directly as the index.
        s_state.definitions[i].typeIndex = i;
        s_state.definitions[i].definition = def;
    }
    return failed;
}

// The definitions are deleted before the scene is destroyed. Anything still using either, such as
// the pooled behaviour characters, has to be shut down earlier.
void UnloadNetworkDefinitions()
{
    DestroyDefinitionsTable();
    PhysXUtils::DestroyScene();
    s_state.typeManager = nullptr;
}

// A view of the table itself, valid until the next load or unload. It has one entry per type,
// including those with a null definition, so callers must check each one.
std::span<const NetworkDefinitionEntry> GetNetworkDefinitions()
{
    return {s_state.definitions, static_cast<size_t>(s_state.definitionCount)};
}

// Null has two meanings here: the type is out of range, or its bundle was not loaded.
AnimNetworkDef* GetNetworkDefinition(int32_t type)
{
    if (type < 0 || type >= s_state.definitionCount)
        return nullptr;
    return s_state.definitions[type].definition;
}

AnimNetworkTypeManager* GetNetworkTypeManager()
{
    return s_state.typeManager;
}

const SR::BehaviourDefs* GetBehaviourDefs()
{
    return s_state.behaviourLibrary ? s_state.behaviourLibrary->getBehaviourDefs() : nullptr;
}

QMBipedBehaviours::QMBehaviourLibrary* GetBehaviourLibrary()
{
    return s_state.behaviourLibrary;
}

GrabbableActorSet* GetGrabbableActorSet()
{
    return s_state.grabbableActors;
}

void* GetDebugOutput()
{
    return s_state.debugOutput;
}

} // namespace TavKinetra
