/*
 * Answers catalogue and world-item lookups by linear search over the lists held in the shared
 * answers. Returned pointers refer to entries of those lists, so they last only until the answers
 * are reset. PlaceWorldItem and ResetWorldItems change the placed items that the three world
 * queries read; only SetItemSpecName is recorded.
 */
#include "ShoppingInventory.h"

#include "StandInRecord.h"

// The first match wins when an id was added twice. name is compared as text, so it must not be
// null.
const ShoppingItem* ShoppingInventory::GetItem(const char* name)
{
    for (const ShoppingItem& item : standins::GetAnswers().shopItems) {
        if (item.id == name)
            return &item;
    }
    return nullptr;
}

// Both out pointers are written on success and on failure, so neither may be null. The category
// text belongs to the item.
void ShoppingInventory::FindItem(const char* name, const ShoppingItem** outItem, const char** outCategory)
{
    const ShoppingItem* item = GetItem(name);
    *outItem = item;
    *outCategory = item ? item->category.c_str() : nullptr;
}

const ShopCategory* ShoppingInventory::GetCategory(const char* name)
{
    for (const ShopCategory& category : standins::GetAnswers().shopCategories) {
        if (category.name == name)
            return &category;
    }
    return nullptr;
}

size_t ShoppingInventory::GetItemCount()
{
    return standins::GetAnswers().shopItems.size();
}

const ShoppingItem* ShoppingInventory::GetItemAt(size_t index)
{
    const auto& items = standins::GetAnswers().shopItems;
    // With 3 items, indices 0 to 2 give an item and 3 gives null.
    return index < items.size() ? &items[index] : nullptr;
}

void ShoppingInventory::SetItemSpecName(const char* itemId, const char* specPath)
{
    standins::RecordF("ShoppingInventory::SetItemSpecName", "%s,%s", itemId ? itemId : "", specPath ? specPath : "");
}

bool ShoppingInventory::IsItemInWorld(const char* itemId)
{
    for (const auto& placed : standins::GetAnswers().worldItems)
        if (itemId && placed.id == itemId)
            return true;
    return false;
}

bool ShoppingInventory::HasReadyWorldInstance(const char* itemId)
{
    // A placed instance that is not ready does not end the search: {a, false} followed by {a,
    // true} answers true for a.
    for (const auto& placed : standins::GetAnswers().worldItems)
        if (itemId && placed.id == itemId && placed.ready)
            return true;
    return false;
}

std::string ShoppingInventory::GetWorldItemInCategory(const char* category)
{
    for (const auto& placed : standins::GetAnswers().worldItems) {
        // A placed id that the catalogue lacks has no category, so it is skipped.
        const ShoppingItem* item = GetItem(placed.id.c_str());
        if (category && item && item->category == category)
            return placed.id;
    }
    return std::string();
}

float ShoppingInventory::GetHighestUsageFraction([[maybe_unused]] const char* itemId)
{
    return 0.0f;
}

std::string ShoppingInventory::GetShopEntryForObjectType([[maybe_unused]] const char* objectType)
{
    // The catalogue's items do not name their object types here.
    return std::string();
}

void ShoppingInventory::PlaceWorldItem(const char* itemId, bool ready)
{
    // Placing the same id again adds a second instance. A null id is stored as empty text.
    standins::GetAnswers().worldItems.push_back({itemId ? itemId : "", ready});
}

void ShoppingInventory::ResetWorldItems()
{
    standins::GetAnswers().worldItems.clear();
}
