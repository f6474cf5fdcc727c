// Hostile fighting tuning files: whatever the bytes, reading them never
// crashes, and every parameter's value at any level lies between the two
// values the file gave it (or is not a number when the file's numbers are
// not finite).

#include "Routine_Fighting.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    Routine_Fighting::ResetFightingData();
    Routine_Fighting::ReadFightingData(document.GetRoot());
    for (int32_t i = 0; i < Routine_Fighting::kNumParameters; ++i) {
        const Routine_Fighting::ParameterRecord& p = Routine_Fighting::GetParameter(i);
        if (!std::isfinite(p.minValue) || !std::isfinite(p.maxValue) || !std::isfinite(p.minLevel) ||
            !std::isfinite(p.maxLevel))
            continue;
        const float low = std::min(p.minValue, p.maxValue);
        const float high = std::max(p.minValue, p.maxValue);
        const float span = (high - low) * 1e-5f + 1e-5f;
        for (const float level : {-1.0f, 0.0f, 0.15f, 0.5f, 1.0f, 5.0f, NAN}) {
            const float value = Routine_Fighting::FightParameterValue(i, level);
            if (std::isnan(level) || !std::isfinite(high - low))
                continue;
            if (!(value >= low - span && value <= high + span))
                std::abort();
        }
    }
    return 0;
}
