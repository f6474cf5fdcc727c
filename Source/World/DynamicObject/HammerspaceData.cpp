/*
 * Reads an offset and an orientation from a spec block, keeping the default of either one that is
 * missing or not finite.
 */
#include "DynamicObject/HammerspaceData.h"

#include "JsonHelpers.h"

#include <cmath>

namespace {

bool Finite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

HammerspaceData HammerspaceData::Load(const TavJSONValue* block)
{
    HammerspaceData data;
    if (!block)
        return data;
    float offset[3];
    // Read into a local first, so a rejected offset leaves all four defaults, w 0 included.
    if (JsonHelpers::GetVector3(block, "offset", offset) && Finite(offset, 3)) {
        for (int i = 0; i < 3; ++i)
            data.offset[i] = offset[i];
        data.offset[3] = 1.0f;
    }
    float q[4];
    if (JsonHelpers::GetQuaternion(block, "orientation", q) && Finite(q, 4)) {
        // For example, (0, 0, 3, 4) has length 5 and is stored as (0, 0, 0.6, 0.8).
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Finite parts can still overflow to infinity when squared, so the length needs its own
        // check.
        if (length > 0.0f && std::isfinite(length)) {
            for (int i = 0; i < 4; ++i)
                data.orientation[i] = q[i] / length;
        }
    }
    return data;
}
