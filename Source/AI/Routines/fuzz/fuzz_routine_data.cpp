// Hostile routine data files: whatever the bytes, the scrubbing time is a
// finite number and the sleep data stays usable (a finite, non-negative
// interval; each read adds at most one index per array entry).

#include "Routine_ScrubFloor.h"
#include "Routine_Sleep.h"
#include "TavJSON.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    Routine_ScrubFloor::ReadData(document.GetRoot());
    if (!std::isfinite(Routine_ScrubFloor::GetScrubFloorTime()))
        std::abort();
    Routine_Sleep::ClearData();
    Routine_Sleep::ReadData(document.GetRoot());
    const float interval = Routine_Sleep::GetTimeBetweenSleepAnimations();
    if (!std::isfinite(interval) || interval < 0.0f)
        std::abort();
    if (Routine_Sleep::GetSleepVariations().size() > size)
        std::abort();
    Routine_Sleep::ClearData();
    return 0;
}
