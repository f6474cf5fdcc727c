#pragma once

// Transit conditions: the tests a state machine's transitions wait for.
//
// Definitions live in network definition assets: a 32-bit type identifier,
// eight 32-bit function slots (zero in the asset) and the type's parameters
// from offset 36. A 32-bit slot cannot hold a function address on this
// platform, so locate checks that the type is registered and records its
// registry position in the first slot; the functions are found through the
// manager on use. Dislocate clears the slots again, leaving the bytes that
// were read.
//
// Instances are carved from a memory resource when a network is built: a
// satisfied byte (bit 0), the type identifier at 4, then per-type state.
// Comparisons with NaN control parameters are false.

#include "QMP/Memory.h"

#include <cstdint>

namespace KR {

class Network;

enum TransitConditionType : uint32_t
{
    TRANSCOND_ON_MESSAGE = 601,
    TRANSCOND_DISCRETE_EVENT_TRIGGERED = 602,
    TRANSCOND_CROSSED_CURVE_EVENT_VALUE_DECREASING = 610,
    TRANSCOND_CROSSED_DURATION_FRACTION = 603,
    TRANSCOND_CONTROL_PARAM_FLOAT_GREATER = 606,
    TRANSCOND_FALSE = 607,
    TRANSCOND_CONTROL_PARAM_FLOAT_LESS = 608,
    TRANSCOND_IN_SYNC_EVENT_RANGE = 611,
    TRANSCOND_RAY_HIT = 615,
    TRANSCOND_NODE_ACTIVE = 617,
    TRANSCOND_IN_DURATION_EVENT = 618,
    TRANSCOND_CONTROL_PARAM_UINT_GREATER = 621,
    TRANSCOND_CONTROL_PARAM_UINT_LESS = 622,
    TRANSCOND_CONTROL_PARAM_INT_GREATER = 623,
    TRANSCOND_CONTROL_PARAM_INT_LESS = 624,
    TRANSCOND_CONTROL_PARAM_INT_IN_RANGE = 625,
    TRANSCOND_CONTROL_PARAM_UINT_IN_RANGE = 626,
    TRANSCOND_CONTROL_PARAM_FLOAT_IN_RANGE = 627,
};

struct TransitConditionDef
{
    uint32_t m_typeID;
    uint32_t m_fnSlots[8]; // 0 in the asset and after dislocate

    // Finds the registered type and calls its definition locate. False (an
    // error logged, nothing changed) for a type the runtime does not know.
    static bool locate(TransitConditionDef* def);
    static bool dislocate(TransitConditionDef* def);
    bool isLocated() const { return m_fnSlots[0] != 0; }

    // Parameter access by byte offset from the definition's start.
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
static_assert(sizeof(TransitConditionDef) == 36);

struct TransitCondition
{
    uint8_t m_satisfied; // bit 0
    uint8_t m_padding[3];
    uint32_t m_typeID;

    bool isSatisfied() const { return (m_satisfied & 1) != 0; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
};
static_assert(sizeof(TransitCondition) == 8);

// Dispatch through the registered functions of the definition's type.
QMP::Memory::Requirements transitConditionMemoryRequirements(TransitConditionDef* def);
TransitCondition* transitConditionInit(TransitConditionDef* def, QMP::Memory::Resource& resource, Network* net);
void transitConditionUpdate(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t sourceNodeID);
void transitConditionQueueDeps(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t nodeID);
void transitConditionReset(TransitCondition* cond, TransitConditionDef* def);

// A message with the condition's identifier arrived (type 601):
// satisfied = (message state != invert).
void transitConditionSetMessageState(TransitCondition* cond, const TransitConditionDef* def, bool messageState);

// Registers the 18 core condition types in their fixed order.
void registerCoreTransitConditionTypes();

} // namespace KR
