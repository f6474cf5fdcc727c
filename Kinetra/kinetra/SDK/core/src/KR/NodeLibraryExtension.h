#pragma once

// Node types whose code lives in a library above the runtime core fill their
// registered slots through this table. The IK nodes are such types: they
// solve with the QMRU solvers, which stand on the core, so the core cannot
// name them itself. The host installs the table before
// `Manager::initLibrary` and `registerCoreTasks`; the core registrations then
// take a function from it wherever the core has none of its own. Network
// definitions keep their identifiers: only the function behind an
// identifier changes.

#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"

#include <cstdint>
#include <span>

namespace KR {

struct ExtensionQueuingFn
{
    const char* name; // a core queuing function's registered name
    QueueAttrTaskFn fn;
};

struct ExtensionUpdateConnectionsFn
{
    const char* name; // a core update-connections function's registered name
    UpdateNodeConnectionsFn fn;
};

struct ExtensionMessageHandler
{
    const char* name; // a core message handler's registered name
    MessageHandlerFn fn;
};

struct ExtensionTask
{
    uint32_t taskID; // a core task ID
    Dispatcher::TaskFn fn;
};

struct ExtensionAttribType
{
    uint16_t typeID; // a core attribute data type
    AttribLocateFn locate;
    AttribDislocateFn dislocate;
    AttribRelocateFn relocate;
};

// Every table may be left out (empty).
struct NodeLibraryExtension
{
    std::span<const ExtensionQueuingFn> queuingFns{};
    std::span<const ExtensionUpdateConnectionsFn> updateConnectionsFns{};
    std::span<const ExtensionTask> tasks{};
    std::span<const ExtensionAttribType> attribTypes{};
    std::span<const ExtensionMessageHandler> messageHandlers{};
};

// Borrowed: the table must outlive every later registration. Null removes it.
void installNodeLibraryExtension(const NodeLibraryExtension* extension);
const NodeLibraryExtension* getNodeLibraryExtension();

// The installed table's entries, or null.
QueueAttrTaskFn findExtensionQueuingFn(const char* name);
UpdateNodeConnectionsFn findExtensionUpdateConnectionsFn(const char* name);
Dispatcher::TaskFn findExtensionTask(uint32_t taskID);
const ExtensionAttribType* findExtensionAttribType(uint16_t typeID);
MessageHandlerFn findExtensionMessageHandler(const char* name);

} // namespace KR
