// A hostile balloon object spec: its "BALLOON_DATA" section is read into a
// balloon without a body. The inflation time stays a usable divisor.

#include "Balloon/Balloon.h"

#include "TavJSON.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    auto* balloon = new Balloon(nullptr, 0);
    balloon->ReadBalloonData(document.GetRoot());
    const float time = balloon->GetMaxInflationTime();
    if (!(time > 0.0f) || !std::isfinite(time))
        __builtin_trap();
    const size_t total = balloon->GetRingName().GetLength();
    DynamicObject::Delete(balloon);
    return total == SIZE_MAX ? 1 : 0;
}
