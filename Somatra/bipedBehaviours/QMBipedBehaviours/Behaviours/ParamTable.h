#pragma once

// Table-driven parameter reading for the behaviour records whose members are
// laid out and named field by field: one row per member that a parameter
// fills, naming the parameter array and element it comes from and where the
// member lies in the record. Vectors take three consecutive floats and get 0
// in their fourth; a bool takes an integer element and is stored as 1 when
// the element is not 0; an array member of n elements takes n consecutive
// elements.
//
// Floats come from outside (the network's control parameters, messages,
// saved states): one that is not finite, or beyond any size a character
// meets in any unit (kMaxParamMagnitude), would make the behaviours compute
// non-finite forces, so it is refused where it is read: its member keeps
// its last good value, and the first refusal is logged.

#include "QMBipedBehaviours/Behaviours/BehaviourRecord.h"

#include "QMP/Log.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QMBipedBehaviours {

inline constexpr float kMaxParamMagnitude = 1e6f;

inline bool acceptableParam(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxParamMagnitude;
}

// Logs the first refused float only: a network feeding a bad value feeds
// it every frame.
inline void reportRefusedParam(bool control, uint32_t index, float value)
{
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        QMP::getLog().outputError("Behaviour %s float %u refused (%g): the last good value is kept; later refusals "
                                  "are not logged.\n",
                                  control ? "control" : "message", index, double(value));
}

enum class ParamSource : uint8_t
{
    controlFloat,
    controlInt,
    controlBool,
    controlVector,
    messageFloat,
    messageInt,
    messageBool,
    messageVector
};

struct ParamField
{
    ParamSource source;
    uint16_t index;  // the first element read
    uint16_t count;  // members filled (array members), each from the next element
    uint32_t offset; // of the first member in the record
};

constexpr bool isControlSource(ParamSource s)
{
    return s == ParamSource::controlFloat || s == ParamSource::controlInt || s == ParamSource::controlBool
           || s == ParamSource::controlVector;
}

constexpr bool readsFloats(ParamSource s)
{
    return s == ParamSource::controlFloat || s == ParamSource::controlVector || s == ParamSource::messageFloat
           || s == ParamSource::messageVector;
}

constexpr bool isVectorSource(ParamSource s)
{
    return s == ParamSource::controlVector || s == ParamSource::messageVector;
}

// The array lengths a table needs, for the network loader's check.
template <size_t N>
constexpr BehaviourParamNeeds paramNeedsOfTable(const ParamField (&fields)[N])
{
    BehaviourParamNeeds needs;
    for (const ParamField& f : fields)
    {
        const uint32_t width = isVectorSource(f.source) ? 3u : 1u;
        const uint32_t end = uint32_t(f.index) + uint32_t(f.count) * width;
        uint32_t& slot = isControlSource(f.source) ? (readsFloats(f.source) ? needs.controlFloats : needs.controlInts)
                                                   : (readsFloats(f.source) ? needs.messageFloats : needs.messageInts);
        if (end > slot)
            slot = end;
    }
    return needs;
}

// Copies the rows of one side (control or message) from the arrays into the
// record. An element past the end of its array, or a float refused (a
// vector with any component refused), leaves its member as it was; the
// answer is false when any was.
template <size_t N>
bool readParamFields(void* record, const ParamField (&fields)[N], bool control, const BehaviourParamArrays& params)
{
    uint8_t* bytes = static_cast<uint8_t*>(record);
    bool complete = true;
    for (const ParamField& f : fields)
    {
        if (isControlSource(f.source) != control)
            continue;
        for (uint32_t e = 0; e < f.count; ++e)
        {
            switch (f.source)
            {
            case ParamSource::controlFloat:
            case ParamSource::messageFloat:
            {
                const uint32_t i = f.index + e;
                if (params.floats && i < params.numFloats && acceptableParam(params.floats[i]))
                    std::memcpy(bytes + f.offset + e * sizeof(float), &params.floats[i], sizeof(float));
                else
                {
                    if (params.floats && i < params.numFloats)
                        reportRefusedParam(control, i, params.floats[i]);
                    complete = false;
                }
                break;
            }
            case ParamSource::controlVector:
            case ParamSource::messageVector:
            {
                const uint32_t i = f.index + 3 * e;
                if (params.floats && i + 2 < params.numFloats)
                {
                    const float v[4] = {params.floats[i], params.floats[i + 1], params.floats[i + 2], 0.0f};
                    if (acceptableParam(v[0]) && acceptableParam(v[1]) && acceptableParam(v[2]))
                        std::memcpy(bytes + f.offset + e * sizeof(v), v, sizeof(v));
                    else
                    {
                        const uint32_t bad = acceptableParam(v[0]) ? (acceptableParam(v[1]) ? 2u : 1u) : 0u;
                        reportRefusedParam(control, i + bad, v[bad]);
                        complete = false;
                    }
                }
                else
                    complete = false;
                break;
            }
            case ParamSource::controlInt:
            case ParamSource::messageInt:
            {
                const uint32_t i = f.index + e;
                if (params.ints && i < params.numInts)
                    std::memcpy(bytes + f.offset + e * sizeof(int32_t), &params.ints[i], sizeof(int32_t));
                else
                    complete = false;
                break;
            }
            case ParamSource::controlBool:
            case ParamSource::messageBool:
            {
                const uint32_t i = f.index + e;
                if (params.ints && i < params.numInts)
                    bytes[f.offset + e] = params.ints[i] != 0 ? 1 : 0;
                else
                    complete = false;
                break;
            }
            }
        }
    }
    return complete;
}

} // namespace QMBipedBehaviours

// The tail every table-read behaviour record shares: inside the record its
// parameter needs and its two reads; after its table of fields, their
// definitions from that table.
#define QMBB_PARAM_TABLE_MEMBERS()                                                                                    \
    static const ::QMBipedBehaviours::BehaviourParamNeeds kParamNeeds;                                                 \
    bool updateFromControlParams(const ::QMBipedBehaviours::BehaviourParamArrays& params);                             \
    bool updateFromMessageParams(const ::QMBipedBehaviours::BehaviourParamArrays& params)
#define QMBB_PARAM_TABLE_READS(Record, Fields)                                                                        \
    inline constexpr ::QMBipedBehaviours::BehaviourParamNeeds Record::kParamNeeds =                                    \
        ::QMBipedBehaviours::paramNeedsOfTable(Fields);                                                                \
    inline bool Record::updateFromControlParams(const ::QMBipedBehaviours::BehaviourParamArrays& params)               \
    {                                                                                                                  \
        return ::QMBipedBehaviours::readParamFields(this, Fields, true, params);                                       \
    }                                                                                                                  \
    inline bool Record::updateFromMessageParams(const ::QMBipedBehaviours::BehaviourParamArrays& params)               \
    {                                                                                                                  \
        return ::QMBipedBehaviours::readParamFields(this, Fields, false, params);                                      \
    }
