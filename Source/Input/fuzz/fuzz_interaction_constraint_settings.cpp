// InteractionConstraintSettings::Load over any bytes that parse as JSON: what
// it keeps is always finite, the drive rotation unit length.

#include "Interactions/InteractionConstraintSettings.h"
#include "TavJSON.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    InteractionConstraintSettings settings;
    settings.Load(document.GetRoot());
    const Quaternion& q = settings.driveRotation;
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!std::isfinite(settings.distanceLimit) || settings.distanceLimit < 0.0f || std::fabs(length2 - 1.0f) > 1e-4f) {
        std::fprintf(stderr, "constraint settings kept a bad value\n");
        std::abort();
    }
    return 0;
}
