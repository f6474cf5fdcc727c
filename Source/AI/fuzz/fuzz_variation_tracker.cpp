// Hostile variation data and saved timers: whatever the bytes, the weights
// stay non-negative, the saved times lie within six hours, the indices
// within their lists, and a pick afterwards stays in the list.

#include "VariationTracker.h"
#include "TavJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    VariationTracker* t = VariationTracker::Initialise(nullptr);
    t->ReadData(document.GetRoot());
    t->ReadTimers(document.GetRoot());
    const int32_t count = static_cast<int32_t>(t->idleVariations.size());
    for (const VariationTracker::IdleVariation& variation : t->idleVariations)
        if (variation.weight < 0 || variation.name[sizeof variation.name - 1] != '\0')
            std::abort();
    for (float time : {t->timeSinceLastReaction, t->timeSinceLastIdleVariation, t->timeSinceLastVariationRoutine})
        if (!(time >= 0.0f && time <= VariationTracker::kMaxSavedTime))
            std::abort();
    if (t->variationSlot < 0 || t->variationSlot >= VariationTracker::kNumSlots)
        std::abort();
    if (t->currentIdleVariation < 0 || (count > 0 && t->currentIdleVariation >= count))
        std::abort();
    for (uint32_t r : {0u, 1u, 0xFFFFFFFFu}) {
        VariationTracker::PickIdleVariationWith(VariationTracker::GetIdleVariationIndex(), r);
        if (t->currentIdleVariation < 0 || (count > 0 && t->currentIdleVariation >= count))
            std::abort();
    }
    VariationTracker::Deinitialise();
    return 0;
}
