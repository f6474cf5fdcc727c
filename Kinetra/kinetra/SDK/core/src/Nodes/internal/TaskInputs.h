#pragma once

// Private to KinetraCore: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_KinetraCore
#error "an internal header of KinetraCore: include its public headers instead"
#endif

// Input readings that several tasks share.

#include "KR/AttribData.h"
#include "KR/Task.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/WeightClamp.h"
#include "QMP/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace KR::taskinputs {

inline AttribData* attribOf(Dispatcher::TaskParameters* p, uint32_t index)
{
    return p->m_parameters[index].m_attribDataHandle.m_attribData;
}

// Playback position fields: current time at 16, previous at 20, jump flag at 36.
struct PlaybackTimes
{
    float current;
    float previous;
    float delta; // signed: negative when time ran backwards in this update
    bool jumped;
};

inline PlaybackTimes readPlayback(const AttribData* attrib)
{
    PlaybackTimes t;
    std::memcpy(&t.current, attrib->bytes() + 16, 4);
    std::memcpy(&t.previous, attrib->bytes() + 20, 4);
    std::memcpy(&t.delta, attrib->bytes() + 32, 4);
    t.jumped = (attrib->bytes()[36] & 1) != 0;
    return t;
}

// The current time of a playback position.
inline float readTime(const AttribData* attrib)
{
    float t;
    std::memcpy(&t, attrib->bytes() + 16, 4);
    return t;
}

// A loop flag attribute (bit 0 at offset 16).
inline bool loopedOf(const AttribData* attrib)
{
    return (attrib->bytes()[16] & 1) != 0;
}

// A float weight input; a non-finite one reads as 0. `task` names the task in
// the failure message when the input is missing.
inline float weightInput(Dispatcher::TaskParameters* p, uint32_t index, const char* task)
{
    const auto* attrib = inputAttrib<AttribDataFloat>(p, index);
    QMP_ASSERT(attrib, "%s has no weight in parameter %u", task, index);
    return finiteOr(attrib->m_value, 0.0f);
}

} // namespace KR::taskinputs
