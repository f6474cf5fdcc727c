// Hostile bytes as the shop catalogue document: a refused document leaves an
// empty catalogue; an accepted one has every category's items among the
// catalogue's items, every price in range, and reads the same twice.

#include "ShopCatalogueDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    ShopCatalogueDocument::Catalogue first;
    const bool accepted = ShopCatalogueDocument::Read(text, size, &first, nullptr);
    if (!accepted && (!first.items.empty() || !first.categories.empty()))
        std::abort();
    size_t listed = 0;
    for (const ShopView::Category& category : first.categories) {
        for (const ShopView::Item* item : category.items) {
            bool found = false;
            for (const ShopView::Item& own : first.items)
                found = found || &own == item;
            if (!found)
                std::abort();
            ++listed;
        }
    }
    if (listed != first.items.size())
        std::abort();
    for (const ShopView::Item& item : first.items)
        for (const ShopView::Price& price : item.prices)
            if (price.amount < 0 || price.quantity < 0 || price.unlockLevel < 0 || price.reducedGems < -1)
                std::abort();
    ShopCatalogueDocument::Catalogue second;
    if (ShopCatalogueDocument::Read(text, size, &second, nullptr) != accepted ||
        second.items.size() != first.items.size() || second.categories.size() != first.categories.size())
        std::abort();
    return 0;
}
