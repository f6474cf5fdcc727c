// Hostile JSON as the held-item id table: every entry that loads has an id,
// and a manager without attach points or object specs holds nothing
// whatever the events ask.

#include "HeldItem/HeldItemManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HeldItemManager::LoadHeldItemIdsFrom(reinterpret_cast<const char*>(data), size);
    HeldItemManager manager;
    manager.Initialise(nullptr);
    const HeldItemManager::Event events[] = {{400, 405}, {401, 7}, {402, 0}, {403, 0}, {999, 1}};
    for (const auto& entry : HeldItemManager::GetEntries())
        (void)entry.id;
    manager.Update(events, false);
    manager.Update({}, true);
    for (int32_t slot = 0; slot < HeldItemManager::kSlotCount; ++slot)
        Check(manager.GetHeldItem(slot) == nullptr);
    HeldItemManager::UnloadHeldItemIds();
    Check(HeldItemManager::GetEntries().empty());
    return 0;
}
