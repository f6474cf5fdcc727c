#pragma once

// The clamp every blend and IK node applies to a weight it reads: a
// non-finite weight reads as 0 (a broken input never reaches a pose), then the
// weight is held to [0, 1].

#include <algorithm>
#include <cmath>

namespace KR::taskinputs {

inline float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

inline float clamp01(float value)
{
    return std::clamp(finiteOr(value, 0.0f), 0.0f, 1.0f);
}

} // namespace KR::taskinputs
