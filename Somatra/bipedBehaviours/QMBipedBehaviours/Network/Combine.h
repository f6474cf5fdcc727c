#pragma once

// The merges a wiring applies when it combines a junction into a field of its
// module's block. The mode is the wiring table's, not the junction's: the
// junction holds only its edges.
//
// - directInput: one edge. A float or bool destination takes the source
//   value and its importance whatever that is; any other record takes the
//   value only when the importance is above 0.
// - average, winnerTakesAll, priority, sum: SR::Junction's rules. The sum is
//   the importance-weighted sum divided by the largest importance, which is
//   also the merged importance, so two full inputs add up in full.
// - largestWeighted (float): the edge whose value times importance is the
//   largest, the first edge starting as the best and a later one taking
//   over when its product is at least as large; its value and importance.
// - largestValue (float): the largest value, importance 1; edge importances
//   are not read.
// - anyTrue (bool): true with importance 1 when any source is true, else
//   false with importance 0; edge importances are not read.

#include "SR/Junction.h"

#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

enum class CombineMode : uint8_t
{
    directInput = 0,
    average = 1,
    winnerTakesAll = 2,
    priority = 3,
    sum = 4,
    largestWeighted = 5,
    largestValue = 6,
    anyTrue = 7
};

// Merges `junction` into `value` and `importance` by `mode`.
template <class T>
void combineJunction(const SR::Junction& junction, CombineMode mode, T& value, float& importance)
{
    const auto source = [&junction](uint32_t i) -> const T& {
        return *static_cast<const T*>(junction.edge(i).data);
    };
    const auto weight = [&junction](uint32_t i) { return *junction.edge(i).importance; };
    const uint32_t n = junction.getNumEdges();

    switch (mode)
    {
    case CombineMode::directInput:
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, bool>)
        {
            value = source(0);
            importance = weight(0);
        }
        else
            importance = junction.combineDirectInput(&value);
        return;
    case CombineMode::average:
        if constexpr (!std::is_same_v<T, bool>)
            importance = junction.combineAverage(&value);
        return;
    case CombineMode::winnerTakesAll:
        importance = junction.combineWinnerTakesAll(&value);
        return;
    case CombineMode::priority:
        if constexpr (!std::is_same_v<T, bool>)
            importance = junction.combinePriority(&value);
        return;
    case CombineMode::sum:
        if constexpr (!std::is_same_v<T, bool>)
            importance = junction.combineSum(&value);
        return;
    case CombineMode::largestWeighted:
        if constexpr (std::is_same_v<T, float>)
        {
            uint32_t best = 0;
            float bestProduct = source(0) * weight(0);
            for (uint32_t i = 1; i < n; ++i)
            {
                const float product = source(i) * weight(i);
                if (product >= bestProduct)
                {
                    best = i;
                    bestProduct = product;
                }
            }
            value = source(best);
            importance = weight(best);
        }
        return;
    case CombineMode::largestValue:
        if constexpr (std::is_same_v<T, float>)
        {
            float largest = source(0);
            for (uint32_t i = 1; i < n; ++i)
                if (source(i) > largest)
                    largest = source(i);
            value = largest;
            importance = 1.0f;
        }
        return;
    case CombineMode::anyTrue:
        if constexpr (std::is_same_v<T, bool>)
        {
            bool any = false;
            for (uint32_t i = 0; i < n; ++i)
                any = any || source(i);
            value = any;
            importance = any ? 1.0f : 0.0f;
        }
        return;
    }
}

} // namespace QMBipedBehaviours
