#pragma once

// What the behaviours' data records read their parameters from, and how long
// those arrays must be.

#include <cstdint>

namespace QMBipedBehaviours {

// A view of one behaviour parameter attribute: its integer array (integer and
// boolean parameters) and its float array (float parameters, three floats per
// vector parameter). Control parameters use the low indices of the state's
// arrays, message parameters the higher indices of the parameters'.
struct BehaviourParamArrays
{
    const int32_t* ints = nullptr;
    uint32_t numInts = 0;
    const float* floats = nullptr;
    uint32_t numFloats = 0;
};

// How long each array must be for a record's update functions: the highest
// index each reads, plus one (0 when it reads none).
struct BehaviourParamNeeds
{
    uint32_t controlInts = 0;
    uint32_t controlFloats = 0;
    uint32_t messageInts = 0;
    uint32_t messageFloats = 0;
};

} // namespace QMBipedBehaviours
