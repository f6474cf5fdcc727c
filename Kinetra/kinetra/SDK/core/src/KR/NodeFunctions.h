#pragma once

// The shapes of the functions the manager registers. Assets never hold code
// addresses: they name these functions by 1-based registration identifiers
// (node functions) or by fixed type identifiers (attribute, condition,
// message and data item types), and locating an asset turns each identifier
// into a function through the manager.

#include "QMP/Memory.h"

#include <cstdint>

namespace KR {

class NodeDef;
class Network;
class TaskQueue;
struct Task;
struct TaskParameter;
struct Message;
struct AttribData;
struct TransitConditionDef;
struct TransitCondition;
struct AnimSourceBase;

// Node functions.
using QueueAttrTaskFn = Task* (*)(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter);
using OutputCPTaskFn = AttribData* (*)(NodeDef* nodeDef, uint16_t outputPinIndex, Network* net);
using InitNodeInstanceFn = void (*)(NodeDef* nodeDef, Network* net);
using DeleteNodeInstanceFn = void (*)(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID);
using UpdateNodeConnectionsFn = uint16_t (*)(NodeDef* nodeDef, Network* net);
using FindGeneratingNodeForSemanticFn = uint16_t (*)(uint16_t callingNodeID, bool fromParent, uint16_t semantic,
                                                     NodeDef* nodeDef, Network* net);
using MessageHandlerFn = uint32_t (*)(const Message* message, uint16_t nodeID, Network* net);

// Attribute data types. Locate receives the attribute's block size as stored in
// the asset and refuses (false, the attribute unchanged) an offset or count
// that leads outside it.
using AttribLocateFn = bool (*)(AttribData* attrib, uint32_t size);
using AttribDislocateFn = void (*)(AttribData* attrib);
using AttribRelocateFn = void (*)(AttribData* attrib);

// Transit condition types.
using TransitCondDefLocateFn = bool (*)(TransitConditionDef* def);
using TransitCondDefDislocateFn = bool (*)(TransitConditionDef* def);
using TransitCondDefRelocateFn = void (*)(TransitConditionDef* def);
using TransitCondMemReqsFn = QMP::Memory::Requirements (*)(TransitConditionDef* def);
using TransitCondInstanceInitFn = TransitCondition* (*)(TransitConditionDef* def, QMP::Memory::Resource& resource,
                                                         Network* net);
using TransitCondUpdateFn = void (*)(TransitCondition* cond, TransitConditionDef* def, Network* net,
                                     uint16_t stateNodeID);
using TransitCondQueueDepsFn = void (*)(TransitCondition* cond, TransitConditionDef* def, Network* net,
                                        uint16_t stateNodeID);
using TransitCondResetFn = void (*)(TransitCondition* cond, TransitConditionDef* def);

// Message types and data item types.
using MessageLocateFn = bool (*)(Message* message);
using DataItemLocateFn = bool (*)(void* item);

// Asset types: (asset type, asset data, its byte size) -> true when located.
using AssetLocateFn = bool (*)(uint32_t assetType, void* asset, uint32_t size);

// Clip formats. Locate checks every count, offset and section size against the
// clip's byte size first and refuses a bad clip (false, logged, the bytes as
// they were read); dislocate turns a located clip back into those bytes.
using AnimFormatLocateFn = bool (*)(AnimSourceBase* source, uint32_t size);
using AnimFormatDislocateFn = void (*)(AnimSourceBase* source);

// The host's clip callbacks. The request answers the clip (or null when it has
// none) and its byte size through outSize, which every locate is checked
// against.
using AnimRequestFn = AnimSourceBase* (*)(uint32_t animationID, uint32_t* outSize, void* userData);
using AnimReleaseFn = void (*)(uint32_t animationID, AnimSourceBase* source, void* userData);

} // namespace KR
