#include "StateMachineWriter.h"

#include <algorithm>
#include <cstring>

namespace KinetraTools {

namespace {

constexpr uint32_t kConditionSize = 72;
constexpr uint32_t kStateSize = 24;
constexpr uint32_t kExitSize = 12;

void put32(Bytes& out, uint32_t at, uint32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}
void put16(Bytes& out, uint32_t at, uint16_t value)
{
    std::memcpy(out.data() + at, &value, 2);
}
void putF(Bytes& out, uint32_t at, float value)
{
    std::memcpy(out.data() + at, &value, 4);
}

uint32_t append(Bytes& out, size_t bytes)
{
    const uint32_t at = static_cast<uint32_t>(out.size());
    // Value-initialised bytes are zero.
    out.resize(out.size() + bytes);
    return at;
}

uint32_t appendIndices(Bytes& out, const std::vector<uint32_t>& indices)
{
    if (indices.empty())
        return 0;
    const uint32_t at = append(out, 4 * indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        put32(out, at + static_cast<uint32_t>(4 * i), indices[i]);
    return at;
}

// A state record at `at`, its lists appended after everything so far.
void writeState(Bytes& out, uint32_t at, const StateDesc& state)
{
    put16(out, at, state.node);
    put32(out, at + 4, static_cast<uint32_t>(state.conditions.size()));
    put32(out, at + 12, state.numBreakoutConditions);
    put32(out, at + 16, static_cast<uint32_t>(state.exits.size()));
    if (const uint32_t list = appendIndices(out, state.conditions))
        put32(out, at + 8, list - at);
    if (state.exits.empty())
        return;
    const uint32_t exits = append(out, kExitSize * state.exits.size());
    put32(out, at + 20, exits - at);
    for (size_t e = 0; e < state.exits.size(); ++e)
    {
        const uint32_t exitAt = exits + static_cast<uint32_t>(kExitSize * e);
        put32(out, exitAt, state.exits[e].destination);
        put32(out, exitAt + 4, static_cast<uint32_t>(state.exits[e].conditions.size()));
        if (const uint32_t list = appendIndices(out, state.exits[e].conditions))
            put32(out, exitAt + 8, list - exitAt);
    }
}

} // namespace

Bytes writeStateMachineDefAttrib(const StateMachineDesc& desc)
{
    Bytes out(40, 0);
    put16(out, 0, 41);
    put16(out, 2, 0xFFFF);
    put32(out, 16, desc.defaultState);
    put32(out, 20, static_cast<uint32_t>(desc.states.size()));
    put32(out, 32, static_cast<uint32_t>(desc.conditions.size()));
    const uint32_t states = append(out, kStateSize * desc.states.size());
    if (!desc.states.empty())
        put32(out, 24, states);
    uint32_t anyState = 0;
    if (desc.anyState)
    {
        anyState = append(out, kStateSize);
        put32(out, 28, anyState);
    }
    if (!desc.conditions.empty())
    {
        const uint32_t table = append(out, 4 * desc.conditions.size());
        put32(out, 36, table);
        for (size_t c = 0; c < desc.conditions.size(); ++c)
        {
            const uint32_t at = append(out, kConditionSize);
            put32(out, table + static_cast<uint32_t>(4 * c), at);
            put32(out, at, desc.conditions[c].type);
            const Bytes& parameters = desc.conditions[c].parameters;
            if (!parameters.empty())
                std::memcpy(out.data() + at + 36, parameters.data(), std::min<size_t>(parameters.size(), 36));
        }
    }
    for (size_t s = 0; s < desc.states.size(); ++s)
        writeState(out, states + static_cast<uint32_t>(kStateSize * s), desc.states[s]);
    if (desc.anyState)
        writeState(out, anyState, *desc.anyState);
    out.resize((out.size() + 15) & ~size_t(15), 0);
    return out;
}

namespace {

// The request list {offset of the record offsets, u16 count}, offsets from
// the list; then the records {type 0, machine, target}; its offset at `field`.
void appendRequests(Bytes& out, uint32_t field, const std::vector<StateMachineRequestDesc>& requests)
{
    if (requests.empty())
        return;
    const uint32_t list = append(out, 8);
    put32(out, field, list);
    const uint32_t table = append(out, 4 * requests.size());
    put32(out, list, table - list);
    put16(out, list + 4, static_cast<uint16_t>(requests.size()));
    for (size_t r = 0; r < requests.size(); ++r)
    {
        const uint32_t record = append(out, 8);
        put32(out, table + static_cast<uint32_t>(4 * r), record - list);
        put16(out, record + 2, requests[r].stateMachineNode);
        put16(out, record + 4, requests[r].targetNode);
    }
}

} // namespace

Bytes writeTransitDefAttrib(const TransitDesc& desc)
{
    Bytes out(52, 0);
    put16(out, 0, 63);
    put16(out, 2, 0xFFFF);
    putF(out, 16, desc.duration);
    put32(out, 20, desc.startMode);
    putF(out, 24, desc.startValue);
    putF(out, 28, desc.startSyncOffset);
    out[32] = desc.slerpTrajectory ? 1 : 0;
    put32(out, 36, desc.blendMode);
    out[40] = desc.freezeSource ? 1 : 0;
    out[41] = desc.freezeDestination ? 1 : 0;
    out[42] = desc.reverseControl ? 1 : 0;
    put16(out, 44, desc.reverseControl ? desc.reverseControl->first : 0xFFFF);
    put16(out, 46, desc.reverseControl ? desc.reverseControl->second : 0);
    appendRequests(out, 48, desc.requests);
    out.resize((out.size() + 15) & ~size_t(15), 0);
    return out;
}

Bytes writeTransitSyncEventsDefAttrib(const TransitSyncEventsDesc& desc)
{
    Bytes out(48, 0);
    put16(out, 0, 64);
    put16(out, 2, 0xFFFF);
    putF(out, 16, desc.duration);
    put32(out, 20, desc.startEventOffset);
    put32(out, 24, desc.startEvent);
    out[28] = desc.startAtEvent ? 1 : 0;
    out[29] = desc.slerpTrajectory ? 1 : 0;
    put32(out, 32, desc.blendMode);
    out[36] = desc.reverseControl ? 1 : 0;
    put16(out, 38, desc.reverseControl ? desc.reverseControl->first : 0xFFFF);
    put16(out, 40, desc.reverseControl ? desc.reverseControl->second : 0);
    appendRequests(out, 44, desc.requests);
    out.resize((out.size() + 15) & ~size_t(15), 0);
    return out;
}

} // namespace KinetraTools
