#pragma once

// KR::Manager: the animation runtime's single registry.
//
// Node functions are registered into lists and named by their 1-based
// registration identifier; the order of registration is therefore part of the
// asset format (the core order is fixed in CoreRegistration, host
// registrations follow it). Attribute data types, transit condition types,
// message types and data item types are keyed by identifiers the caller
// chooses. The manager also records every located asset by its 32-bit object
// identifier with a reference count, the clip formats, the asset locators and
// the host's clip callbacks.
//
// Start-up, on the thread that owns the runtime and before any asset is
// located: initLibrary; host registrations (count-only semantics included);
// allocateSemanticTables; the dispatcher's core tasks; host semantic names;
// registerCoreAttribSemanticsWithNames; setAnimFileHandlingFunctions.
// termLibrary is the last call. Every registry's capacity is checked: an
// overrun is a programming error and stops the process. Nothing is locked.

#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

class Network;
using AnimSetChangedFn = void (*)(Network* net, uint32_t animSet);

class Manager
{
public:
    static constexpr uint32_t kMaxQueuingFns = 1024;
    static constexpr uint32_t kMaxOutputCPTasks = 1024;
    static constexpr uint32_t kMaxDataItemTypes = 16;
    static constexpr uint32_t kMaxAttribDataTypes = 144;
    static constexpr uint32_t kMaxTransitCondTypes = 256;
    static constexpr uint32_t kMaxNodeFns = 256;
    static constexpr uint32_t kMaxMessageTypes = 256;
    static constexpr uint32_t kMaxAssetLocators = 13;
    static constexpr uint32_t kMaxAnimFormats = 16;
    static constexpr uint32_t kMaxObjects = 4096;
    static constexpr uint32_t kInvalidObjectID = 0xFFFFFFFFu;
    static constexpr uint32_t kAnimFormatNameLength = 19; // 18 characters and the terminator

    struct AttribDataTypeEntry
    {
        AttribLocateFn locate;
        AttribDislocateFn dislocate;
        AttribRelocateFn relocate;
    };

    struct TransitCondTypeEntry
    {
        TransitCondMemReqsFn instanceMemReqs;
        TransitCondInstanceInitFn instanceInit;
        TransitCondUpdateFn update;
        TransitCondQueueDepsFn queueDeps;
        TransitCondResetFn reset;
        TransitCondDefLocateFn defLocate;
        TransitCondDefDislocateFn defDislocate;
        TransitCondDefRelocateFn defRelocate;
        uint32_t typeID;
    };

    struct AnimFormatEntry
    {
        char name[kAnimFormatNameLength];
        uint8_t formatID;
        AnimFormatLocateFn locate;
        AnimFormatDislocateFn dislocate;
        QueueAttrTaskFn queueSampleTransforms;
        QueueAttrTaskFn queueUpdateDeltaTrajectory;
        QueueAttrTaskFn queueTrajectoryDeltaAndTransforms;
    };

    struct ObjectEntry
    {
        uint32_t objectID;
        uint32_t assetType;
        void* object;
        int32_t refCount;
        uint8_t inUse;
        ObjectEntry* next;
    };

    // Library. initLibrary answers the platform layer's readiness code when it
    // is not 1 (and makes no manager), else the result of the last core
    // registration step (1).
    static uint32_t initLibrary();
    static void termLibrary();
    static bool isInitialised();
    static void allocateSemanticTables();
    // The semantic count plus one: what network definitions are compiled against.
    static uint32_t getNumSemantics();

    // Node functions: registration answers the 1-based identifier; lookup of an
    // identifier never registered answers null.
    static uint32_t registerQueuingFn(QueueAttrTaskFn fn, const char* name);
    static QueueAttrTaskFn getQueuingFn(uint32_t id);
    static const char* getQueuingFnName(uint32_t id);
    static uint32_t getNumQueuingFns();
    static uint32_t registerOutputCPTask(OutputCPTaskFn fn, const char* name);
    static OutputCPTaskFn getOutputCPTask(uint32_t id);
    static const char* getOutputCPTaskName(uint32_t id);
    static uint32_t getNumOutputCPTasks();
    static uint32_t registerInitNodeInstanceFn(InitNodeInstanceFn fn, const char* name);
    static InitNodeInstanceFn getInitNodeInstanceFn(uint32_t id);
    static const char* getInitNodeInstanceFnName(uint32_t id);
    static uint32_t getNumInitNodeInstanceFns();
    static uint32_t registerDeleteNodeInstanceFn(DeleteNodeInstanceFn fn, const char* name);
    static DeleteNodeInstanceFn getDeleteNodeInstanceFn(uint32_t id);
    static const char* getDeleteNodeInstanceFnName(uint32_t id);
    static uint32_t getNumDeleteNodeInstanceFns();
    static uint32_t registerUpdateNodeConnectionsFn(UpdateNodeConnectionsFn fn, const char* name);
    static UpdateNodeConnectionsFn getUpdateNodeConnectionsFn(uint32_t id);
    static const char* getUpdateNodeConnectionsFnName(uint32_t id);
    static uint32_t getNumUpdateNodeConnectionsFns();
    static uint32_t registerFindGeneratingNodeForSemanticFn(FindGeneratingNodeForSemanticFn fn, const char* name);
    static FindGeneratingNodeForSemanticFn getFindGeneratingNodeForSemanticFn(uint32_t id);
    static const char* getFindGeneratingNodeForSemanticFnName(uint32_t id);
    static uint32_t getNumFindGeneratingNodeForSemanticFns();
    static uint32_t registerMessageHandlerFn(MessageHandlerFn fn, const char* name);
    static MessageHandlerFn getMessageHandlerFn(uint32_t id);
    static const char* getMessageHandlerFnName(uint32_t id);
    static uint32_t getNumMessageHandlerFns();

    // Types keyed by the caller's identifier.
    static bool registerAttribDataType(uint32_t typeID, const char* name, AttribLocateFn locate,
                                       AttribDislocateFn dislocate, AttribRelocateFn relocate);
    static AttribLocateFn getAttribDataTypeLocateFn(uint32_t typeID);
    static AttribDislocateFn getAttribDataTypeDislocateFn(uint32_t typeID);
    static AttribRelocateFn getAttribDataTypeRelocateFn(uint32_t typeID);
    static uint32_t getHighestAttribDataType();
    static bool registerTransitCondType(uint32_t typeID, TransitCondDefLocateFn defLocate,
                                        TransitCondDefDislocateFn defDislocate, TransitCondDefRelocateFn defRelocate,
                                        TransitCondMemReqsFn memReqs, TransitCondInstanceInitFn instanceInit,
                                        TransitCondUpdateFn update, TransitCondQueueDepsFn queueDeps,
                                        TransitCondResetFn reset);
    static const TransitCondTypeEntry* findTransitCondType(uint32_t typeID);
    static uint32_t getNumTransitCondTypes();
    static uint32_t getTransitCondTypeID(uint32_t index);
    static bool registerMessageDataType(uint32_t messageType, MessageLocateFn locate, MessageLocateFn dislocate);
    static MessageLocateFn getMessageDataLocateFn(uint32_t messageType);
    static MessageLocateFn getMessageDataDislocateFn(uint32_t messageType);
    static uint32_t getNumMessageDataTypes();
    static void registerDataItemType(uint16_t itemType, DataItemLocateFn locate, DataItemLocateFn dislocate);
    static DataItemLocateFn getDataItemLocateFn(uint16_t itemType);
    static DataItemLocateFn getDataItemDislocateFn(uint16_t itemType);
    static uint32_t registerAssetLocator(uint32_t assetType, AssetLocateFn locate);
    static AssetLocateFn getAssetLocator(uint32_t assetType);
    static uint32_t getNumAssetLocators();

    // Semantics.
    static void registerAttribSemantic(uint32_t semantic, const char* name, bool countOnly, uint32_t kind);
    static uint32_t getAttribSemanticKind(uint32_t semantic);
    static const char* getAttribSemanticName(uint32_t semantic);
    static uint32_t getSemanticCount();
    static void setCreateReferenceTaskID(uint32_t semantic, uint32_t taskID);
    static uint32_t getCreateReferenceTaskID(uint32_t semantic);

    // Located objects. registerObject answers false for a duplicate identifier
    // or when all kMaxObjects entries are in use (the object list is fed by
    // asset bundles, so a full registry is a refusal, not a crash).
    static bool registerObject(void* object, uint32_t assetType, uint32_t objectID);
    static bool unregisterObject(uint32_t objectID);
    static void* findObjectByID(uint32_t objectID);
    // The object only when it was registered as `assetType`: references
    // between assets name an identifier, and an identifier of another kind
    // of asset must not be read as the kind the reference expects.
    static void* findObjectByID(uint32_t objectID, uint32_t assetType);
    static uint32_t findObjectID(const void* object);
    static int32_t incObjectRefCount(uint32_t objectID);
    static int32_t decObjectRefCount(uint32_t objectID);
    // The registered identifiers in registration order, for inspection;
    // answers how many there are (at most `capacity` written).
    static uint32_t listObjectIDs(uint32_t* outIDs, uint32_t capacity);

    // The anim-set-changed hook: one slot, called by Network::setActiveAnimSet
    // with the network and the new set after the set is recorded. A later
    // install replaces an earlier one; null removes it. termLibrary clears it.
    static void setAnimSetChangedHook(AnimSetChangedFn hook);
    static AnimSetChangedFn getAnimSetChangedHook();

    // Clip formats and clips.
    static uint32_t registerAnimFormat(const char* name, uint8_t formatID, AnimFormatLocateFn locate,
                                       AnimFormatDislocateFn dislocate, QueueAttrTaskFn queueSampleTransforms,
                                       QueueAttrTaskFn queueUpdateDeltaTrajectory,
                                       QueueAttrTaskFn queueTrajectoryDeltaAndTransforms);
    static const AnimFormatEntry* getAnimFormat(uint32_t index);
    static const AnimFormatEntry* findAnimFormat(const char* name);
    static const AnimFormatEntry* findAnimFormatByID(uint8_t formatID);
    static bool findAnimFormatIndex(uint8_t formatID, uint8_t* outIndex);
    static uint32_t getNumAnimFormats();
    static void setAnimFileHandlingFunctions(AnimRequestFn request, AnimReleaseFn release, void* userData = nullptr);
    // The host's clip and its byte size (0 when the host has none).
    static AnimSourceBase* requestAnim(uint32_t animationID, uint32_t* outSize);
    static void releaseAnim(uint32_t animationID, AnimSourceBase* source);
};

// Message type 104's payload conversion: byte order is native here, so both
// leave the message as it is and answer true.
bool nodeScaleCharacterMessageLocate(Message* message);
bool nodeScaleCharacterMessageDislocate(Message* message);

} // namespace KR
