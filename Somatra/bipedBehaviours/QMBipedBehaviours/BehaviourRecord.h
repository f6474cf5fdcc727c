#pragma once

// BehaviourRecord<Layout>: the storage and parameter copies shared by the
// behaviours' parameter records. A layout names, per member group, the
// parameter index each member comes from and the defaults of the members
// that have them; the record holds one member per entry, in these groups:
// control vectors, control floats, control integers, control flags, message
// floats, the second copies of the message floats that fill two members,
// message integers, message flags, then the members no parameter sets.

#include "QMP/Vector3.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

    bool controlFits(const BehaviourParamArrays& a) const
    {
        return a.numInts >= controlInts && a.numFloats >= controlFloats && (controlInts == 0 || a.ints)
               && (controlFloats == 0 || a.floats);
    }
    bool messageFits(const BehaviourParamArrays& a) const
    {
        return a.numInts >= messageInts && a.numFloats >= messageFloats && (messageInts == 0 || a.ints)
               && (messageFloats == 0 || a.floats);
    }
};

namespace detail {
template <size_t N>
constexpr uint32_t endOf(const std::array<uint16_t, N>& indices, uint32_t extra = 0)
{
    uint32_t end = 0;
    for (uint16_t i : indices)
        end = std::max<uint32_t>(end, uint32_t(i) + extra + 1);
    return end;
}
} // namespace detail

template <class L>
constexpr BehaviourParamNeeds paramNeedsOf()
{
    BehaviourParamNeeds n;
    n.controlInts = std::max(detail::endOf(L::controlInts), detail::endOf(L::controlFlags));
    n.controlFloats = std::max(detail::endOf(L::controlFloats), detail::endOf(L::controlVectors, 2));
    n.messageInts = std::max(detail::endOf(L::messageInts), detail::endOf(L::messageFlags));
    n.messageFloats = std::max(detail::endOf(L::messageFloats), detail::endOf(L::mirroredFloats));
    return n;
}

template <class L>
struct alignas(16) BehaviourRecord
{
    using Layout = L;
    static constexpr BehaviourParamNeeds kParamNeeds = paramNeedsOf<L>();

    std::array<QMP::Vector3, L::controlVectors.size()> controlVectors{};
    std::array<float, L::controlFloats.size()> controlFloats{};
    std::array<int32_t, L::controlInts.size()> controlInts{};
    std::array<bool, L::controlFlags.size()> controlFlags{};
    std::array<float, L::messageFloats.size()> messageFloats = L::messageFloatDefaults;
    // Start equal to their first copies.
    std::array<float, L::mirroredFloats.size()> mirroredFloats = mirroredDefaults();
    std::array<int32_t, L::messageInts.size()> messageInts = L::messageIntDefaults;
    std::array<bool, L::messageFlags.size()> messageFlags = L::messageFlagDefaults;
    std::array<float, L::otherFloatDefaults.size()> otherFloats = L::otherFloatDefaults;
    std::array<int32_t, L::otherIntDefaults.size()> otherInts = L::otherIntDefaults;
    std::array<bool, L::otherFlagDefaults.size()> otherFlags = L::otherFlagDefaults;

    // Copies the control parameters in. An element past the end of its
    // array leaves its member as it was, and the answer is then false.
    bool updateFromControlParams(const BehaviourParamArrays& params)
    {
        bool complete = true;
        for (size_t j = 0; j < controlVectors.size(); ++j)
        {
            const uint32_t i = L::controlVectors[j];
            if (has(params.floats, params.numFloats, i + 2))
                controlVectors[j] = QMP::Vector3(params.floats[i], params.floats[i + 1], params.floats[i + 2], 0.0f);
            else
                complete = false;
        }
        complete &= copyFloats(L::controlFloats, controlFloats, params);
        complete &= copyInts(L::controlInts, controlInts, params);
        complete &= copyFlags(L::controlFlags, controlFlags, params);
        return complete;
    }

    // Copies the message parameters in, both copies of the floats that fill
    // two members; elements past the ends as for the control parameters.
    bool updateFromMessageParams(const BehaviourParamArrays& params)
    {
        bool complete = copyFloats(L::messageFloats, messageFloats, params);
        complete &= copyFloats(L::mirroredFloats, mirroredFloats, params);
        complete &= copyInts(L::messageInts, messageInts, params);
        complete &= copyFlags(L::messageFlags, messageFlags, params);
        return complete;
    }

    // The member a parameter fills, by parameter index; null for an index the
    // record has no member for.
    const float* messageFloat(uint32_t index) const { return find(L::messageFloats, messageFloats, index); }
    const float* mirroredFloat(uint32_t index) const { return find(L::mirroredFloats, mirroredFloats, index); }
    const int32_t* messageInt(uint32_t index) const { return find(L::messageInts, messageInts, index); }
    const bool* messageFlag(uint32_t index) const { return find(L::messageFlags, messageFlags, index); }
    const float* controlFloat(uint32_t index) const { return find(L::controlFloats, controlFloats, index); }
    const int32_t* controlInt(uint32_t index) const { return find(L::controlInts, controlInts, index); }
    const bool* controlFlag(uint32_t index) const { return find(L::controlFlags, controlFlags, index); }
    const QMP::Vector3* controlVector(uint32_t firstIndex) const { return find(L::controlVectors, controlVectors, firstIndex); }

    // Stored bytes of a record are only good when every flag byte is 0 or 1.
    static bool validStateBytes(const uint8_t* bytes)
    {
        return KR::flagBytesValid(bytes, offsetof(BehaviourRecord, controlFlags), L::controlFlags.size())
               && KR::flagBytesValid(bytes, offsetof(BehaviourRecord, messageFlags), L::messageFlags.size())
               && KR::flagBytesValid(bytes, offsetof(BehaviourRecord, otherFlags), L::otherFlagDefaults.size());
    }

private:
    template <class T>
    static bool has(const T* values, uint32_t count, uint32_t index)
    {
        return values && index < count;
    }
    template <class I, class V>
    static bool copyFloats(const I& indices, V& out, const BehaviourParamArrays& params)
    {
        bool complete = true;
        for (size_t j = 0; j < indices.size(); ++j)
        {
            if (has(params.floats, params.numFloats, indices[j]))
                out[j] = params.floats[indices[j]];
            else
                complete = false;
        }
        return complete;
    }
    template <class I, class V>
    static bool copyInts(const I& indices, V& out, const BehaviourParamArrays& params)
    {
        bool complete = true;
        for (size_t j = 0; j < indices.size(); ++j)
        {
            if (has(params.ints, params.numInts, indices[j]))
                out[j] = params.ints[indices[j]];
            else
                complete = false;
        }
        return complete;
    }
    template <class I, class V>
    static bool copyFlags(const I& indices, V& out, const BehaviourParamArrays& params)
    {
        bool complete = true;
        for (size_t j = 0; j < indices.size(); ++j)
        {
            if (has(params.ints, params.numInts, indices[j]))
                out[j] = params.ints[indices[j]] != 0;
            else
                complete = false;
        }
        return complete;
    }

    static constexpr std::array<float, L::mirroredFloats.size()> mirroredDefaults()
    {
        std::array<float, L::mirroredFloats.size()> out{};
        for (size_t j = 0; j < out.size(); ++j)
            for (size_t k = 0; k < L::messageFloats.size(); ++k)
                if (L::messageFloats[k] == L::mirroredFloats[j])
                    out[j] = L::messageFloatDefaults[k];
        return out;
    }

    template <class I, class V>
    static auto find(const I& indices, const V& values, uint32_t index) -> const typename V::value_type*
    {
        for (size_t j = 0; j < indices.size(); ++j)
            if (indices[j] == index)
                return &values[j];
        return nullptr;
    }
};

} // namespace QMBipedBehaviours
