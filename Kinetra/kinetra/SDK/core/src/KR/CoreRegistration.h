#pragma once

// The core registrations: the runtime's own node functions, attribute data
// types, transit condition types, semantics, asset locators and clip formats.
//
// Network definitions store the 1-based registration identifiers of node
// functions, so the order of every table here is part of the asset format: a
// definition compiled for this runtime resolves queuing function 209 to
// nodeNetworkQueueUpdateRoot. Host registrations take the identifiers after
// these. Functions whose bodies are not part of this library yet are
// registered under their identifiers as stops that name themselves.

#include <cstdint>

namespace KR {

// Fixed counts of the core tables.
inline constexpr uint32_t kNumCoreQueuingFns = 245;
inline constexpr uint32_t kNumCoreOutputCPTasks = 27;
inline constexpr uint32_t kNumCoreInitNodeInstanceFns = 17;
inline constexpr uint32_t kNumCoreDeleteNodeInstanceFns = 8;
inline constexpr uint32_t kNumCoreUpdateNodeConnectionsFns = 38;
inline constexpr uint32_t kNumCoreFindGeneratingNodeFns = 12;
inline constexpr uint32_t kNumCoreMessageHandlers = 3;
inline constexpr uint32_t kNumCoreTransitCondTypes = 18;
inline constexpr uint32_t kNumCoreAttribSemantics = 71;
inline constexpr uint32_t kNumCoreAttribDataTypes = 81;

// Semantic kinds.
inline constexpr uint32_t kSemanticKindNone = 0;
inline constexpr uint32_t kSemanticKindFromParent = 1;
inline constexpr uint32_t kSemanticKindFromChild = 2;

inline constexpr uint32_t kMessageTypeScaleCharacter = 104;

void registerCoreQueuingFnsAndOutputCPTasks();
void registerCoreAttribDataTypes();
void registerCoreTransitConditions();
// With countOnly only raises the semantic count (to 71); otherwise stores each
// core semantic's name and kind. Answers true.
bool registerCoreAttribSemantics(bool countOnly);
void registerCoreAttribSemanticsWithNames();
// Asset types 10, 1, 2, 4, 3, 5 and 7, receiving locator identifiers 1 to 7.
void registerCoreAssetLocators();
// "asa" (1), "mba" (0), "nsa" (2), "qsa" (3) at format indices 0 to 3.
void registerCoreAnimFormats();

// A locate or dislocate that changes nothing and reports success (data item
// type 0).
bool locateNothing(void* item);

} // namespace KR
