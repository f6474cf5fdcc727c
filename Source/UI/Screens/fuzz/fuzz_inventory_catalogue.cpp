// Hostile bytes as the inventory's catalogue document: a refused document
// leaves an empty catalogue; an accepted one has every category's items among
// the catalogue's items, both groups made of its categories, every price,
// index and unlock level in range, and reads the same twice.

#include "InventoryCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Owns(const InventoryCatalogue::Catalogue& catalogue, const InventoryCatalogue::Category* category)
{
    for (const InventoryCatalogue::Category& own : catalogue.categories)
        if (&own == category)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    InventoryCatalogue::Catalogue first;
    const bool accepted = InventoryCatalogue::Read(text, size, &first, nullptr);
    if (!accepted && (!first.items.empty() || !first.categories.empty() || !first.shop.empty()))
        std::abort();
    size_t listed = 0;
    for (const InventoryCatalogue::Category& category : first.categories) {
        for (const InventoryCatalogue::Item* item : category.items) {
            if (first.FindCategoryOfItem(*item) == nullptr)
                std::abort();
            ++listed;
        }
    }
    if (listed != first.items.size())
        std::abort();
    for (const auto* group : {&first.shop, &first.customisation})
        for (const InventoryCatalogue::Category* category : *group)
            if (!Owns(first, category))
                std::abort();
    for (const InventoryCatalogue::Item& item : first.items) {
        // Times are 32-bit timer-clock seconds (a past one may be negative).
        if (item.cadence < 0 || item.xpcap < 0 || item.buyableUntil < INT32_MIN || item.buyableUntil > INT32_MAX ||
            item.saleUntil < INT32_MIN || item.saleUntil > INT32_MAX)
            std::abort();
        for (const InventoryCatalogue::Price& price : item.prices)
            if (price.soft < -1 || price.hard < -1 || price.reducedHard < -1 || price.index < 0 ||
                price.unlockLevel < 0 || price.quantity < 0)
                std::abort();
        (void)item.GetMinUnlockLevel();
        (void)item.GetFirstIndexUnlockLevel();
    }
    InventoryCatalogue::Catalogue second;
    if (InventoryCatalogue::Read(text, size, &second, nullptr) != accepted ||
        second.items.size() != first.items.size() || second.categories.size() != first.categories.size() ||
        second.shop.size() != first.shop.size() || second.customisation.size() != first.customisation.size())
        std::abort();
    return 0;
}
