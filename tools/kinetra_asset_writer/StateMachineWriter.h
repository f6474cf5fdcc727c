#pragma once

// Packs the definition attributes of state machines (type 41) and of
// transit nodes (type 63, and 64 for sync-event transits) in their stored
// layout.

#include "AssetWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace KinetraTools {

// A transit condition: its type and the parameter bytes from offset 36.
struct TransitConditionDesc
{
    uint32_t type = 0;
    Bytes parameters; // at most 36 bytes
};

struct StateExitDesc
{
    uint32_t destination = 0xFFFFFFFFu; // a state index, or none
    std::vector<uint32_t> conditions;
};

struct StateDesc
{
    uint16_t node = 0;
    std::vector<uint32_t> conditions; // breakout conditions first
    uint32_t numBreakoutConditions = 0;
    std::vector<StateExitDesc> exits; // in priority order
};

struct StateMachineDesc
{
    uint32_t defaultState = 0;
    std::vector<StateDesc> states;
    std::optional<StateDesc> anyState;
    std::vector<TransitConditionDesc> conditions;
};

// Every condition is written 72 bytes long, room for the largest type.
Bytes writeStateMachineDefAttrib(const StateMachineDesc& desc);

struct StateMachineRequestDesc
{
    uint16_t stateMachineNode = 0;
    uint16_t targetNode = 0;
};

struct TransitDesc
{
    float duration = 0.0f;
    uint32_t startMode = 0;
    float startValue = 0.0f;
    float startSyncOffset = 0.0f;
    bool slerpTrajectory = false;
    uint32_t blendMode = 0;
    bool freezeSource = false;
    bool freezeDestination = false;
    std::optional<std::pair<uint16_t, uint16_t>> reverseControl; // {node, pin}
    std::vector<StateMachineRequestDesc> requests;
};

Bytes writeTransitDefAttrib(const TransitDesc& desc);

// A transition measured in sync events (definition type 64).
struct TransitSyncEventsDesc
{
    float duration = 0.0f; // sync events
    uint32_t startEventOffset = 0;
    uint32_t startEvent = 0;
    bool startAtEvent = false;
    bool slerpTrajectory = false;
    uint32_t blendMode = 0;
    std::optional<std::pair<uint16_t, uint16_t>> reverseControl; // {node, pin}
    std::vector<StateMachineRequestDesc> requests;
};

Bytes writeTransitSyncEventsDefAttrib(const TransitSyncEventsDesc& desc);

} // namespace KinetraTools
