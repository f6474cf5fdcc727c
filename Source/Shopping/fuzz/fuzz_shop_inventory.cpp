// Hostile bytes as the shop catalogue document. Whatever is built: every
// item the index answers is in some category, every group's categories are
// in ascending display order with none at 0, the item queries agree with
// each other, and emptying the catalogue leaves nothing.

#include "ShoppingInventory.h"
#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary document;
    if (document.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr) != 1)
        return 0;
    ShoppingInventory::CreateFromDocument(document.GetRoot());
    const ShoppingCatalogue& catalogue = ShoppingInventory::GetCatalogue();
    size_t items = 0;
    for (const auto& group : catalogue.GetGroups()) {
        if (group->displayOrder == 0)
            std::abort();
        int32_t previous = std::numeric_limits<int32_t>::min();
        for (const auto& category : group->categories) {
            if (category->displayOrder == 0 || category->displayOrder < previous)
                std::abort();
            previous = category->displayOrder;
            for (const auto& item : category->items) {
                ++items;
                const ShoppingItem* indexed = ShoppingInventory::GetItem(item->identifier.CStr());
                if (!indexed || !ShoppingInventory::GetCategoryForItem(item->identifier.CStr()))
                    std::abort();
                bool levels = false;
                item->GetPriceAvailabilityAt(3, &levels, &levels, &levels, &levels);
                (void)item->HasFreePriceAt(3);
                (void)item->GetMinUnlockLevel();
            }
        }
    }
    if (catalogue.GetItemCount() > items)
        std::abort();
    (void)ShoppingInventory::GetShopNameForObjectType("Chicken");
    (void)ShoppingInventory::FindBeltProgressionItemForLevel(1);
    ShoppingInventory::Clear();
    if (!catalogue.GetGroups().empty() || catalogue.GetItemCount() != 0 || ShoppingInventory::GetItem(""))
        std::abort();
    return 0;
}
